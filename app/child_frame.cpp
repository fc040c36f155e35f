#include "app/child_frame.h"

#include <QAction>
#include <QDir>
#include <QInputDialog>
#include <QMainWindow>
#include <QMdiSubWindow>
#include <QResizeEvent>
#include <QStatusBar>
#include <algorithm>

#include "app/main_frame.h"
#include "app/varnel_app.h"
#include "document/engine_run.h"
#include "views/hex_text.h"
#include "views/hex_view.h"
#include "views/hex_widget.h"
#include "views/info_view.h"
#include "views/problems_view.h"
#include "views/search_bar.h"
#include "views/tree_view.h"

CChildFrame::CChildFrame(QWidget *parent) : QWidget(parent) {
    outer_splitter = new QSplitter(Qt::Horizontal, this);
    outer_splitter->setObjectName(QStringLiteral("outer_splitter"));
    outer_splitter->setChildrenCollapsible(true);
    auto *tree = new CAsn1TreeView(outer_splitter);
    outer_splitter->addWidget(tree);

    inner_splitter = new QSplitter(Qt::Vertical, outer_splitter);
    inner_splitter->setObjectName(QStringLiteral("inner_splitter"));
    outer_splitter->addWidget(inner_splitter);
    inner_splitter->addWidget(new CAsn1HexView(inner_splitter));
    inner_splitter->addWidget(new CAsn1InfoView(inner_splitter));
    inner_splitter->addWidget(new CProblemsView(inner_splitter));

    CreateActions();
    connect(tree, &CAsn1TreeView::statusMessage, this, &CChildFrame::ShowStatusMessage);
    splitters_ready = 1;
    ApplyProportions(width(), height());
}

CAsn1TreeView *CChildFrame::tree_view() const {
    return static_cast<CAsn1TreeView *>(outer_splitter->widget(0));
}

CAsn1HexView *CChildFrame::hex_view() const {
    return static_cast<CAsn1HexView *>(inner_splitter->widget(0));
}

CAsn1InfoView *CChildFrame::info_view() const {
    return static_cast<CAsn1InfoView *>(inner_splitter->widget(1));
}

CProblemsView *CChildFrame::problems_view() const {
    return static_cast<CProblemsView *>(inner_splitter->widget(2));
}

void CChildFrame::CreateActions() {
    // Within this document window, whichever pane has the focus.
    find_action_ = new QAction(QStringLiteral("查找(&F)..."), this);
    find_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    find_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find_action_, &QAction::triggered, this, [this] { tree_view()->OpenSearchBar(); });
    auto *find_next = new QAction(this);
    find_next->setShortcut(QKeySequence(Qt::Key_F3));
    find_next->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find_next, &QAction::triggered, this, [this] {
        ItemSearchBar *bar = tree_view()->search_bar();
        if (bar->isVisible())
            bar->Find(true);
        else
            bar->Open();
    });
    auto *find_previous = new QAction(this);
    find_previous->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    find_previous->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(find_previous, &QAction::triggered, this, [this] {
        ItemSearchBar *bar = tree_view()->search_bar();
        if (bar->isVisible())
            bar->Find(false);
        else
            bar->Open();
    });
    go_to_action_ = new QAction(QStringLiteral("转到偏移(&G)..."), this);
    go_to_action_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    go_to_action_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(go_to_action_, &QAction::triggered, this, &CChildFrame::ShowGoToDialog);
    addActions({find_action_, find_next, find_previous, go_to_action_});
    // The hex pane takes Ctrl+G itself while it has the focus: same dialog.
    if (auto *hex = qobject_cast<hex::HexWidget *>(hex_view()->control()->Widget()))
        hex->setGoToHandler([this] { ShowGoToDialog(); });
}

bool CChildFrame::GoToOffset(const QString &text, QString *error) {
    auto *hex = qobject_cast<hex::HexWidget *>(hex_view()->control()->Widget());
    const QByteArray typed = text.toLatin1();
    const auto offset =
        hex::parseOffset(std::string_view(typed.constData(), std::size_t(typed.size())));
    QString why;
    if (!hex || hex->dataSize() == 0)
        why = QStringLiteral("没有可定位的数据");
    else if (!offset)
        why = QStringLiteral("“%1”不是有效的偏移").arg(text.trimmed());
    else if (*offset >= hex->dataSize())
        why =
            QStringLiteral("偏移 %1 超出数据末尾（共 %2 字节）").arg(*offset).arg(hex->dataSize());
    if (!why.isEmpty()) {
        if (error) *error = why;
        return false;
    }
    hex->goToOffset(*offset);
    return true;
}

void CChildFrame::ShowGoToDialog() {
    auto *hex = qobject_cast<hex::HexWidget *>(hex_view()->control()->Widget());
    if (!hex || hex->dataSize() == 0) return;
    const QString prompt = QStringLiteral("偏移（十进制，或以 0x 开头的十六进制，0 至 %1）：")
                               .arg(hex->dataSize() - 1);
    QInputDialog dialog(this);
    dialog.setWindowTitle(QStringLiteral("转到偏移"));
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString::number(hex->CaretOffset()));
    dialog.setOkButtonText(QStringLiteral("转到"));
    dialog.setCancelButtonText(QStringLiteral("取消"));
    while (dialog.exec() == QDialog::Accepted) {
        QString error;
        if (GoToOffset(dialog.textValue(), &error)) {
            hex->setFocus(Qt::OtherFocusReason);
            return;
        }
        dialog.setLabelText(error + QLatin1Char('\n') + prompt);
    }
}

void CChildFrame::ShowStatusMessage(const QString &text) {
    if (auto *main = qobject_cast<QMainWindow *>(window()))
        main->statusBar()->showMessage(text, 5000);
}

void CChildFrame::ApplyProportions(int cx, int cy) {
    outer_splitter->setGeometry(0, 0, cx, cy);
    outer_splitter->setSizes({cx * 3 / 10, cx * 7 / 10});
    // The bars' widths come out of the lower panes, so the hex view keeps
    // its share exactly.
    const int hex = cy * 6 / 10;
    const int rest = std::max(0, cy - hex - 2 * inner_splitter->handleWidth());
    inner_splitter->setSizes({hex, rest * 5 / 8, rest - rest * 5 / 8});
}

void CChildFrame::resizeEvent(QResizeEvent *event) {
    QWidget::resizeEvent(event);
    if (!splitters_ready) return;
    const QWidget *sub = parentWidget();
    if (sub && sub->isMinimized()) return;
    ApplyProportions(event->size().width(), event->size().height());
}

void CChildFrame::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const QWidget *sub = parentWidget();
    if (splitters_ready && !(sub && sub->isMinimized())) ApplyProportions(width(), height());
}

void CChildFrame::load_document(const QString &path) {
    const QString config = QDir::current().filePath(CVarnelApp::kConfigFileName);
    varnel::LoadResult result =
        varnel::run_load(path, encapsulation_toggle != 0, config, CVarnelApp::DefaultConfigBytes());
    outcome_ = LoadOutcome{};
    outcome_.errors = result.errors;
    outcome_.warnings = result.warnings;

    using Status = varnel::LoadResult::Status;
    switch (result.status) {
        case Status::ok:
            break;
        case Status::cannot_open_file:
            outcome_.message = QStringLiteral("无法打开文件：%1").arg(path);
            return;
        case Status::working_files_failed:
            outcome_.message = QStringLiteral("无法创建临时工作文件，未能解析：%1").arg(path);
            return;
        case Status::no_dump:
            outcome_.message = QStringLiteral("OID 配置文件有误，解析引擎未输出结果：%1").arg(path);
            return;
        case Status::no_items:
            outcome_.message = QStringLiteral("未找到可解析的 ASN.1 数据：%1").arg(path);
            return;
    }

    CAsn1TreeView *tree = tree_view();
    CAsn1HexView *hex = hex_view();
    CAsn1InfoView *info = info_view();
    hex->SetBytes(std::move(result.bytes));
    tree->LoadDump(std::move(result.dump));
    tree->SetLinks(hex, info);
    hex->SetTreeLink(tree);
    problems_view()->SetTree(tree);

    outcome_.shown = true;
    if (outcome_.errors == 0 && outcome_.warnings == 0) {
        outcome_.message = QStringLiteral("解析完成，没有错误或警告");
    } else {
        outcome_.message = QStringLiteral("解析完成：%1 个错误，%2 个警告")
                               .arg(outcome_.errors)
                               .arg(outcome_.warnings);
    }
}
