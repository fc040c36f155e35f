#include "views/search_bar.h"

#include <QComboBox>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

#include "model/document.h"
#include "model/item_search.h"
#include "model/selection.h"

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
      close_(new QToolButton(this)) {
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
    layout->addWidget(previous_);
    layout->addWidget(next_);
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

void ItemSearchBar::find(bool forward) {
    if (edit_->text().trimmed().isEmpty()) {
        setStatus(QString());
        return;
    }
    const QString text = edit_->text();
    if (mode_->currentIndex() == kHexMode) {
        switch (findBytes(text, forward)) {
            case FindBytesResult::found:
                setStatus(QString());
                return;
            case FindBytesResult::notFound:
                setStatus(tr("未找到该字节序列"));
                return;
            case FindBytesResult::badQuery:
                setStatus(tr("请输入成对的十六进制数字，如 30 82 01 0A"));
                return;
        }
    }
    setStatus(findText(text, forward) ? QString() : tr("未找到“%1”").arg(text.trimmed()));
}

bool ItemSearchBar::findText(const QString &query, bool forward) {
    const QByteArray utf8 = query.toUtf8();
    const varnel::ItemSearch search(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    const varnel::DumpStore &store = document_.store();
    if (search.empty() || store.empty()) return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const auto hit = search.find(store, selection_.item(), forward, &document_.field_names());
    QGuiApplication::restoreOverrideCursor();
    if (hit == varnel::Selection::kNoItem) return false;
    selection_.set_item(hit);
    return true;
}

ItemSearchBar::FindBytesResult ItemSearchBar::findBytes(const QString &hexQuery, bool forward) {
    const QByteArray typed = hexQuery.toLatin1();
    const auto needle =
        varnel::parse_hex_query(std::string_view(typed.constData(), std::size_t(typed.size())));
    if (!needle) return FindBytesResult::badQuery;
    if (document_.bytes().empty()) return FindBytesResult::notFound;
    // From the caret itself until a hit was marked there, then past it.
    const std::uint64_t caret = selection_.caret();
    const auto mark = selection_.mark();
    const bool onHit = mark.length != 0 && mark.offset == caret;
    const std::uint64_t from = !onHit ? caret : forward ? caret + 1 : caret - 1;
    const auto at = varnel::find_bytes(document_.bytes(), *needle, from, forward);
    if (!at) return FindBytesResult::notFound;
    selection_.go_to_offset(*at, needle->size());
    return FindBytesResult::found;
}

void ItemSearchBar::setStatus(const QString &text) {
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

void ItemSearchBar::closeBar() {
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
                closeBar();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
