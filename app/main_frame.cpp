#include "app/main_frame.h"

#include <QAction>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <iterator>

#include "app/about_dialog.h"
#include "app/child_frame.h"
#include "app/varnel_app.h"
#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/problems_view.h"
#include "views/tree_view.h"

int encapsulation_toggle = 0;

namespace {

const QString kRecentKey = QStringLiteral("Recent File List/files");
const QString kMainTitle = QStringLiteral("Varnel");

}  // namespace

const QString CMainFrame::kOpenFilter =
    QStringLiteral("DataFile(*.pem *.der *.crt *.key *.asn1);;Data File(*.*)");

CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setWindowTitle(kMainTitle);
    setWindowIcon(CVarnelApp::AppIcon());
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    CreateActions();
    CreateMenus();
    CreateBars();
    setAcceptDrops(true);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { UpdateForActiveChild(); });
    resize(1100, 760);
    RebuildRecentMenu();
    UpdateForActiveChild();
}

CMainFrame::~CMainFrame() {
    // The MDI area reports activations while it is torn down with us.
    disconnect(mdi_, nullptr, this, nullptr);
}

void CMainFrame::CreateActions() {
    open_action_ = new QAction(QStringLiteral("打开(&O)..."), this);
    open_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    open_action_->setStatusTip(QStringLiteral("打开现有文档"));
    open_action_->setToolTip(QStringLiteral("打开"));
    open_action_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(open_action_, &QAction::triggered, this, &CMainFrame::OnFileOpen);

    close_action_ = new QAction(QStringLiteral("关闭(&C)"), this);
    close_action_->setStatusTip(QStringLiteral("关闭活动文档"));
    connect(close_action_, &QAction::triggered, mdi_, &QMdiArea::closeActiveSubWindow);

    exit_action_ = new QAction(QStringLiteral("退出(&X)"), this);
    exit_action_->setStatusTip(QStringLiteral("退出应用程序"));
    connect(exit_action_, &QAction::triggered, this, &QWidget::close);

    statusbar_action_ = new QAction(QStringLiteral("状态栏(&S)"), this);
    statusbar_action_->setCheckable(true);
    statusbar_action_->setChecked(true);
    statusbar_action_->setStatusTip(QStringLiteral("显示或隐藏状态栏"));
    connect(statusbar_action_, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });

    cascade_action_ = new QAction(QStringLiteral("层叠(&C)"), this);
    cascade_action_->setStatusTip(QStringLiteral("以层叠方式排列窗口"));
    connect(cascade_action_, &QAction::triggered, mdi_, &QMdiArea::cascadeSubWindows);
    tile_h_action_ = new QAction(QStringLiteral("水平平铺(&T)"), this);
    tile_h_action_->setStatusTip(QStringLiteral("上下排列窗口，互不重叠"));
    connect(tile_h_action_, &QAction::triggered, this, [this] { Tile(Qt::Horizontal); });
    tile_v_action_ = new QAction(QStringLiteral("垂直平铺(&V)"), this);
    tile_v_action_->setStatusTip(QStringLiteral("左右排列窗口，互不重叠"));
    connect(tile_v_action_, &QAction::triggered, this, [this] { Tile(Qt::Vertical); });
    arrange_action_ = new QAction(QStringLiteral("排列图标(&A)"), this);
    arrange_action_->setStatusTip(QStringLiteral("在窗口底部排列图标"));
    connect(arrange_action_, &QAction::triggered, this, &CMainFrame::ArrangeIcons);

    encapsulation_action_ = new QAction(QStringLiteral("解析封装"), this);
    encapsulation_action_->setCheckable(true);
    encapsulation_action_->setChecked(encapsulation_toggle != 0);
    encapsulation_action_->setStatusTip(QStringLiteral("解析 BIT/OCTET  STRING 中的封装数据"));
    connect(encapsulation_action_, &QAction::triggered, this, &CMainFrame::OnEncapsulationToggle);

    about_action_ = new QAction(QStringLiteral("关于 / 捐赠(&A)..."), this);
    about_action_->setStatusTip(QStringLiteral("显示程序信息和版本号"));
    about_action_->setToolTip(QStringLiteral("关于"));
    about_action_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(about_action_, &QAction::triggered, this, &CMainFrame::OnAppAbout);

    // Pane switching within the active document window.
    auto *next_pane = new QAction(this);
    next_pane->setShortcut(QKeySequence(Qt::Key_F6));
    connect(next_pane, &QAction::triggered, this, [this] { FocusPane(1); });
    auto *previous_pane = new QAction(this);
    previous_pane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(previous_pane, &QAction::triggered, this, [this] { FocusPane(-1); });
    addAction(next_pane);
    addAction(previous_pane);
}

void CMainFrame::CreateMenus() {
    file_menu_ = menuBar()->addMenu(QStringLiteral("文件(&F)"));
    file_menu_->addAction(open_action_);
    file_menu_->addAction(close_action_);
    recent_separator_ = file_menu_->addSeparator();
    recent_placeholder_ = file_menu_->addAction(QStringLiteral("最近的文件"));
    recent_placeholder_->setEnabled(false);
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        auto *action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, i] { OnOpenRecent(i); });
        recent_actions_.append(action);
        file_menu_->addAction(action);
    }
    file_menu_->addSeparator();
    file_menu_->addAction(exit_action_);

    tool_bar_ = new QToolBar(QStringLiteral("标准"), this);
    tool_bar_->setObjectName(QStringLiteral("tool_bar"));
    tool_bar_->setMovable(false);
    tool_bar_->setFloatable(false);
    tool_bar_->setIconSize(QSize(16, 16));
    toolbar_action_ = tool_bar_->toggleViewAction();
    toolbar_action_->setText(QStringLiteral("工具栏(&T)"));
    toolbar_action_->setStatusTip(QStringLiteral("显示或隐藏工具栏"));

    QMenu *view = menuBar()->addMenu(QStringLiteral("视图(&V)"));
    view->addAction(toolbar_action_);
    view->addAction(statusbar_action_);

    QMenu *window = menuBar()->addMenu(QStringLiteral("窗口(&W)"));
    window->addAction(cascade_action_);
    window->addAction(tile_h_action_);
    window->addAction(tile_v_action_);
    window->addAction(arrange_action_);

    QMenu *help = menuBar()->addMenu(QStringLiteral("帮助(&H)"));
    help->addAction(encapsulation_action_);
    help->addSeparator();
    help->addAction(about_action_);
}

void CMainFrame::CreateBars() {
    tool_bar_->addAction(open_action_);
    tool_bar_->addSeparator();
    tool_bar_->addAction(about_action_);
    addToolBar(Qt::TopToolBarArea, tool_bar_);

    ready_label_ = new QLabel(QStringLiteral("就绪"), this);
    document_status_ = new QLabel(this);
    document_status_->setObjectName(QStringLiteral("document_status"));
    statusBar()->addWidget(ready_label_, 1);
    statusBar()->addPermanentWidget(document_status_);
}

CChildFrame *CMainFrame::open_path(const QString &path) {
    auto *child = new CChildFrame;
    QMdiSubWindow *sub = mdi_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(CVarnelApp::AppIcon());
    child->load_document(path);
    sub->setWindowTitle(path);
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    AddRecentFile(path);
    UpdateForActiveChild();
    return child;
}

void CMainFrame::OnFileOpen() {
    const QString path =
        QFileDialog::getOpenFileName(this, QString(), QDir::currentPath(), kOpenFilter);
    if (path.isEmpty()) return;
    open_path(QFileInfo(path).absoluteFilePath());
}

void CMainFrame::OnOpenRecent(int index) {
    const QStringList files = recent_files();
    if (index < 0 || index >= files.size()) return;
    open_path(files.at(index));  // taken as stored; a missing file opens an empty window
}

void CMainFrame::OnEncapsulationToggle() {
    encapsulation_toggle = encapsulation_toggle == 0 ? 1 : 0;
    encapsulation_action_->setChecked(encapsulation_toggle != 0);
}

void CMainFrame::OnAppAbout() {
    CAboutDlg dialog(this);
    dialog.exec();
}

QStringList CMainFrame::recent_files() const {
    QSettings settings(CVarnelApp::kOrganisation, CVarnelApp::kApplication);
    QStringList files = settings.value(kRecentKey).toStringList();
    files.removeAll(QString());
    while (files.size() > kMaxRecentFiles) files.removeLast();
    return files;
}

void CMainFrame::AddRecentFile(const QString &path) {
    QStringList files = recent_files();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kMaxRecentFiles) files.removeLast();
    QSettings settings(CVarnelApp::kOrganisation, CVarnelApp::kApplication);
    settings.setValue(kRecentKey, files);
    RebuildRecentMenu();
}

void CMainFrame::RebuildRecentMenu() {
    const QStringList files = recent_files();
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        QAction *action = recent_actions_.at(i);
        if (i < files.size()) {
            QString shown = files.at(i);
            shown.replace(QLatin1Char('&'), QLatin1String("&&"));
            action->setText(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(shown));
            action->setStatusTip(QStringLiteral("打开此文档"));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
    recent_placeholder_->setVisible(files.isEmpty());
}

CChildFrame *CMainFrame::active_child() const {
    QMdiSubWindow *sub = mdi_->activeSubWindow();
    return sub ? qobject_cast<CChildFrame *>(sub->widget()) : nullptr;
}

QList<CChildFrame *> CMainFrame::children_frames() const {
    QList<CChildFrame *> result;
    for (QMdiSubWindow *sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (auto *child = qobject_cast<CChildFrame *>(sub->widget())) result.append(child);
    }
    return result;
}

void CMainFrame::UpdateForActiveChild() {
    QMdiSubWindow *sub = mdi_->activeSubWindow();
    CChildFrame *child = active_child();
    close_action_->setEnabled(sub != nullptr);
    setWindowTitle(sub ? kMainTitle + QStringLiteral(" - ") + sub->windowTitle() : kMainTitle);
    if (!child) {
        document_status_->clear();
        return;
    }
    const CChildFrame::LoadOutcome &outcome = child->outcome();
    document_status_->setText(outcome.message);
    QPalette pal = document_status_->palette();
    const bool trouble = !outcome.shown || outcome.errors > 0;
    pal.setColor(QPalette::WindowText, trouble ? QColor(180, 0, 0)
                                       : outcome.warnings > 0
                                           ? QColor(150, 90, 0)
                                           : palette().color(QPalette::WindowText));
    document_status_->setPalette(pal);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event) {
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
}

void CMainFrame::dropEvent(QDropEvent *event) {
    // Only the first file of a drop is opened.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (!url.isLocalFile()) continue;
        event->acceptProposedAction();
        open_path(url.toLocalFile());
        return;
    }
}

void CMainFrame::Tile(Qt::Orientation orientation) {
    QList<QMdiSubWindow *> windows;
    for (QMdiSubWindow *sub : mdi_->subWindowList(QMdiArea::StackingOrder)) {
        if (!sub->isMinimized() && sub->isVisible()) windows.append(sub);
    }
    if (windows.isEmpty()) return;
    const QRect area = mdi_->viewport()->rect();
    const int n = int(windows.size());
    for (int i = 0; i < n; ++i) {
        QMdiSubWindow *sub = windows.at(i);
        sub->showNormal();
        if (orientation == Qt::Horizontal) {  // one above another, full width
            const int h = area.height() / n;
            sub->setGeometry(0, i * h, area.width(), i == n - 1 ? area.height() - i * h : h);
        } else {  // side by side, full height
            const int w = area.width() / n;
            sub->setGeometry(i * w, 0, i == n - 1 ? area.width() - i * w : w, area.height());
        }
    }
}

void CMainFrame::ArrangeIcons() {
    const QRect area = mdi_->viewport()->rect();
    int x = 0;
    for (QMdiSubWindow *sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (!sub->isMinimized()) continue;
        const QSize size = sub->size();
        if (x > 0 && x + size.width() > area.width()) x = 0;
        sub->move(x, area.height() - size.height());
        x += size.width();
    }
}

void CMainFrame::FocusPane(int step) {
    CChildFrame *child = active_child();
    if (!child) return;
    QWidget *panes[] = {child->tree_view()->tree(), child->hex_view()->control()->Widget(),
                        child->info_view()->edit(), child->problems_view()->table()};
    constexpr int kPanes = int(std::size(panes));
    int current = -1;
    for (int i = 0; i < kPanes; ++i) {
        if (panes[i] && (panes[i] == focusWidget() || panes[i]->isAncestorOf(focusWidget())))
            current = i;
    }
    for (int k = 1; k <= kPanes; ++k) {
        QWidget *next = panes[((current + step * k) % kPanes + kPanes) % kPanes];
        if (next) {
            next->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
}
