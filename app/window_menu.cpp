#include "app/window_menu.h"

#include <QAction>
#include <QActionGroup>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QSettings>
#include <QTabBar>

#include "app/app_identity.h"

namespace {

const QString kTabbedKey = QStringLiteral("Settings/tabbedDocuments");

}  // namespace

WindowMenu::WindowMenu(QMdiArea *area, QMenu *menu)
    : QObject(menu),
      area_(area),
      menu_(menu),
      tabbed_(new QAction(menu)),
      group_(new QActionGroup(this)) {
    menu_->addSeparator();
    tabbed_->setCheckable(true);
    menu_->addAction(tabbed_);
    separator_ = menu_->addSeparator();
    connect(tabbed_, &QAction::toggled, this, &WindowMenu::setTabbed);
    connect(menu_, &QMenu::aboutToShow, this, &WindowMenu::rebuild);
    // A document window's own system menu claims Ctrl+F4 (and Ctrl+W) for
    // itself; with the File menu's Close on Ctrl+F4 as well, the key would
    // be ambiguous and do nothing. The main window's action serves it.
    connect(area_, &QMdiArea::subWindowActivated, this, [](QMdiSubWindow *sub) {
        if (!sub || !sub->systemMenu()) return;
        for (QAction *action : sub->systemMenu()->actions()) {
            if (action->shortcuts().contains(QKeySequence(Qt::CTRL | Qt::Key_F4)))
                action->setShortcuts({});
        }
    });
    menu_->installEventFilter(this);
    const QSettings settings(app::organisationName(), app::applicationName());
    tabbed_->setChecked(settings.value(kTabbedKey, false).toBool());
    retranslate();
    rebuild();
}

void WindowMenu::rebuild() {
    qDeleteAll(documents_);
    documents_.clear();
    const QList<QMdiSubWindow *> windows = area_->subWindowList(QMdiArea::CreationOrder);
    separator_->setVisible(!windows.isEmpty());
    for (int i = 0; i < windows.size(); ++i) {
        QMdiSubWindow *sub = windows.at(i);
        QString title = sub->windowTitle();
        title.replace(QLatin1Char('&'), QLatin1String("&&"));
        // &1 to &9, then plain numbers.
        const QString number = i < 9 ? QStringLiteral("&%1").arg(i + 1) : QString::number(i + 1);
        QAction *action = menu_->addAction(number + QLatin1Char(' ') + title);
        action->setCheckable(true);
        action->setChecked(sub == area_->activeSubWindow());
        action->setActionGroup(group_);
        connect(action, &QAction::triggered, area_, [this, sub] {
            if (area_->subWindowList().contains(sub)) area_->setActiveSubWindow(sub);
        });
        documents_.append(action);
    }
}

void WindowMenu::setTabbed(bool on) {
    area_->setViewMode(on ? QMdiArea::TabbedView : QMdiArea::SubWindowView);
    if (on) {
        area_->setTabsClosable(true);
        area_->setTabsMovable(true);
        area_->setDocumentMode(true);
    }
    QSettings settings(app::organisationName(), app::applicationName());
    settings.setValue(kTabbedKey, on);
}

void WindowMenu::retranslate() {
    tabbed_->setText(tr("标签页(&B)"));
    tabbed_->setStatusTip(tr("以标签页显示文档窗口"));
}

bool WindowMenu::eventFilter(QObject *watched, QEvent *event) {
    if (watched == menu_ && event->type() == QEvent::LanguageChange) retranslate();
    return QObject::eventFilter(watched, event);
}
