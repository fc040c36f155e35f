#include "views/search_bar.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <optional>
#include <string>

#include "model/document.h"
#include "model/item_search.h"
#include "model/selection.h"

namespace {

// A slice of a search keeps the window thread this long at most (plus one
// step), and a step reads this many items or byte positions.
constexpr qint64 kSliceMs = 20;
constexpr std::size_t kItemsAStep = 2048;
constexpr std::size_t kBytesAStep = std::size_t(1) << 20;

}  // namespace

// The text search running, and what it started from (to start it again
// over new field names).
struct ItemSearchBar::TextRun {
    QString query;
    varnel::DumpStore::NodeId from;
    bool forward;
    std::optional<varnel::ItemSearch::Walk> walk;
};

struct ItemSearchBar::BytesRun {
    std::size_t length;  // of the needle: the mark the hit gets
    std::optional<varnel::ByteSearch> walk;
};

ItemSearchBar::ItemSearchBar(const varnel::Document &document, varnel::Selection &selection,
                             QWidget *parent)
    : QWidget(parent),
      document_(document),
      selection_(selection),
      edit_(new QLineEdit(this)),
      mode_(new QComboBox(this)),
      previous_(new QToolButton(this)),
      next_(new QToolButton(this)),
      status_(new QLabel(this)),
      close_(new QToolButton(this)),
      switcher_(new QStackedWidget(this)),
      progressRow_(new QWidget(this)),
      progress_(new QProgressBar(progressRow_)),
      stop_(new QToolButton(progressRow_)),
      slices_(new QTimer(this)) {
    setObjectName(QStringLiteral("search_bar"));
    edit_->setObjectName(QStringLiteral("search_edit"));
    edit_->setClearButtonEnabled(true);
    mode_->addItem(QString());
    mode_->addItem(QString());
    close_->setText(QStringLiteral("×"));
    close_->setAutoRaise(true);

    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto *label = new QLabel(this);
    label->setObjectName(QStringLiteral("search_label"));
    layout->addWidget(label);
    layout->addWidget(edit_, 1);
    layout->addWidget(mode_);
    // While a long search runs, its progress and a stop button stand where
    // next and previous are: the bar keeps its size, the tree its rows.
    auto *buttons = new QWidget(this);
    auto *buttonsLayout = new QHBoxLayout(buttons);
    buttonsLayout->setContentsMargins(0, 0, 0, 0);
    buttonsLayout->setSpacing(2);
    buttonsLayout->addWidget(previous_);
    buttonsLayout->addWidget(next_);
    progress_->setObjectName(QStringLiteral("search_progress"));
    progress_->setRange(0, 1000);
    stop_->setObjectName(QStringLiteral("search_stop"));
    auto *progressLayout = new QHBoxLayout(progressRow_);
    progressLayout->setContentsMargins(0, 0, 0, 0);
    progressLayout->setSpacing(2);
    progressLayout->addWidget(progress_, 1);
    progressLayout->addWidget(stop_);
    switcher_->addWidget(buttons);
    switcher_->addWidget(progressRow_);
    switcher_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(switcher_);
    layout->addWidget(close_);
    // The status line sits under the field so the bar stays narrow.
    status_->setObjectName(QStringLiteral("search_status"));
    status_->setContentsMargins(4, 0, 4, 2);
    status_->hide();

    auto *stack = new QVBoxLayout(this);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(0);
    stack->addWidget(row);
    stack->addWidget(status_);

    edit_->installEventFilter(this);
    connect(next_, &QToolButton::clicked, this, [this] { find(true); });
    connect(previous_, &QToolButton::clicked, this, [this] { find(false); });
    connect(close_, &QToolButton::clicked, this, &ItemSearchBar::closeBar);
    connect(stop_, &QToolButton::clicked, this, &ItemSearchBar::stopSearch);
    connect(slices_, &QTimer::timeout, this, [this] {
        if (!runSlice()) return;
        const Result result = finish();
        emit searchFinished(result);
    });
    // A search reads the document's state: it goes before the state does.
    connect(&document_, &varnel::Document::aboutToReload, this, [this] {
        if (!searching()) return;
        dropSearch();
        setStatus(QString());
    });
    connect(&document_, &QObject::destroyed, this, &ItemSearchBar::dropSearch);
    connect(&document_, &varnel::Document::namesChanged, this, &ItemSearchBar::restartText);
    connect(mode_, &QComboBox::currentIndexChanged, this, [this] {
        retranslateUi();
        setStatus(QString());
    });
    connect(edit_, &QLineEdit::textEdited, this, [this] { setStatus(QString()); });
    retranslateUi();
    hide();
}

void ItemSearchBar::retranslateUi() {
    mode_->setItemText(kTextMode, tr("文本"));
    mode_->setItemText(kHexMode, tr("十六进制"));
    mode_->setToolTip(tr("文本：在类型和值中查找；十六进制：在数据中查找字节序列"));
    previous_->setText(tr("上一个"));
    previous_->setToolTip(tr("查找上一个 (Shift+F3)"));
    next_->setText(tr("下一个"));
    next_->setToolTip(tr("查找下一个 (F3)"));
    close_->setToolTip(tr("关闭查找栏 (Esc)"));
    progress_->setFormat(tr("正在查找… %p%"));
    // Wide enough for its text at 100 %.
    QString widest = progress_->format();
    widest.replace(QLatin1String("%p"), QLatin1String("100"));
    progress_->setMinimumWidth(progress_->fontMetrics().horizontalAdvance(widest) +
                               progress_->fontMetrics().horizontalAdvance(QLatin1Char('M')));
    stop_->setText(tr("停止"));
    stop_->setToolTip(tr("停止查找 (Esc)"));
    edit_->setPlaceholderText(mode_->currentIndex() == kHexMode ? tr("字节，如 30 82 01 0A")
                                                                : tr("类型、OID、数字或字符串"));
    if (auto *label = findChild<QLabel *>(QStringLiteral("search_label")))
        label->setText(tr("查找："));
}

void ItemSearchBar::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QWidget::changeEvent(event);
}

void ItemSearchBar::open() {
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

ItemSearchBar::~ItemSearchBar() = default;

void ItemSearchBar::find(bool forward) {
    if (edit_->text().trimmed().isEmpty()) {
        dropSearch();
        setStatus(QString());
        return;
    }
    if (mode_->currentIndex() == kHexMode)
        findBytes(edit_->text(), forward);
    else
        findText(edit_->text(), forward);
}

ItemSearchBar::Result ItemSearchBar::findText(const QString &query, bool forward) {
    dropSearch();
    text_ = std::make_unique<TextRun>(TextRun{query, selection_.item(), forward, std::nullopt});
    walkText();
    return start();
}

ItemSearchBar::Result ItemSearchBar::findBytes(const QString &hexQuery, bool forward) {
    dropSearch();
    const QByteArray typed = hexQuery.toLatin1();
    const auto needle =
        varnel::parse_hex_query(std::string_view(typed.constData(), std::size_t(typed.size())));
    if (!needle) {
        setStatus(tr("请输入成对的十六进制数字，如 30 82 01 0A"));
        return Result::badQuery;
    }
    // From the caret itself until a hit was marked there, then past it.
    const std::uint64_t caret = selection_.caret();
    const auto mark = selection_.mark();
    const bool onHit = mark.length != 0 && mark.offset == caret;
    const std::uint64_t from = !onHit ? caret : forward ? caret + 1 : caret - 1;
    bytes_ = std::make_unique<BytesRun>(BytesRun{needle->size(), std::nullopt});
    bytes_->walk.emplace(document_.bytes(), *needle, from, forward);
    return start();
}

bool ItemSearchBar::searching() const {
    return text_ || bytes_;
}

ItemSearchBar::Result ItemSearchBar::start() {
    setStatus(QString());  // what the last search found is no longer the news
    started_.start();
    if (runSlice()) return finish();
    slices_->start(0);
    return Result::running;
}

bool ItemSearchBar::runSlice() {
    QElapsedTimer slice;
    slice.start();
    bool done = true;
    std::uint64_t read = 0, total = 0;
    // Steps of the walk until it is over or the slice's time is used up.
    const auto walkOn = [&](auto &walk, std::size_t perStep) {
        const std::size_t step = sliceLimit_ ? sliceLimit_ : perStep;
        do done = walk.step(step);
        while (!done && !sliceLimit_ && slice.elapsed() < kSliceMs);
        read = walk.read();
        total = walk.total();
    };
    if (text_ && text_->walk)
        walkOn(*text_->walk, kItemsAStep);
    else if (bytes_)
        walkOn(*bytes_->walk, kBytesAStep);
    else
        return true;
    if (!done && started_.elapsed() >= progressDelayMs_) {
        progress_->setValue(total ? int(read * 1000 / total) : 0);
        switcher_->setCurrentWidget(progressRow_);
    }
    return done;
}

ItemSearchBar::Result ItemSearchBar::finish() {
    // The run is dropped first: what the selection sets off may search again.
    const std::unique_ptr<TextRun> text = std::move(text_);
    const std::unique_ptr<BytesRun> bytes = std::move(bytes_);
    dropSearch();
    if (text) {
        const auto hit = text->walk ? text->walk->hit() : varnel::DumpStore::kNoNode;
        if (hit == varnel::DumpStore::kNoNode) {
            setStatus(tr("未找到“%1”").arg(text->query.trimmed()));
            return Result::notFound;
        }
        setStatus(QString());
        selection_.set_item(hit);
        return Result::found;
    }
    if (bytes) {
        const auto at = bytes->walk->hit();
        if (!at) {
            setStatus(tr("未找到该字节序列"));
            return Result::notFound;
        }
        setStatus(QString());
        selection_.go_to_offset(*at, bytes->length);
        return Result::found;
    }
    return Result::notFound;
}

void ItemSearchBar::dropSearch() {
    slices_->stop();
    text_.reset();
    bytes_.reset();
    switcher_->setCurrentIndex(0);
}

void ItemSearchBar::stopSearch() {
    if (!searching()) return;
    dropSearch();
    setStatus(tr("已停止查找"));
}

void ItemSearchBar::restartText() {
    // The field names the walk binds may be a new object now: the same
    // search again from its start, over the new names.
    if (!text_ || !text_->walk) return;
    walkText();
}

void ItemSearchBar::walkText() {
    const QByteArray utf8 = text_->query.toUtf8();
    const varnel::ItemSearch search(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    text_->walk.reset();
    if (!search.empty() && !document_.store().empty())
        text_->walk.emplace(search, document_.store(), text_->from, text_->forward,
                            &document_.field_names());
}

void ItemSearchBar::setStatus(const QString &text) {
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

void ItemSearchBar::closeBar() {
    dropSearch();
    setStatus(QString());
    hide();
    emit closed();
}

bool ItemSearchBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                find(!(key->modifiers() & Qt::ShiftModifier));
                return true;
            case Qt::Key_Escape:
                // The first Esc stops a running search, the next one closes.
                if (searching())
                    stopSearch();
                else
                    closeBar();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
