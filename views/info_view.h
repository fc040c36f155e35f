// Lower right pane of a document window: the selected item's details as
// read-only text.
#pragma once

#include <QPlainTextEdit>
#include <QString>
#include <QWidget>

class CAsn1InfoView : public QWidget {
    Q_OBJECT
  public:
    explicit CAsn1InfoView(QWidget *parent = nullptr);

    // Replaces the whole text. The text keeps the line ends it was built
    // with ("\r\n"); the edit control shows them as plain line breaks.
    void SetDetailText(const QString &text);
    const QString &DetailText() const { return detail_text_; }

    QPlainTextEdit *edit() const { return edit_; }

    // The face asked for, or the installed CJK face used in its place.
    static QString ChooseFontFamily();

  private:
    QPlainTextEdit *edit_;
    QString detail_text_;
};
