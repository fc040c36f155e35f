#include "views/problems_view.h"

#include <QBrush>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "views/model/dump_text.h"
#include "views/tree_view.h"

// ---- ProblemsModel -----------------------------------------------------------

ProblemsModel::ProblemsModel(QObject *parent) : QAbstractTableModel(parent) {}

void ProblemsModel::SetStore(const varnel::DumpStore *store) {
    beginResetModel();
    store_ = store;
    problems_ = store_ ? varnel::ProblemList(*store_) : varnel::ProblemList();
    endResetModel();
}

varnel::DumpStore::NodeId ProblemsModel::NodeOf(int row) const {
    if (!store_ || row < 0 || std::size_t(row) >= problems_.size())
        return varnel::DumpStore::kNoNode;
    return problems_[std::size_t(row)].node;
}

int ProblemsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(std::min<std::size_t>(problems_.size(), INT_MAX));
}

int ProblemsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex &index, int role) const {
    if (!store_ || !index.isValid() || std::size_t(index.row()) >= problems_.size()) return {};
    const std::size_t i = std::size_t(index.row());
    const bool error = problems_[i].severity == varnel::Severity::error;
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case kSeverityColumn:
                    return error ? QStringLiteral("错误") : QStringLiteral("警告");
                case kTypeColumn:
                    return varnel::dump_text_to_qstring(problems_.type_label(*store_, i));
                case kOffsetColumn:
                    return QString::number(problems_.offset(*store_, i));
                case kMessageColumn:
                    return varnel::dump_text_to_qstring(problems_.message(*store_, i));
                default:
                    return {};
            }
        case Qt::ForegroundRole:
            if (index.column() == kSeverityColumn)
                return QBrush(error ? QColor(190, 0, 0) : QColor(160, 90, 0));
            return {};
        case Qt::TextAlignmentRole:
            if (index.column() == kOffsetColumn)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant ProblemsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole) return {};
    switch (section) {
        case kSeverityColumn:
            return QStringLiteral("级别");
        case kTypeColumn:
            return QStringLiteral("类型");
        case kOffsetColumn:
            return QStringLiteral("偏移");
        case kMessageColumn:
            return QStringLiteral("消息");
        default:
            return {};
    }
}

// ---- CProblemsView ------------------------------------------------------------

CProblemsView::CProblemsView(QWidget *parent)
    : QWidget(parent),
      model_(new ProblemsModel(this)),
      title_(new QLabel(QStringLiteral("问题"), this)),
      table_(new QTableView(this)) {
    setObjectName(QStringLiteral("problems_view"));
    table_->setObjectName(QStringLiteral("problems_table"));
    title_->setObjectName(QStringLiteral("problems_title"));
    title_->setContentsMargins(4, 2, 4, 2);
    table_->setModel(model_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setWordWrap(false);
    table_->setShowGrid(false);
    table_->setAlternatingRowColors(true);
    table_->setAcceptDrops(false);
    table_->verticalHeader()->hide();
    // Fixed row heights: the view never measures rows, however many there are.
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    table_->verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);
    QHeaderView *header = table_->horizontalHeader();
    header->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header->setHighlightSections(false);
    const int chars = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    header->resizeSection(ProblemsModel::kSeverityColumn, 6 * chars);
    header->resizeSection(ProblemsModel::kTypeColumn, 20 * chars);
    header->resizeSection(ProblemsModel::kOffsetColumn, 10 * chars);
    header->setStretchLastSection(true);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(title_);
    layout->addWidget(table_);

    connect(table_, &QTableView::clicked, this, &CProblemsView::OnChosen);
    connect(table_, &QTableView::activated, this, &CProblemsView::OnChosen);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Keyboard moves; a click arrives as clicked as well, which is harmless.
                if (current.isValid() && table_->hasFocus()) OnChosen(current);
            });
}

void CProblemsView::SetTree(CAsn1TreeView *tree) {
    tree_ = tree;
    model_->SetStore(tree ? &tree->store() : nullptr);
    const varnel::ProblemList &p = model_->problems();
    title_->setText(
        p.empty() ? QStringLiteral("问题：无")
                  : QStringLiteral("问题：%1 个错误，%2 个警告").arg(p.errors()).arg(p.warnings()));
}

void CProblemsView::OnChosen(const QModelIndex &index) {
    if (!tree_ || !index.isValid()) return;
    tree_->SelectAndShow(model_->NodeOf(index.row()));
}
