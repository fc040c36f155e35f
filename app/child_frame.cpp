#include "app/child_frame.h"

#include <QAction>
#include <QDeadlineTimer>
#include <QEvent>
#include <QEventLoop>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cerrno>
#include <set>
#include <string>

#include "app/window_state.h"
#include "model/hex_text.h"
#include "model/load_job.h"
#include "model/value_preview.h"
#include "views/decode_as_dialog.h"
#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/pane_fonts.h"
#include "views/problems_view.h"
#include "views/search_bar.h"
#include "views/tree_control.h"
#include "views/tree_model.h"
#include "views/tree_view.h"

namespace {

// How often a load's progress is shown; more often until its first rows are.
constexpr int kProgressEveryMs = 100;
constexpr int kFirstRowsEveryMs = 20;

}  // namespace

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
    createLoadPanel();
    setTabOrderOfPanes();
    connect(tree, &CAsn1TreeView::statusMessage, this, &CChildFrame::statusMessage);
    connect(hex, &CAsn1HexView::goToWanted, this, &CChildFrame::showGoToDialog);
    connect(tree, &CAsn1TreeView::decodeAsWanted, this, &CChildFrame::showDecodeAsDialog);
    problemsHeight_ = app::savedProblemsHeight();
    connect(inner_splitter, &QSplitter::splitterMoved, this, [this](int, int index) {
        if (index != 2) return;  // only the bar above the problems list
        problemsHeight_ = inner_splitter->sizes().value(2);
        app::saveProblemsHeight(problemsHeight_);
    });
    splitters_ready = 1;
    applyProportions(width(), height());
}

CChildFrame::~CChildFrame() {
    // The load stops; its result, should it come, finds no job to give it to.
    delete job_;
    job_ = nullptr;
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

void CChildFrame::showDecodeAsDialog(varnel::DumpStore::NodeId node) {
    if (node >= document_->store().size()) return;
    const varnel::schema::Schema &schema = *document_->definitions()->schema;
    QStringList types;
    for (const auto &[name, id] : schema.named_types()) types << QString::fromStdString(name);
    QString current;
    const varnel::schema::TypeId given = document_->field_names().decodedAs(node);
    if (given != varnel::schema::no_type) {
        for (const auto &[name, id] : schema.named_types())
            if (id == given) current = QString::fromStdString(name);
    }
    DecodeAsDialog dialog(types, current, this);
    if (dialog.exec() != QDialog::Accepted) return;
    decodeItemAs(node, dialog.chosenType());
}

QString CChildFrame::decodeItemAs(varnel::DumpStore::NodeId node, const QString &type) {
    const varnel::DumpStore &store = document_->store();
    if (node >= store.size()) return {};
    if (type.isEmpty()) {
        document_->decode_as(node, varnel::schema::no_type);
        emit statusMessage(tr("该项已恢复自动识别的名称"));
        return {};
    }
    const varnel::schema::TypeId id =
        document_->definitions()->schema->find_type(type.toStdString());
    const varnel::schema::Fit fit = document_->decode_as(node, id);
    QString report;
    if (id == varnel::schema::no_type) {
        report = tr("没有名为 %1 的类型。").arg(type);
    } else if (!fit.fits()) {
        report = tr("该项（%1）不符合类型 %2：它的标签不是该类型的，名称未作更改。")
                     .arg(QString::fromStdString(document_->field_names().labelFor(node)), type);
    } else if (fit.unmatched == 0) {
        emit statusMessage(tr("已按 %1 解码该项").arg(type));
        return {};
    } else {
        report = tr("该项只部分符合类型 %1：%n 项相符。", nullptr, int(fit.matched)).arg(type);
        const auto stop = varnel::DumpStore::NodeId(fit.first_unmatched);
        if (fit.has_unmatched && stop < store.size()) {
            report += QLatin1Char('\n') +
                      tr("在偏移 %1 处的“%2”不符，已选中该项。")
                          .arg(varnel::offset_text(store.record(stop)),
                               QString::fromStdString(document_->field_names().labelFor(stop)));
            selection_->set_item(stop);
        } else {
            report += QLatin1Char('\n') + tr("缺少必需的成分。");
        }
    }
    auto *box = new QMessageBox(QMessageBox::Warning, tr("解码为"), report, QMessageBox::Ok, this);
    box->setObjectName(QStringLiteral("decode_as_report"));
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
    return report;
}

void CChildFrame::applyProportions(int cx, int cy) {
    layoutLoadPanel();
    outer_splitter->setSizes({cx * 3 / 10, cx * 7 / 10});
    // The bars' widths come out of the lower panes, so the hex view keeps
    // its share exactly.
    const int hex = cy * 6 / 10;
    const int rest = std::max(0, cy - hex - 2 * inner_splitter->handleWidth());
    int problems = problemsHeight_ > 0 ? problemsHeight_ : rest - rest * 5 / 8;
    problems = std::max(problems, problemsView()->heightForRows(4));
    const int detailsAtLeast = 2 * infoView()->edit()->fontMetrics().lineSpacing();
    problems = std::max(0, std::min(problems, rest - detailsAtLeast));
    inner_splitter->setSizes({hex, rest - problems, problems});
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

void CChildFrame::createLoadPanel() {
    loadPanel_ = new QWidget(this);
    loadPanel_->setObjectName(QStringLiteral("load_panel"));
    loadPanel_->setAutoFillBackground(true);
    auto *layout = new QVBoxLayout(loadPanel_);
    layout->addStretch(1);
    loadLabel_ = new QLabel(loadPanel_);
    loadLabel_->setAlignment(Qt::AlignCenter);
    loadLabel_->setWordWrap(true);
    layout->addWidget(loadLabel_);
    loadBar_ = new QProgressBar(loadPanel_);
    loadBar_->setRange(0, 1000);
    loadBar_->setMinimumWidth(360);
    layout->addWidget(loadBar_, 0, Qt::AlignHCenter);
    cancelButton_ = new QPushButton(tr("取消"), loadPanel_);
    cancelButton_->setObjectName(QStringLiteral("cancel_load"));
    layout->addWidget(cancelButton_, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    connect(cancelButton_, &QPushButton::clicked, this, &CChildFrame::cancelLoad);
    cancelAction_ = new QAction(this);
    cancelAction_->setShortcut(QKeySequence(Qt::Key_Escape));
    cancelAction_->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    cancelAction_->setEnabled(false);
    connect(cancelAction_, &QAction::triggered, this, &CChildFrame::cancelLoad);
    addAction(cancelAction_);
    progressTimer_ = new QTimer(this);
    progressTimer_->setInterval(kProgressEveryMs);
    connect(progressTimer_, &QTimer::timeout, this, &CChildFrame::updateLoadProgress);
    loadPanel_->hide();
}

void CChildFrame::showLoadPanel(bool on) {
    cancelAction_->setEnabled(on);
    if (on) {
        // Looked at often until the first rows are there.
        progressTimer_->setInterval(previewWanted_ ? kFirstRowsEveryMs : kProgressEveryMs);
        updateLoadProgress();
        layoutLoadPanel();
        loadPanel_->show();
        loadPanel_->raise();
        cancelButton_->setFocus(Qt::OtherFocusReason);
        progressTimer_->start();
    } else {
        progressTimer_->stop();
        loadPanel_->hide();
        layoutLoadPanel();
    }
}

void CChildFrame::layoutLoadPanel() {
    const bool strip = job_ && document_->loading();
    auto *box = static_cast<QBoxLayout *>(loadPanel_->layout());
    box->setDirection(strip ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    loadLabel_->setWordWrap(!strip);
    loadLabel_->setAlignment(strip ? Qt::AlignLeft | Qt::AlignVCenter : Qt::AlignCenter);
    const int h = strip ? std::min(height(), box->sizeHint().height()) : 0;
    outer_splitter->setGeometry(0, 0, width(), height() - h);
    outer_splitter->setVisible(!job_ || strip);
    if (job_) loadPanel_->setGeometry(strip ? QRect(0, height() - h, width(), h) : rect());
}

void CChildFrame::updateLoadProgress() {
    if (!job_) return;
    const QString name = QFileInfo(job_->path()).fileName();
    if (job_->queued()) {
        loadLabel_->setText(tr("等待前面的文件加载完毕：%1").arg(name));
        loadBar_->setRange(0, 1000);
        loadBar_->setValue(0);
        return;
    }
    const double share = job_->progress();
    const double seconds = double(job_->elapsed_ms()) / 1000.0;
    // A busy bar while the share is not known yet.
    loadBar_->setRange(0, share < 0 ? 0 : 1000);
    if (share >= 0) loadBar_->setValue(int(share * 1000));
    if (share < 0)
        loadLabel_->setText(tr("正在加载：%1（已用时 %2 秒）").arg(name).arg(seconds, 0, 'f', 1));
    else
        loadLabel_->setText(tr("正在加载：%1（%2%，已用时 %3 秒）")
                                .arg(name)
                                .arg(share * 100, 0, 'f', 0)
                                .arg(seconds, 0, 'f', 1));
    updatePreview();
}

void CChildFrame::updatePreview() {
    // Renewing the rows costs a little each time: often at first, then
    // now and then until the preview holds all it takes.
    constexpr qint64 kRenewEveryMs = 500;
    if (!job_ || !previewWanted_ || job_->queued()) return;
    const std::size_t ready = job_->preview_items();
    const bool first = !document_->loading();
    if (ready == 0 || (!first && ready <= document_->store().size())) return;
    if (!first && previewClock_.elapsed() < kRenewEveryMs && !job_->preview_closed()) return;
    varnel::LoadResult shot = job_->take_preview();
    if (shot.dump.empty()) return;
    const QString path = job_->path();
    const bool encapsulation_on = job_->encapsulation_on();
    adoptKeepingRows([&] { document_->adopt_preview(path, encapsulation_on, std::move(shot)); });
    previewClock_.restart();
    if (first) {
        progressTimer_->setInterval(kProgressEveryMs);
        layoutLoadPanel();
        treeView()->tree()->setFocus(Qt::OtherFocusReason);
    }
}

void CChildFrame::adoptKeepingRows(const std::function<void()> &adopt) {
    const bool keep = document_->loading();
    CAsn1TreeView::RowsKept rows;
    varnel::Selection::NodeId selected = varnel::Selection::kNoItem;
    if (keep) {
        rows = treeView()->keepRows();
        selected = selection_->item();
    }
    adopt();
    if (!keep || !document_->outcome().shown()) return;
    treeView()->restoreRows(rows);
    if (selected < document_->store().size()) selection_->set_item(selected);
}

void CChildFrame::load_document(const QString &path, bool encapsulation_on) {
    delete job_;  // a load still under way is replaced
    job_ = nullptr;
    if (document_->loading()) document_->clear();  // its first items are stale now
    previewWanted_ = document_->path().isEmpty();
    job_ = varnel::LoadJob::start(path, encapsulation_on, this);
    connect(job_, &varnel::LoadJob::finished, this, &CChildFrame::onLoadFinished);
    showLoadPanel(true);
}

void CChildFrame::onLoadFinished() {
    varnel::LoadJob *job = job_;
    job_ = nullptr;
    adoptKeepingRows(
        [&] { document_->adopt(job->path(), job->encapsulation_on(), job->take_result()); });
    showLoadPanel(false);
    job->deleteLater();
    if (keptView_) {
        const KeptView kept = std::move(*keptView_);
        keptView_.reset();
        restoreView(kept);
    }
    emit loaded();
}

void CChildFrame::cancelLoad() {
    if (!job_) return;
    delete job_;
    job_ = nullptr;
    keptView_.reset();
    // The first items of a cancelled load go with it.
    if (document_->loading()) document_->clear();
    showLoadPanel(false);
    emit loadCancelled();
    if (document_->path().isEmpty()) {
        // Nothing was shown yet: the window goes with its load.
        if (auto *sub = qobject_cast<QMdiSubWindow *>(parentWidget()))
            sub->close();
        else
            close();
    }
}

bool CChildFrame::waitForLoad(int timeoutMs) {
    if (!job_) return true;
    bool ok = false;
    QEventLoop loop;
    connect(this, &CChildFrame::loaded, &loop, [&] {
        ok = true;
        loop.quit();
    });
    connect(this, &CChildFrame::loadCancelled, &loop, &QEventLoop::quit);
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    if (timeoutMs >= 0) QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    loop.exec();
    return ok;
}

namespace {

// What identifies an item across a reload: its level, offset and label.
std::string itemKey(const varnel::DumpStore &store, varnel::DumpStore::NodeId id) {
    const varnel::ItemRecord &r = store.record(id);
    return std::to_string(r.level) + ' ' + std::to_string(r.offset) + ' ' +
           std::string(store.label(id));
}

}  // namespace

CChildFrame::KeptView CChildFrame::keepView() const {
    KeptView kept;
    const DumpTreeModel *model = treeView()->model();
    const varnel::DumpStore &store = document_->store();
    for (varnel::DumpStore::NodeId id = 0; id < store.size(); ++id)
        if (model->isExpanded(id)) kept.expanded.insert(itemKey(store, id));
    const varnel::Selection::NodeId selected = selection_->item();
    if (selected < store.size()) kept.selected = itemKey(store, selected);
    return kept;
}

void CChildFrame::restoreView(const KeptView &kept) {
    const varnel::DumpStore &store = document_->store();
    if (!document_->outcome().shown()) return;
    DumpTreeModel *model = treeView()->model();
    model->collapseEverything();
    varnel::Selection::NodeId reselect = varnel::Selection::kNoItem;
    for (varnel::DumpStore::NodeId id = 0; id < store.size(); ++id) {
        const std::string key = itemKey(store, id);
        if (kept.expanded.count(key)) model->expand(id);
        if (reselect == varnel::Selection::kNoItem && key == kept.selected) reselect = id;
    }
    if (reselect != varnel::Selection::kNoItem) selection_->set_item(reselect);
}

void CChildFrame::reloadDocument(bool encapsulation_on) {
    KeptView kept = keepView();
    if (document_->untitled() || document_->path().isEmpty()) {
        // Untitled: the same bytes again, at once.
        document_->reload(encapsulation_on);
        restoreView(kept);
        return;
    }
    load_document(document_->path(), encapsulation_on);
    keptView_ = std::move(kept);
}

QString CChildFrame::statusText() const {
    const varnel::LoadOutcome &o = outcome();
    if (job_) return tr("正在加载：%1").arg(job_->path());
    const QString &path = document_->path();
    if (path.isEmpty()) return {};
    using Status = varnel::LoadResult::Status;
    switch (o.status) {
        case Status::ok:
            break;
        case Status::cannot_open_file:
            return o.system_error != 0
                       ? tr("无法打开文件 %1：%2").arg(path, qt_error_string(o.system_error))
                       : tr("无法打开文件：%1").arg(path);
        case Status::not_regular_file:
            return tr("无法打开 %1：不是普通文件（管道、设备或套接字）").arg(path);
        case Status::too_large:
            return tr("无法打开 %1：文件过大（%2 字节，上限为 %3 字节）")
                .arg(path)
                .arg(o.file_size)
                .arg(varnel::kMaxInputBytes);
        case Status::not_asn1:
            return tr("未识别出 ASN.1 数据：%1（%2）").arg(path, QString::fromStdString(o.hint));
        case Status::out_of_memory:
            return tr("内存不足，未能解析：%1").arg(path);
        case Status::working_files_failed:
            return tr("无法创建临时工作文件，未能解析：%1").arg(path);
        case Status::write_failed:
            return o.system_error == ENOSPC ? tr("写入解析结果时磁盘已满，未能解析：%1").arg(path)
                                            : tr("无法写入解析结果（%2），未能解析：%1")
                                                  .arg(path, qt_error_string(o.system_error));
        case Status::no_dump:
            return tr("OID 配置文件有误，解析引擎未输出结果：%1").arg(path);
        case Status::no_items:
            return tr("未找到可解析的 ASN.1 数据：%1").arg(path);
        case Status::cancelled:
            return tr("已取消载入：%1").arg(path);
    }
    const QString form = formText();
    if (o.partial)
        return tr("%1：只显示了部分内容（%2）：%3 个错误，%4 个警告")
            .arg(form, QString::fromStdString(o.stop_reason))
            .arg(o.errors)
            .arg(o.warnings);
    if (o.errors == 0 && o.warnings == 0) return tr("%1：解析完成，没有错误或警告").arg(form);
    return tr("%1：解析完成：%2 个错误，%3 个警告").arg(form).arg(o.errors).arg(o.warnings);
}

QString CChildFrame::formText() const {
    const varnel::LoadOutcome &o = outcome();
    switch (o.form) {
        case varnel::InputForm::der:
            return tr("DER");
        case varnel::InputForm::pem:
            return tr("PEM，%n 个块", nullptr, int(o.block_count));
        case varnel::InputForm::base64:
            return tr("base64");
        case varnel::InputForm::hex_text:
            return tr("十六进制文本");
        case varnel::InputForm::empty:
            return tr("空文件");
        case varnel::InputForm::nothing:
            break;
    }
    return QString();
}
