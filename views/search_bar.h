// The search bar above the tree: a text field, text or hex mode, next and
// previous, a line saying what the last search found. It searches the
// document from the selection and selects what it finds through the
// selection (an item as a click would; a byte sequence by going to it and
// marking it, which selects the item there as a caret move does).
#pragma once

#include <QWidget>

namespace varnel {
class Document;
class Selection;
}  // namespace varnel

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class ItemSearchBar : public QWidget {
    Q_OBJECT
  public:
    enum Mode : int { kTextMode = 0, kHexMode = 1 };

    ItemSearchBar(const varnel::Document &document, varnel::Selection &selection,
                  QWidget *parent = nullptr);

    // Shows the bar and puts the focus in the field with its text selected.
    void open();
    // Looks for the next or previous match of what the field holds, in the
    // chosen mode, and says in the status line when there is none.
    void find(bool forward);
    void setStatus(const QString &text);

    // Text in the items' labels and value lines (see varnel::ItemSearch),
    // from the selected item, wrapping: the match is selected. False when
    // nothing matches.
    bool findText(const QString &query, bool forward);
    // A byte sequence typed as hex, in the document's bytes, from the caret
    // (past it once a hit was marked there): the caret goes onto the hit,
    // which is marked.
    enum class FindBytesResult { found, notFound, badQuery };
    FindBytesResult findBytes(const QString &hexQuery, bool forward);

    QLineEdit *edit() const { return edit_; }
    QComboBox *mode() const { return mode_; }
    QToolButton *nextButton() const { return next_; }
    QToolButton *previousButton() const { return previous_; }
    QLabel *status() const { return status_; }

  signals:
    // The bar was closed (Esc or its button); the tree takes the focus back.
    void closed();

  protected:
    void changeEvent(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void retranslateUi();
    void closeBar();

    const varnel::Document &document_;
    varnel::Selection &selection_;
    QLineEdit *edit_;
    QComboBox *mode_;
    QToolButton *previous_;
    QToolButton *next_;
    QLabel *status_;
    QToolButton *close_;
};
