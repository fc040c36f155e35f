// The Window menu's lower part: the tabbed view switch and the numbered list
// of open documents (the active one checked). The list is rebuilt each time
// the menu opens; the tabbed view is remembered.
#pragma once

#include <QList>
#include <QObject>

class QAction;
class QActionGroup;
class QMdiArea;
class QMenu;

class WindowMenu : public QObject {
    Q_OBJECT
  public:
    // Adds its entries to the end of `menu`.
    WindowMenu(QMdiArea *area, QMenu *menu);

    QAction *tabbedAction() const { return tabbed_; }
    // The document entries as the menu last showed them.
    const QList<QAction *> &documentActions() const { return documents_; }
    void rebuild();

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void retranslate();
    void setTabbed(bool on);

    QMdiArea *area_;
    QMenu *menu_;
    QAction *tabbed_;
    QAction *separator_;
    QActionGroup *group_;
    QList<QAction *> documents_;
};
