#include "views/search_bar.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

ItemSearchBar::ItemSearchBar(QWidget *parent)
    : QWidget(parent),
      edit_(new QLineEdit(this)),
      mode_(new QComboBox(this)),
      previous_(new QToolButton(this)),
      next_(new QToolButton(this)),
      status_(new QLabel(this)),
      close_(new QToolButton(this)) {
    setObjectName(QStringLiteral("search_bar"));
    edit_->setObjectName(QStringLiteral("search_edit"));
    edit_->setClearButtonEnabled(true);
    mode_->addItem(QStringLiteral("文本"));
    mode_->addItem(QStringLiteral("十六进制"));
    mode_->setToolTip(QStringLiteral("文本：在类型和值中查找；十六进制：在数据中查找字节序列"));
    previous_->setText(QStringLiteral("上一个"));
    previous_->setToolTip(QStringLiteral("查找上一个 (Shift+F3)"));
    next_->setText(QStringLiteral("下一个"));
    next_->setToolTip(QStringLiteral("查找下一个 (F3)"));
    close_->setText(QStringLiteral("×"));
    close_->setToolTip(QStringLiteral("关闭查找栏 (Esc)"));
    close_->setAutoRaise(true);
    auto set_placeholder = [this](int mode) {
        edit_->setPlaceholderText(mode == kHexMode ? QStringLiteral("字节，如 30 82 01 0A")
                                                   : QStringLiteral("类型、OID、数字或字符串"));
    };
    set_placeholder(kTextMode);

    auto *row = new QWidget(this);
    auto *layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    auto *label = new QLabel(QStringLiteral("查找："), this);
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
    connect(next_, &QToolButton::clicked, this, [this] { Find(true); });
    connect(previous_, &QToolButton::clicked, this, [this] { Find(false); });
    connect(close_, &QToolButton::clicked, this, &ItemSearchBar::Close);
    connect(mode_, &QComboBox::currentIndexChanged, this, [this, set_placeholder](int mode) {
        set_placeholder(mode);
        SetStatus(QString());
    });
    connect(edit_, &QLineEdit::textEdited, this, [this] { SetStatus(QString()); });
    hide();
}

void ItemSearchBar::Open() {
    show();
    edit_->setFocus(Qt::ShortcutFocusReason);
    edit_->selectAll();
}

void ItemSearchBar::Find(bool forward) {
    if (edit_->text().trimmed().isEmpty()) {
        SetStatus(QString());
        return;
    }
    emit findRequested(edit_->text(), mode_->currentIndex(), forward);
}

void ItemSearchBar::SetStatus(const QString &text) {
    status_->setText(text);
    status_->setVisible(!text.isEmpty());
}

void ItemSearchBar::Close() {
    SetStatus(QString());
    hide();
    emit closed();
}

bool ItemSearchBar::eventFilter(QObject *watched, QEvent *event) {
    if (watched == edit_ && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        switch (key->key()) {
            case Qt::Key_Return:
            case Qt::Key_Enter:
                Find(!(key->modifiers() & Qt::ShiftModifier));
                return true;
            case Qt::Key_Escape:
                Close();
                return true;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}
