// The status bar's position field: the hex caret's offset (decimal and hex)
// and the selected item's byte range, for the active document window.
#pragma once

#include <QLabel>
#include <QMetaObject>
#include <QPointer>

class CChildFrame;

class PositionLabel : public QLabel {
    Q_OBJECT
  public:
    explicit PositionLabel(QWidget *parent = nullptr);

    // Follows this document window's selection (none: empty).
    void follow(CChildFrame *child);
    void refresh();

  protected:
    void changeEvent(QEvent *event) override;

  private:
    QPointer<CChildFrame> child_;
    QMetaObject::Connection placed_, moved_, item_;
};
