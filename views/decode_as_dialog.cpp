#include "views/decode_as_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

namespace {

constexpr int kTypeRole = Qt::UserRole + 1;  // "Module.Name"

}  // namespace

DecodeAsDialog::DecodeAsDialog(const QStringList &types, const QString &current, QWidget *parent)
    : QDialog(parent),
      filter_(new QLineEdit(this)),
      list_(new QListView(this)),
      types_(new QStandardItemModel(this)),
      shown_(new QSortFilterProxyModel(this)) {
    setWindowTitle(tr("解码为"));
    setObjectName(QStringLiteral("decode_as_dialog"));
    // "Name (Module)", by name: the name is what the user knows.
    QStringList sorted = types;
    auto nameOf = [](const QString &full) {
        return full.mid(full.lastIndexOf(QLatin1Char('.')) + 1);
    };
    std::sort(sorted.begin(), sorted.end(), [&](const QString &a, const QString &b) {
        const int byName = QString::compare(nameOf(a), nameOf(b), Qt::CaseInsensitive);
        return byName != 0 ? byName < 0 : a < b;
    });
    for (const QString &full : sorted) {
        const int dot = int(full.lastIndexOf(QLatin1Char('.')));
        auto *item = new QStandardItem(
            dot < 0 ? full : QStringLiteral("%1 (%2)").arg(full.mid(dot + 1), full.left(dot)));
        item->setData(full, kTypeRole);
        item->setEditable(false);
        types_->appendRow(item);
    }
    shown_->setSourceModel(types_);
    shown_->setFilterCaseSensitivity(Qt::CaseInsensitive);
    list_->setModel(shown_);
    list_->setObjectName(QStringLiteral("type_list"));
    list_->setUniformItemSizes(true);
    filter_->setObjectName(QStringLiteral("type_filter"));
    filter_->setPlaceholderText(tr("输入类型名或模块名的一部分"));
    filter_->setClearButtonEnabled(true);
    // Arrow keys in the filter move in the list.
    filter_->installEventFilter(this);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ok_ = buttons->button(QDialogButtonBox::Ok);
    ok_->setText(tr("解码"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("取消"));
    QPushButton *usual = buttons->addButton(tr("恢复自动识别"), QDialogButtonBox::ResetRole);
    usual->setObjectName(QStringLiteral("usual_names"));
    usual->setEnabled(!current.isEmpty());
    usual->setToolTip(tr("不再指定类型，按自动识别的结果命名该项"));
    connect(usual, &QPushButton::clicked, this, [this] {
        chosen_.clear();
        QDialog::accept();
    });
    connect(buttons, &QDialogButtonBox::accepted, this, &DecodeAsDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto *layout = new QVBoxLayout(this);
    auto *prompt =
        new QLabel(tr("按哪种类型解码该项（%n 种类型）：", nullptr, int(types.size())), this);
    prompt->setBuddy(filter_);
    layout->addWidget(prompt);
    layout->addWidget(filter_);
    layout->addWidget(list_, 1);
    layout->addWidget(buttons);
    resize(480, 520);

    connect(filter_, &QLineEdit::textChanged, this, [this](const QString &text) {
        shown_->setFilterFixedString(text.trimmed());
        if (!list_->currentIndex().isValid() && shown_->rowCount() > 0)
            list_->setCurrentIndex(shown_->index(0, 0));
        updateButtons();
    });
    connect(list_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            &DecodeAsDialog::updateButtons);
    connect(list_, &QListView::doubleClicked, this, &DecodeAsDialog::accept);
    if (current.isEmpty() || !selectType(current)) list_->setCurrentIndex(shown_->index(0, 0));
    filter_->setFocus(Qt::OtherFocusReason);
    updateButtons();
}

bool DecodeAsDialog::selectType(const QString &type) {
    for (int row = 0; row < shown_->rowCount(); ++row) {
        const QModelIndex index = shown_->index(row, 0);
        if (index.data(kTypeRole).toString() != type) continue;
        list_->setCurrentIndex(index);
        list_->scrollTo(index);
        return true;
    }
    return false;
}

bool DecodeAsDialog::eventFilter(QObject *watched, QEvent *event) {
    if (watched == filter_ && event->type() == QEvent::KeyPress) {
        switch (static_cast<QKeyEvent *>(event)->key()) {
            case Qt::Key_Up:
            case Qt::Key_Down:
            case Qt::Key_PageUp:
            case Qt::Key_PageDown:
                QCoreApplication::sendEvent(list_, event);
                return true;
            default:
                break;
        }
    }
    return QDialog::eventFilter(watched, event);
}

QString DecodeAsDialog::selectedType() const {
    const QModelIndex index = list_->currentIndex();
    return index.isValid() ? index.data(kTypeRole).toString() : QString();
}

void DecodeAsDialog::updateButtons() {
    ok_->setEnabled(!selectedType().isEmpty());
}

void DecodeAsDialog::accept() {
    const QString type = selectedType();
    if (type.isEmpty()) return;
    chosen_ = type;
    QDialog::accept();
}
