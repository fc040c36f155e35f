// The search bar above the tree: a text field, text or hex mode, next and
// previous, a line saying what the last search found. It only asks; the
// tree pane searches.
#pragma once

#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QToolButton;

class ItemSearchBar : public QWidget {
    Q_OBJECT
  public:
    enum Mode : int { kTextMode = 0, kHexMode = 1 };

    explicit ItemSearchBar(QWidget *parent = nullptr);

    // Shows the bar and puts the focus in the field with its text selected.
    void Open();
    // Asks for the next or previous match of what the field holds.
    void Find(bool forward);
    void SetStatus(const QString &text);

    QLineEdit *edit() const { return edit_; }
    QComboBox *mode() const { return mode_; }
    QToolButton *next_button() const { return next_; }
    QToolButton *previous_button() const { return previous_; }
    QLabel *status() const { return status_; }

  signals:
    void findRequested(const QString &text, int mode, bool forward);
    // The bar was closed (Esc or its button); the tree takes the focus back.
    void closed();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void Close();

    QLineEdit *edit_;
    QComboBox *mode_;
    QToolButton *previous_;
    QToolButton *next_;
    QLabel *status_;
    QToolButton *close_;
};
