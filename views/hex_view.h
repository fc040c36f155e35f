// Upper right pane of a document window: the document's bytes in our hex
// control, with the selected item's bytes coloured. The control knows
// nothing of items: it gets the bytes (AttachData), the caret (PlaceCaret)
// and, while painting, the colour of each byte (QueryByteColors), and it
// reports caret moves; the view turns those into selection changes.
#pragma once

#include <QWidget>
#include <cstdint>
#include <optional>

#include "model/dump_store.h"
#include "views/hex_ctrl.h"

namespace varnel {
class Document;
class Selection;
}  // namespace varnel

class CAsn1HexView : public QWidget, public hex::IHexVirtColors {
    Q_OBJECT
  public:
    static constexpr unsigned kControlId = 1003;

    CAsn1HexView(const varnel::Document &document, varnel::Selection &selection,
                 QWidget *parent = nullptr);
    ~CAsn1HexView() override;

    hex::IHexCtrl *control() const { return ctrl_; }

    // The bytes' size: the normal one plus `step` points.
    static constexpr int kNormalPoints = 10;
    void setZoom(int step);

    // Where the coloured bytes lie: the selected item's record, copied when
    // the item was selected; nothing before the first item is shown.
    const std::optional<varnel::ItemRecord> &selectedItem() const { return selected_; }

    bool QueryByteColors(hex::HEXBYTECOLOR &color) override;

  signals:
    // The control asks for an offset to go to (Ctrl+G, its context menu).
    void goToWanted();

  private:
    // Shows the document's bytes, or none while it has nothing to show.
    void attachBytes(bool show);
    void onItemChanged(varnel::DumpStore::NodeId id);
    // Caret moved (notification 268 from the control).
    void onCaretMoved();

    const varnel::Document &document_;
    varnel::Selection &selection_;
    hex::IHexCtrl *ctrl_;
    hex::HEXBYTES byteSource_;
    std::optional<varnel::ItemRecord> selected_;
    bool inCaretReport_ = false;
};
