#include "app/child_frame.h"

#include <QAction>
#include <QEvent>
#include <QInputDialog>
#include <QResizeEvent>
#include <QTableView>
#include <algorithm>

#include "model/hex_text.h"
#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/pane_fonts.h"
#include "views/problems_view.h"
#include "views/search_bar.h"
#include "views/tree_control.h"
#include "views/tree_view.h"

CChildFrame::CChildFrame(QWidget *parent)
    : QWidget(parent),
      document_(std::make_unique<varnel::Document>()),
      selection_(std::make_unique<varnel::Selection>(*document_)) {
    outer_splitter = new QSplitter(Qt::Horizontal, this);
    outer_splitter->setObjectName(QStringLiteral("outer_splitter"));
    outer_splitter->setChildrenCollapsible(true);
    auto *tree = new CAsn1TreeView(*document_, *selection_, outer_splitter);
    outer_splitter->addWidget(tree);

    inner_splitter = new QSplitter(Qt::Vertical, outer_splitter);
    inner_splitter->setObjectName(QStringLiteral("inner_splitter"));
    outer_splitter->addWidget(inner_splitter);
    auto *hex = new CAsn1HexView(*document_, *selection_, inner_splitter);
    inner_splitter->addWidget(hex);
    inner_splitter->addWidget(new CAsn1InfoView(*document_, *selection_, inner_splitter));
    inner_splitter->addWidget(new CProblemsView(*document_, *selection_, inner_splitter));

    createActions();
    setTabOrderOfPanes();
    connect(tree, &CAsn1TreeView::statusMessage, this, &CChildFrame::statusMessage);
    connect(hex, &CAsn1HexView::goToWanted, this, &CChildFrame::showGoToDialog);
    splitters_ready = 1;
    applyProportions(width(), height());
}

CChildFrame::~CChildFrame() {
    // The panes go before the document and the selection they refer to.
    delete outer_splitter;
    outer_splitter = inner_splitter = nullptr;
}

CAsn1TreeView *CChildFrame::treeView() const {
    return static_cast<CAsn1TreeView *>(outer_splitter->widget(0));
}

CAsn1HexView *CChildFrame::hexView() const {
    return static_cast<CAsn1HexView *>(inner_splitter->widget(0));
}

CAsn1InfoView *CChildFrame::infoView() const {
    return static_cast<CAsn1InfoView *>(inner_splitter->widget(1));
}

CProblemsView *CChildFrame::problemsView() const {
    return static_cast<CProblemsView *>(inner_splitter->widget(2));
}

void CChildFrame::createActions() {
    // Within this document window, whichever pane has the focus.
    findAction_ = new QAction(this);
    findAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    findAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findAction_, &QAction::triggered, this, [this] { treeView()->openSearchBar(); });
    auto findAgain = [this](bool forward) {
        ItemSearchBar *bar = treeView()->searchBar();
        if (bar->isVisible())
            bar->find(forward);
        else
            bar->open();
    };
    auto *findNext = new QAction(this);
    findNext->setShortcut(QKeySequence(Qt::Key_F3));
    findNext->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findNext, &QAction::triggered, this, [findAgain] { findAgain(true); });
    auto *findPrevious = new QAction(this);
    findPrevious->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    findPrevious->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(findPrevious, &QAction::triggered, this, [findAgain] { findAgain(false); });
    goToAction_ = new QAction(this);
    goToAction_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    goToAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    connect(goToAction_, &QAction::triggered, this, &CChildFrame::showGoToDialog);
    addActions({findAction_, findNext, findPrevious, goToAction_});

    // F8 / Shift+F8: the next and previous problem, from any pane.
    for (const auto &[key, step] : {std::pair{QKeySequence(Qt::Key_F8), 1},
                                    std::pair{QKeySequence(Qt::SHIFT | Qt::Key_F8), -1}}) {
        auto *action = new QAction(this);
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const int by = step;
        connect(action, &QAction::triggered, this,
                [this, by] { problemsView()->selectNextProblem(by); });
        addAction(action);
    }

    // Ctrl++ / Ctrl+- / Ctrl+0: the hex and detail panes' text size.
    const struct {
        QList<QKeySequence> keys;
        int step;
    } zooms[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::CTRL | Qt::Key_Equal)}, 1},
        {{QKeySequence(Qt::CTRL | Qt::Key_Minus)}, -1},
        {{QKeySequence(Qt::CTRL | Qt::Key_0)}, 0}};
    for (const auto &zoom : zooms) {
        auto *action = new QAction(this);
        action->setShortcuts(zoom.keys);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        const int step = zoom.step;
        connect(action, &QAction::triggered, this,
                [this, step] { setZoom(step == 0 ? 0 : zoom_ + step); });
        addAction(action);
    }
    retranslateUi();
}

void CChildFrame::setTabOrderOfPanes() {
    // Tab / Shift+Tab: tree -> hex -> details -> problems and back. Neither
    // the details nor the problems list keeps Tab for itself.
    QWidget *chain[] = {treeView()->tree(), hexView()->control()->Widget(), infoView()->edit(),
                        problemsView()->table()};
    infoView()->edit()->setTabChangesFocus(true);
    problemsView()->table()->setTabKeyNavigation(false);
    for (std::size_t i = 0; i + 1 < std::size(chain); ++i) {
        if (chain[i] && chain[i + 1]) QWidget::setTabOrder(chain[i], chain[i + 1]);
    }
}

void CChildFrame::setZoom(int step) {
    zoom_ = std::clamp(step, pane_fonts::kMinZoom, pane_fonts::kMaxZoom);
    hexView()->setZoom(zoom_);
    infoView()->setZoom(zoom_);
}

void CChildFrame::retranslateUi() {
    findAction_->setText(tr("查找(&F)..."));
    goToAction_->setText(tr("转到偏移(&G)..."));
}

void CChildFrame::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QWidget::changeEvent(event);
}

bool CChildFrame::goToOffset(const QString &text, QString *error) {
    const std::uint64_t size = outcome().shown() ? document_->bytes().size() : 0;
    const QByteArray typed = text.toLatin1();
    const auto offset =
        hex::parseOffset(std::string_view(typed.constData(), std::size_t(typed.size())));
    QString why;
    if (size == 0)
        why = tr("没有可定位的数据");
    else if (!offset)
        why = tr("“%1”不是有效的偏移").arg(text.trimmed());
    else if (*offset >= size)
        why = tr("偏移 %1 超出数据末尾（共 %2 字节）").arg(*offset).arg(size);
    if (!why.isEmpty()) {
        if (error) *error = why;
        return false;
    }
    selection_->go_to_offset(*offset);
    return true;
}

void CChildFrame::showGoToDialog() {
    const std::uint64_t size = outcome().shown() ? document_->bytes().size() : 0;
    if (size == 0) return;
    const QString prompt = tr("偏移（十进制，或以 0x 开头的十六进制，0 至 %1）：").arg(size - 1);
    QInputDialog dialog(this);
    dialog.setWindowTitle(tr("转到偏移"));
    dialog.setLabelText(prompt);
    dialog.setTextValue(QString::number(selection_->caret()));
    dialog.setOkButtonText(tr("转到"));
    dialog.setCancelButtonText(tr("取消"));
    while (dialog.exec() == QDialog::Accepted) {
        QString error;
        if (goToOffset(dialog.textValue(), &error)) {
            if (QWidget *hex = hexView()->control()->Widget()) hex->setFocus(Qt::OtherFocusReason);
            return;
        }
        dialog.setLabelText(error + QLatin1Char('\n') + prompt);
    }
}

void CChildFrame::applyProportions(int cx, int cy) {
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
    applyProportions(event->size().width(), event->size().height());
}

void CChildFrame::showEvent(QShowEvent *event) {
    QWidget::showEvent(event);
    const QWidget *sub = parentWidget();
    if (splitters_ready && !(sub && sub->isMinimized())) applyProportions(width(), height());
}

void CChildFrame::load_document(const QString &path, bool encapsulation_on) {
    document_->load(path, encapsulation_on);
}

QString CChildFrame::statusText() const {
    const varnel::LoadOutcome &o = outcome();
    const QString &path = document_->path();
    if (path.isEmpty()) return {};
    using Status = varnel::LoadResult::Status;
    switch (o.status) {
        case Status::ok:
            break;
        case Status::cannot_open_file:
            return tr("无法打开文件：%1").arg(path);
        case Status::working_files_failed:
            return tr("无法创建临时工作文件，未能解析：%1").arg(path);
        case Status::no_dump:
            return tr("OID 配置文件有误，解析引擎未输出结果：%1").arg(path);
        case Status::no_items:
            return tr("未找到可解析的 ASN.1 数据：%1").arg(path);
    }
    if (o.errors == 0 && o.warnings == 0) return tr("解析完成，没有错误或警告");
    return tr("解析完成：%1 个错误，%2 个警告").arg(o.errors).arg(o.warnings);
}
