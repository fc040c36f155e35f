// Lower right pane of a document window: the selected item's details as
// read-only text (varnel::detail_text), replaced whenever an item is shown
// and emptied when the selection is cleared.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>
#include <cstdint>

namespace varnel {
class Document;
class Selection;
}  // namespace varnel

class CAsn1InfoView : public QWidget {
    Q_OBJECT
  public:
    CAsn1InfoView(const varnel::Document &document, const varnel::Selection &selection,
                  QWidget *parent = nullptr);

    // Replaces the whole text. The text keeps the line ends it was built
    // with ("\r\n"); the edit control shows them as plain line breaks.
    void setDetailText(const QString &text);
    const QString &detailText() const { return detailText_; }

    QPlainTextEdit *edit() const { return edit_; }

    // The text's size: the normal one plus `step` points.
    static constexpr int kNormalPoints = 12;
    void setZoom(int step);

  protected:
    void changeEvent(QEvent *event) override;

  private:
    void showItem(std::uint32_t id);
    void applyPalette();

    const varnel::Document &document_;
    std::uint32_t shownId_ = ~std::uint32_t(0);
    QPlainTextEdit *edit_;
    QString detailText_;
};
