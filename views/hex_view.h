// Upper right pane of a document window: the shown bytes in our hex control,
// with the selected item's bytes coloured.
#pragma once

#include <QPointer>
#include <QWidget>
#include <cstdint>
#include <string>

#include "views/hex_ctrl.h"
#include "views/model/dump_store.h"

class CAsn1TreeView;

class CAsn1HexView : public QWidget, public hex::IHexVirtColors {
    Q_OBJECT
  public:
    static constexpr unsigned kControlId = 1003;

    explicit CAsn1HexView(QWidget *parent = nullptr);
    ~CAsn1HexView() override;

    // Takes the bytes to show; the control keeps a pointer to them, so they
    // live here for as long as the view.
    void SetBytes(std::string &&bytes);
    const std::string &bytes() const { return bytes_; }

    void SetTreeLink(CAsn1TreeView *tree);

    // The item whose bytes are coloured; owned by the tree.
    void SetSelectedItem(const varnel::ItemRecord *item) { selected_ = item; }
    const varnel::ItemRecord *SelectedItem() const { return selected_; }

    hex::IHexCtrl *control() const { return ctrl_; }

    bool QueryByteColors(hex::HEXBYTECOLOR &color) override;

    // Caret moved (notification 268 from the control).
    void OnCaretMoved();

  private:
    hex::IHexCtrl *ctrl_;
    hex::HEXBYTES byte_source_;
    std::string bytes_;
    QPointer<CAsn1TreeView> tree_;  // not owned
    const varnel::ItemRecord *selected_ = nullptr;
};
