#include "views/problems_view.h"

#include <QBrush>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "model/document.h"
#include "model/dump_text.h"
#include "model/selection.h"
#include "views/severity_colours.h"

// ---- ProblemsModel -----------------------------------------------------------

ProblemsModel::ProblemsModel(const varnel::Document &document, QObject *parent)
    : QAbstractTableModel(parent), document_(document) {
    connect(&document, &varnel::Document::aboutToReload, this, [this] { beginResetModel(); });
    connect(&document, &varnel::Document::reloaded, this, [this] { endResetModel(); });
}

const varnel::ProblemList &ProblemsModel::problems() const {
    return document_.problems();
}

varnel::DumpStore::NodeId ProblemsModel::nodeOf(int row) const {
    const varnel::ProblemList &problems = document_.problems();
    if (row < 0 || std::size_t(row) >= problems.size()) return varnel::DumpStore::kNoNode;
    return problems[std::size_t(row)].node;
}

int ProblemsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(std::min<std::size_t>(problems().size(), INT_MAX));
}

int ProblemsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex &index, int role) const {
    const varnel::ProblemList &problems = document_.problems();
    const varnel::DumpStore &store = document_.store();
    if (!index.isValid() || std::size_t(index.row()) >= problems.size()) return {};
    const std::size_t i = std::size_t(index.row());
    const bool error = problems[i].severity == varnel::Severity::error;
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case kSeverityColumn:
                    return error ? tr("错误") : tr("警告");
                case kTypeColumn:
                    return varnel::dump_text_to_qstring(problems.type_label(store, i));
                case kOffsetColumn:
                    return QString::number(problems.offset(store, i));
                case kMessageColumn:
                    return varnel::dump_text_to_qstring(problems.message(store, i));
                default:
                    return {};
            }
        case Qt::ForegroundRole:
            if (index.column() == kSeverityColumn)
                return QBrush(severityColour(problems[i].severity));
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
            return tr("级别");
        case kTypeColumn:
            return tr("类型");
        case kOffsetColumn:
            return tr("偏移");
        case kMessageColumn:
            return tr("消息");
        default:
            return {};
    }
}

// ---- CProblemsView ------------------------------------------------------------

CProblemsView::CProblemsView(const varnel::Document &document, varnel::Selection &selection,
                             QWidget *parent)
    : QWidget(parent),
      document_(document),
      selection_(selection),
      model_(new ProblemsModel(document, this)),
      title_(new QLabel(this)),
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

    connect(table_, &QTableView::clicked, this, &CProblemsView::onChosen);
    connect(table_, &QTableView::activated, this, &CProblemsView::onChosen);
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                // Keyboard moves; a click arrives as clicked as well, which is harmless.
                if (current.isValid() && table_->hasFocus()) onChosen(current);
            });
    // After the model's own reset (it was connected first).
    connect(&document, &varnel::Document::reloaded, this, &CProblemsView::updateTitle);
    updateTitle();
}

void CProblemsView::updateTitle() {
    const varnel::ProblemList &p = model_->problems();
    title_->setText(!document_.outcome().shown() ? tr("问题")
                    : p.empty()
                        ? tr("问题：无")
                        : tr("问题：%1 个错误，%2 个警告").arg(p.errors()).arg(p.warnings()));
}

void CProblemsView::onChosen(const QModelIndex &index) {
    if (!index.isValid()) return;
    selection_.set_item(model_->nodeOf(index.row()));
}

void CProblemsView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        updateTitle();
        emit model_->headerDataChanged(Qt::Horizontal, 0, ProblemsModel::kColumnCount - 1);
        if (model_->rowCount() > 0)
            emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, 0));
    }
    QWidget::changeEvent(event);
}
