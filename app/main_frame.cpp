#include "app/main_frame.h"

#include <QAction>
#include <QClipboard>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QSettings>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QUrl>
#include <iterator>

#include "app/about_dialog.h"
#include "app/app_identity.h"
#include "app/child_frame.h"
#include "app/language.h"
#include "app/position_label.h"
#include "app/window_menu.h"
#include "app/window_state.h"
#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/problems_view.h"
#include "views/severity_colours.h"
#include "views/tree_view.h"

int encapsulation_toggle = 0;

namespace {

const QString kRecentKey = QStringLiteral("Recent File List/files");

}  // namespace

QString CMainFrame::openFilter() {
    return tr(
        "ASN.1 文件 (*.der *.cer *.crt *.pem *.key *.pub *.csr *.req *.p10 *.crl *.p7b "
        "*.p7c *.p7s *.p7m *.p8 *.pk8 *.p12 *.pfx *.spc *.tsq *.tsr *.ber *.b64);;"
        "所有文件 (*)");
}

CMainFrame::CMainFrame(QWidget *parent) : QMainWindow(parent), mdi_(new QMdiArea(this)) {
    setWindowTitle(app::applicationName());
    setWindowIcon(app::appIcon());
    mdi_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    mdi_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(mdi_);
    createActions();
    createMenus();
    createBars();
    setAcceptDrops(true);
    connect(mdi_, &QMdiArea::subWindowActivated, this, [this] { updateForActiveChild(); });
    app::restoreMainWindow(*this);
    retranslateUi();
}

void CMainFrame::retranslateUi() {
    openAction_->setText(tr("打开(&O)..."));
    openAction_->setStatusTip(tr("打开现有文档"));
    openAction_->setToolTip(tr("打开"));
    clipboardAction_->setText(tr("从剪贴板打开(&P)"));
    clipboardAction_->setStatusTip(tr("把剪贴板中的文本或数据作为新文档打开"));
    reloadAction_->setText(tr("重新载入(&R)"));
    reloadAction_->setStatusTip(tr("按当前的“解析封装”设置重新载入活动文档"));
    loadDefinitionsAction_->setText(tr("加载 ASN.1 定义(&D)..."));
    loadDefinitionsAction_->setStatusTip(tr("读入自己的 ASN.1 模块，按其中的类型为各项命名"));
    definitionsMenu_->setTitle(tr("ASN.1 定义(&N)"));
    closeAction_->setText(tr("关闭(&C)"));
    closeAction_->setStatusTip(tr("关闭活动文档"));
    exitAction_->setText(tr("退出(&X)"));
    exitAction_->setStatusTip(tr("退出应用程序"));
    statusbarAction_->setText(tr("状态栏(&S)"));
    statusbarAction_->setStatusTip(tr("显示或隐藏状态栏"));
    toolbarAction_->setText(tr("工具栏(&T)"));
    toolbarAction_->setStatusTip(tr("显示或隐藏工具栏"));
    cascadeAction_->setText(tr("层叠(&C)"));
    cascadeAction_->setStatusTip(tr("以层叠方式排列窗口"));
    tileHAction_->setText(tr("水平平铺(&T)"));
    tileHAction_->setStatusTip(tr("上下排列窗口，互不重叠"));
    tileVAction_->setText(tr("垂直平铺(&V)"));
    tileVAction_->setStatusTip(tr("左右排列窗口，互不重叠"));
    arrangeAction_->setText(tr("排列图标(&A)"));
    arrangeAction_->setStatusTip(tr("在窗口底部排列图标"));
    encapsulationAction_->setText(tr("解析封装"));
    encapsulationAction_->setStatusTip(tr("解析 BIT/OCTET  STRING 中的封装数据"));
    aboutAction_->setText(tr("关于 / 捐赠(&A)..."));
    aboutAction_->setStatusTip(tr("显示程序信息和版本号"));
    aboutAction_->setToolTip(tr("关于"));
    fileMenu_->setTitle(tr("文件(&F)"));
    viewMenu_->setTitle(tr("视图(&V)"));
    languageMenu_->setTitle(tr("语言(&L)"));
    windowMenu_->setTitle(tr("窗口(&W)"));
    helpMenu_->setTitle(tr("帮助(&H)"));
    recentPlaceholder_->setText(tr("最近的文件"));
    toolBar_->setWindowTitle(tr("标准"));
    readyLabel_->setText(tr("就绪"));
    rebuildRecentMenu();
    rebuildDefinitionsMenu();
    updateForActiveChild();
}

void CMainFrame::closeEvent(QCloseEvent *event) {
    app::saveMainWindow(*this);
    QMainWindow::closeEvent(event);
}

void CMainFrame::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QMainWindow::changeEvent(event);
}

CMainFrame::~CMainFrame() {
    // The MDI area and its document windows report activations and state
    // changes while they are torn down with us.
    disconnect(mdi_, nullptr, this, nullptr);
    for (QMdiSubWindow *sub : mdi_->subWindowList()) {
        disconnect(sub, nullptr, this, nullptr);
        if (auto *child = qobject_cast<CChildFrame *>(sub->widget())) {
            disconnect(child, nullptr, this, nullptr);
            disconnect(&child->document(), nullptr, this, nullptr);
        }
    }
}

void CMainFrame::createActions() {
    openAction_ = new QAction(this);
    openAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    openAction_->setIcon(style()->standardIcon(QStyle::SP_DialogOpenButton));
    connect(openAction_, &QAction::triggered, this, &CMainFrame::onFileOpen);

    clipboardAction_ = new QAction(this);
    clipboardAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_V));
    connect(clipboardAction_, &QAction::triggered, this, &CMainFrame::onOpenClipboard);

    reloadAction_ = new QAction(this);
    reloadAction_->setShortcut(QKeySequence(Qt::Key_F5));
    connect(reloadAction_, &QAction::triggered, this, &CMainFrame::onReload);

    loadDefinitionsAction_ = new QAction(this);
    connect(loadDefinitionsAction_, &QAction::triggered, this, &CMainFrame::onLoadDefinitions);

    closeAction_ = new QAction(this);
    closeAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(closeAction_, &QAction::triggered, mdi_, &QMdiArea::closeActiveSubWindow);

    exitAction_ = new QAction(this);
    connect(exitAction_, &QAction::triggered, this, &QWidget::close);

    statusbarAction_ = new QAction(this);
    statusbarAction_->setCheckable(true);
    statusbarAction_->setChecked(true);
    connect(statusbarAction_, &QAction::toggled, this,
            [this](bool on) { statusBar()->setVisible(on); });

    cascadeAction_ = new QAction(this);
    connect(cascadeAction_, &QAction::triggered, mdi_, &QMdiArea::cascadeSubWindows);
    tileHAction_ = new QAction(this);
    connect(tileHAction_, &QAction::triggered, this, [this] { tile(Qt::Horizontal); });
    tileVAction_ = new QAction(this);
    connect(tileVAction_, &QAction::triggered, this, [this] { tile(Qt::Vertical); });
    arrangeAction_ = new QAction(this);
    connect(arrangeAction_, &QAction::triggered, this, &CMainFrame::arrangeIcons);

    encapsulationAction_ = new QAction(this);
    encapsulationAction_->setCheckable(true);
    encapsulationAction_->setChecked(encapsulation_toggle != 0);
    connect(encapsulationAction_, &QAction::triggered, this, &CMainFrame::onEncapsulationToggle);

    aboutAction_ = new QAction(this);
    aboutAction_->setIcon(style()->standardIcon(QStyle::SP_MessageBoxInformation));
    connect(aboutAction_, &QAction::triggered, this, &CMainFrame::onAppAbout);

    // Pane switching within the active document window.
    auto *nextPane = new QAction(this);
    nextPane->setShortcut(QKeySequence(Qt::Key_F6));
    connect(nextPane, &QAction::triggered, this, [this] { focusPane(1); });
    auto *previousPane = new QAction(this);
    previousPane->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F6));
    connect(previousPane, &QAction::triggered, this, [this] { focusPane(-1); });
    addAction(nextPane);
    addAction(previousPane);
}

void CMainFrame::createMenus() {
    fileMenu_ = menuBar()->addMenu(QString());
    fileMenu_->addAction(openAction_);
    fileMenu_->addAction(clipboardAction_);
    fileMenu_->addAction(reloadAction_);
    fileMenu_->addAction(closeAction_);
    fileMenu_->addSeparator();
    fileMenu_->addAction(loadDefinitionsAction_);
    definitionsMenu_ = fileMenu_->addMenu(QString());
    definitionsMenu_->setObjectName(QStringLiteral("definitions_menu"));
    recentSeparator_ = fileMenu_->addSeparator();
    recentPlaceholder_ = fileMenu_->addAction(QString());
    recentPlaceholder_->setEnabled(false);
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        auto *action = new QAction(this);
        action->setVisible(false);
        connect(action, &QAction::triggered, this, [this, i] { onOpenRecent(i); });
        recentActions_.append(action);
        fileMenu_->addAction(action);
    }
    fileMenu_->addSeparator();
    fileMenu_->addAction(exitAction_);

    toolBar_ = new QToolBar(this);
    toolBar_->setObjectName(QStringLiteral("tool_bar"));
    toolBar_->setMovable(false);
    toolBar_->setFloatable(false);
    toolBar_->setIconSize(QSize(16, 16));
    toolbarAction_ = toolBar_->toggleViewAction();

    viewMenu_ = menuBar()->addMenu(QString());
    viewMenu_->addAction(toolbarAction_);
    viewMenu_->addAction(statusbarAction_);
    viewMenu_->addSeparator();
    languageMenu_ = app::createLanguageMenu(viewMenu_);
    viewMenu_->addMenu(languageMenu_);

    windowMenu_ = menuBar()->addMenu(QString());
    windowMenu_->addAction(cascadeAction_);
    windowMenu_->addAction(tileHAction_);
    windowMenu_->addAction(tileVAction_);
    windowMenu_->addAction(arrangeAction_);
    windowList_ = new WindowMenu(mdi_, windowMenu_);

    helpMenu_ = menuBar()->addMenu(QString());
    helpMenu_->addAction(encapsulationAction_);
    helpMenu_->addSeparator();
    helpMenu_->addAction(aboutAction_);
}

void CMainFrame::createBars() {
    toolBar_->addAction(openAction_);
    toolBar_->addSeparator();
    toolBar_->addAction(aboutAction_);
    addToolBar(Qt::TopToolBarArea, toolBar_);

    readyLabel_ = new QLabel(this);
    documentStatus_ = new QLabel(this);
    documentStatus_->setObjectName(QStringLiteral("document_status"));
    statusBar()->addWidget(readyLabel_, 1);
    position_ = new PositionLabel(this);
    statusBar()->addPermanentWidget(position_);
    statusBar()->addPermanentWidget(documentStatus_);
}

CChildFrame *CMainFrame::openPath(const QString &path) {
    auto *child = new CChildFrame;
    child->document().set_definitions(definitions_.definitions());
    QMdiSubWindow *sub = mdi_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(app::appIcon());
    connect(sub, &QMdiSubWindow::windowStateChanged, this, [this] { updateForActiveChild(); });
    connect(child, &CChildFrame::statusMessage, this,
            [this](const QString &text) { statusBar()->showMessage(text, 5000); });
    connect(&child->document(), &varnel::Document::reloaded, this,
            [this] { updateForActiveChild(); });
    connect(child, &CChildFrame::loadCancelled, this, [this] { updateForActiveChild(); });
    child->load_document(path, encapsulation_toggle != 0);
    sub->setWindowTitle(path);
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    addRecentFile(path);
    updateForActiveChild();
    return child;
}

CChildFrame *CMainFrame::findOpen(const QString &path) const {
    const QFileInfo wanted(path);
    const QString canonical = wanted.canonicalFilePath();
    for (CChildFrame *child : childFrames()) {
        const varnel::Document &doc = child->document();
        if (doc.untitled() || doc.path().isEmpty()) continue;
        const QFileInfo open(doc.path());
        if (open.absoluteFilePath() == wanted.absoluteFilePath() ||
            (!canonical.isEmpty() && open.canonicalFilePath() == canonical))
            return child;
    }
    return nullptr;
}

void CMainFrame::openFiles(const QStringList &paths) {
    for (const QString &given : paths) {
        const QString path = QFileInfo(given).absoluteFilePath();
        CChildFrame *open = findOpen(path);
        if (!open) {
            openPath(path);
            continue;
        }
        for (QMdiSubWindow *sub : mdi_->subWindowList()) {
            if (sub->widget() != open) continue;
            if (sub->isMinimized()) sub->showMaximized();
            sub->raise();
            mdi_->setActiveSubWindow(sub);
        }
        if (!open->outcome().shown()) open->reloadDocument(encapsulation_toggle != 0);
        addRecentFile(path);
        updateForActiveChild();
    }
}

CChildFrame *CMainFrame::openBytes(const QByteArray &bytes) {
    auto *child = new CChildFrame;
    child->document().set_definitions(definitions_.definitions());
    QMdiSubWindow *sub = mdi_->addSubWindow(child);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWindowIcon(app::appIcon());
    connect(child, &CChildFrame::statusMessage, this,
            [this](const QString &text) { statusBar()->showMessage(text, 5000); });
    connect(&child->document(), &varnel::Document::reloaded, this,
            [this] { updateForActiveChild(); });
    const QString name = tr("未命名 %1").arg(++untitledCount_);
    child->document().load_bytes(name, bytes.toStdString(), encapsulation_toggle != 0);
    sub->setWindowTitle(name);
    sub->showMaximized();
    mdi_->setActiveSubWindow(sub);
    updateForActiveChild();
    return child;
}

void CMainFrame::onOpenClipboard() {
    const QMimeData *mime = QGuiApplication::clipboard()->mimeData();
    if (!mime) return;
    QByteArray bytes;
    if (mime->hasFormat(QStringLiteral("application/octet-stream")))
        bytes = mime->data(QStringLiteral("application/octet-stream"));
    else if (mime->hasText())
        bytes = mime->text().toUtf8();
    if (bytes.isEmpty()) {
        statusBar()->showMessage(tr("剪贴板中没有文本或数据"), 5000);
        return;
    }
    openBytes(bytes);
}

void CMainFrame::onReload() {
    if (CChildFrame *child = activeChild()) child->reloadDocument(encapsulation_toggle != 0);
}

void CMainFrame::onFileOpen() {
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, QString(), QDir::currentPath(), openFilter());
    if (paths.isEmpty()) return;
    openFiles(paths);
}

void CMainFrame::onOpenRecent(int index) {
    const QStringList files = recentFiles();
    if (index < 0 || index >= files.size()) return;
    openPath(files.at(index));  // taken as stored; a missing file opens an empty window
}

void CMainFrame::onEncapsulationToggle() {
    encapsulation_toggle = encapsulation_toggle == 0 ? 1 : 0;
    encapsulationAction_->setChecked(encapsulation_toggle != 0);
}

void CMainFrame::onAppAbout() {
    CAboutDlg dialog(this);
    dialog.exec();
}

void CMainFrame::onLoadDefinitions() {
    const QStringList paths =
        QFileDialog::getOpenFileNames(this, tr("加载 ASN.1 定义"), QDir::currentPath(),
                                      tr("ASN.1 模块 (*.asn1 *.asn *.txt);;所有文件 (*)"));
    for (const QString &path : paths) loadDefinitions(path);
}

bool CMainFrame::loadDefinitions(const QString &given, bool remember) {
    const QString path = QFileInfo(given).absoluteFilePath();
    const bool kept = definitions_.paths().contains(path) && !sessionDefinitions_.contains(path);
    const varnel::UserDefinitions::Outcome outcome = definitions_.add(path);
    if (!outcome.ok) {
        reportDefinitionsProblem(tr("无法加载 ASN.1 定义 %1。已加载的定义保持不变。").arg(path),
                                 outcome);
        return false;
    }
    if (remember)
        sessionDefinitions_.removeAll(path);
    else if (!kept && !sessionDefinitions_.contains(path))  // kept ones stay kept
        sessionDefinitions_ << path;
    saveDefinitionFiles();
    applyDefinitions();
    statusBar()->showMessage(tr("已加载 ASN.1 定义：%1").arg(path), 5000);
    return true;
}

bool CMainFrame::removeDefinitions(const QString &path) {
    const varnel::UserDefinitions::Outcome outcome = definitions_.remove(path);
    if (!outcome.ok) {
        reportDefinitionsProblem(tr("无法移除 ASN.1 定义 %1：其他已加载的模块仍需要它。").arg(path),
                                 outcome);
        return false;
    }
    sessionDefinitions_.removeAll(path);
    saveDefinitionFiles();
    applyDefinitions();
    statusBar()->showMessage(tr("已移除 ASN.1 定义：%1").arg(path), 5000);
    return true;
}

void CMainFrame::loadStartDefinitions(const QStringList &commandLine) {
    QSettings settings(app::organisationName(), app::applicationName());
    varnel::UserDefinitions::Outcome outcome =
        definitions_.add_all(varnel::saved_definition_files(settings));
    if (!outcome.ok) {
        reportDefinitionsProblem(tr("上次加载的 ASN.1 定义有的无法读取，已不再加载。"), outcome);
        saveDefinitionFiles();
    }
    for (const QString &path : commandLine) loadDefinitions(path, false);
    applyDefinitions();
}

void CMainFrame::saveDefinitionFiles() {
    QStringList kept = definitions_.paths();
    for (const QString &path : sessionDefinitions_) kept.removeAll(path);
    QSettings settings(app::organisationName(), app::applicationName());
    varnel::save_definition_files(settings, kept);
    rebuildDefinitionsMenu();
}

void CMainFrame::applyDefinitions() {
    for (CChildFrame *child : childFrames())
        child->document().set_definitions(definitions_.definitions());
}

void CMainFrame::reportDefinitionsProblem(const QString &what,
                                          const varnel::UserDefinitions::Outcome &outcome) {
    auto *box =
        new QMessageBox(QMessageBox::Warning, tr("ASN.1 定义"), what, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("definitions_problem"));
    box->setInformativeText(outcome.text());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CMainFrame::rebuildDefinitionsMenu() {
    definitionsMenu_->clear();
    const QStringList paths = definitions_.paths();
    if (paths.isEmpty()) {
        definitionsMenu_->addAction(tr("（未加载）"))->setEnabled(false);
        return;
    }
    for (const QString &path : paths) {
        QString shown = path;
        shown.replace(QLatin1Char('&'), QLatin1String("&&"));
        QMenu *module = definitionsMenu_->addMenu(
            sessionDefinitions_.contains(path) ? tr("%1（仅本次运行）").arg(shown) : shown);
        QAction *remove = module->addAction(tr("移除(&R)"));
        remove->setStatusTip(tr("不再按此模块命名各项"));
        connect(remove, &QAction::triggered, this, [this, path] { removeDefinitions(path); });
        QAction *reload = module->addAction(tr("重新读取(&L)"));
        reload->setStatusTip(tr("再次读取此模块的文件"));
        connect(reload, &QAction::triggered, this,
                [this, path] { loadDefinitions(path, !sessionDefinitions_.contains(path)); });
    }
}

QStringList CMainFrame::recentFiles() const {
    QSettings settings(app::organisationName(), app::applicationName());
    QStringList files = settings.value(kRecentKey).toStringList();
    files.removeAll(QString());
    while (files.size() > kMaxRecentFiles) files.removeLast();
    return files;
}

void CMainFrame::addRecentFile(const QString &path) {
    QStringList files = recentFiles();
    files.removeAll(path);
    files.prepend(path);
    while (files.size() > kMaxRecentFiles) files.removeLast();
    QSettings settings(app::organisationName(), app::applicationName());
    settings.setValue(kRecentKey, files);
    rebuildRecentMenu();
}

void CMainFrame::rebuildRecentMenu() {
    const QStringList files = recentFiles();
    for (int i = 0; i < kMaxRecentFiles; ++i) {
        QAction *action = recentActions_.at(i);
        if (i < files.size()) {
            QString shown = files.at(i);
            shown.replace(QLatin1Char('&'), QLatin1String("&&"));
            action->setText(QStringLiteral("&%1 %2").arg((i + 1) % 10).arg(shown));
            action->setStatusTip(tr("打开此文档"));
            action->setVisible(true);
        } else {
            action->setVisible(false);
        }
    }
    recentPlaceholder_->setVisible(files.isEmpty());
}

CChildFrame *CMainFrame::activeChild() const {
    QMdiSubWindow *sub = mdi_->activeSubWindow();
    return sub ? qobject_cast<CChildFrame *>(sub->widget()) : nullptr;
}

QList<CChildFrame *> CMainFrame::childFrames() const {
    QList<CChildFrame *> result;
    for (QMdiSubWindow *sub : mdi_->subWindowList(QMdiArea::CreationOrder)) {
        if (auto *child = qobject_cast<CChildFrame *>(sub->widget())) result.append(child);
    }
    return result;
}

void CMainFrame::updateForActiveChild() {
    QMdiSubWindow *sub = mdi_->activeSubWindow();
    CChildFrame *child = activeChild();
    closeAction_->setEnabled(sub != nullptr);
    reloadAction_->setEnabled(child != nullptr);
    const QString title = app::applicationName();
    // A maximised document window adds " - [its title]" itself.
    setWindowTitle(sub && !sub->isMaximized() ? title + QStringLiteral(" - ") + sub->windowTitle()
                                              : title);
    if (position_) position_->follow(child);
    if (!child) {
        documentStatus_->clear();
        return;
    }
    const varnel::LoadOutcome &outcome = child->outcome();
    documentStatus_->setText(child->statusText());
    QPalette pal = documentStatus_->palette();
    // A load under way is no trouble (yet): plain text.
    const bool loading = child->isLoading();
    const bool trouble = !loading && (!outcome.shown() || outcome.errors > 0);
    pal.setColor(QPalette::WindowText, trouble ? severityColour(varnel::Severity::error)
                                       : !loading && outcome.warnings > 0
                                           ? severityColour(varnel::Severity::warning)
                                           : palette().color(QPalette::WindowText));
    documentStatus_->setPalette(pal);
}

void CMainFrame::dragEnterEvent(QDragEnterEvent *event) {
    const QMimeData *mime = event->mimeData();
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile()) {
            event->acceptProposedAction();
            return;
        }
    }
    if (!mime->hasUrls() && mime->hasText()) event->acceptProposedAction();
}

void CMainFrame::dropEvent(QDropEvent *event) {
    // Every file of a drop opens; dropped text opens as an untitled document.
    const QMimeData *mime = event->mimeData();
    QStringList paths;
    for (const QUrl &url : mime->urls()) {
        if (url.isLocalFile()) paths << url.toLocalFile();
    }
    if (!paths.isEmpty()) {
        event->acceptProposedAction();
        openFiles(paths);
        return;
    }
    if (!mime->hasUrls() && mime->hasText()) {
        event->acceptProposedAction();
        openBytes(mime->text().toUtf8());
    }
}

void CMainFrame::tile(Qt::Orientation orientation) {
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

void CMainFrame::arrangeIcons() {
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

void CMainFrame::focusPane(int step) {
    CChildFrame *child = activeChild();
    if (!child) return;
    QWidget *panes[] = {child->treeView()->tree(), child->hexView()->control()->Widget(),
                        child->infoView()->edit(), child->problemsView()->table()};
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
