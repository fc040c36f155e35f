#include "views/problems_view.h"

#include <QBrush>
#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <climits>

#include "model/document.h"
#include "model/dump_text.h"
#include "model/problem_explanations.h"
#include "model/selection.h"
#include "views/severity_colours.h"

// ---- ProblemsModel -----------------------------------------------------------

ProblemsModel::ProblemsModel(const varnel::Document &document, QObject *parent)
    : QAbstractTableModel(parent), document_(document) {
    shownViewerRows_ = viewerRows();  // checked before this model was made
    connect(&document, &varnel::Document::aboutToReload, this, [this] { beginResetModel(); });
    connect(&document, &varnel::Document::reloaded, this, [this] { endResetModel(); });
    connect(&document, &varnel::Document::derChecksFinished, this, [this] {
        const int first = int(std::min<std::size_t>(problems().size(), INT_MAX));
        const int count = int(std::min<std::size_t>(viewerRows(), std::size_t(INT_MAX - first)));
        if (count == 0) return;
        beginInsertRows({}, first, first + count - 1);
        shownViewerRows_ = std::size_t(count);
        endInsertRows();
    });
    connect(&document, &varnel::Document::aboutToReload, this, [this] { shownViewerRows_ = 0; });
    // New definitions: the viewer's findings are made again.
    connect(&document, &varnel::Document::namesChanged, this, [this] {
        if (shownViewerRows_ == 0) return;
        const int first = int(std::min<std::size_t>(problems().size(), INT_MAX));
        beginRemoveRows({}, first, first + int(shownViewerRows_) - 1);
        shownViewerRows_ = 0;
        endRemoveRows();
    });
}

std::size_t ProblemsModel::viewerRows() const {
    return document_.der_findings().size();
}

namespace {

QString viewerMessage(varnel::DerRule rule) {
    QString text;
    switch (rule) {
        case varnel::DerRule::indefinite_length:
            text = ProblemsModel::tr("DER 要求定长编码，此处为不定长度");
            break;
        case varnel::DerRule::constructed_string:
            text = ProblemsModel::tr("DER 要求字符串用基本编码，此处为构造编码");
            break;
        case varnel::DerRule::set_order:
            text = ProblemsModel::tr("SET 的成员未按标签顺序排列");
            break;
        case varnel::DerRule::default_encoded:
            text = ProblemsModel::tr("编码了等于默认值（DEFAULT）的成员");
            break;
        case varnel::DerRule::set_of_order:
            text = ProblemsModel::tr("SET OF 的元素未按编码顺序排列");
            break;
    }
    const std::string_view clause = varnel::der_rule_clause(rule);
    return ProblemsModel::tr("[查看器] %1（X.690 %2）")
        .arg(text, QString::fromLatin1(clause.data(), qsizetype(clause.size())));
}

// What the finding means, as the engine's rows explain theirs.
QString viewerExplanation(varnel::DerRule rule) {
    switch (rule) {
        case varnel::DerRule::indefinite_length:
            return ProblemsModel::tr(
                "该值须按 DER 编码（它被签名或散列），而 DER 只允许定长编码；"
                "通常是流式编码器在此写出了 BER。");
        case varnel::DerRule::constructed_string:
            return ProblemsModel::tr(
                "该值须按 DER 编码，而 DER 中的字符串须以基本形式整体写出；"
                "分段的构造编码通常来自流式编码器。");
        case varnel::DerRule::set_order:
            return ProblemsModel::tr(
                "DER 中 SET 的成员按标签排序（通用类、应用类、上下文类、私有类，"
                "再按编号）；编码器未排序。");
        case varnel::DerRule::default_encoded:
            return ProblemsModel::tr(
                "DER 省略等于默认值的成员；写出它会改变编码，其上的签名可能因此无法验证。");
        case varnel::DerRule::set_of_order:
            return ProblemsModel::tr(
                "DER 中 SET OF 的元素按编码从小到大排序；编码器未排序，"
                "重新编码后可能与签名不再相符。");
    }
    return {};
}

}  // namespace

const varnel::ProblemList &ProblemsModel::problems() const {
    return document_.problems();
}

varnel::DumpStore::NodeId ProblemsModel::nodeOf(int row) const {
    const varnel::ProblemList &problems = document_.problems();
    if (row < 0) return varnel::DumpStore::kNoNode;
    if (std::size_t(row) < problems.size()) return problems[std::size_t(row)].node;
    const std::size_t k = std::size_t(row) - problems.size();
    return k < shownViewerRows_ ? document_.der_findings()[k].node : varnel::DumpStore::kNoNode;
}

int ProblemsModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid()
               ? 0
               : int(std::min<std::size_t>(problems().size() + shownViewerRows_, INT_MAX));
}

int ProblemsModel::columnCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : kColumnCount;
}

QVariant ProblemsModel::data(const QModelIndex &index, int role) const {
    const varnel::ProblemList &problems = document_.problems();
    const varnel::DumpStore &store = document_.store();
    if (!index.isValid()) return {};
    if (std::size_t(index.row()) >= problems.size()) return viewerData(index, role);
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
        case Qt::ToolTipRole:  // what the message means, on every column of its row
            return varnel::problem_explanation(problems.message(store, i));
        case Qt::ForegroundRole:
            if (index.column() == kSeverityColumn)
                return QBrush(severityColour(problems[i].severity));
            return {};
        case kSortRole:
            switch (index.column()) {
                case kSeverityColumn:
                    return error ? 0 : 1;
                case kOffsetColumn:
                    return qulonglong(problems.offset(store, i));
                default:
                    return data(index, Qt::DisplayRole);
            }
        case Qt::TextAlignmentRole:
            if (index.column() == kOffsetColumn)
                return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
            return {};
        default:
            return {};
    }
}

QVariant ProblemsModel::viewerData(const QModelIndex &index, int role) const {
    const std::size_t k = std::size_t(index.row()) - problems().size();
    if (k >= shownViewerRows_) return {};
    const varnel::DerFinding &f = document_.der_findings()[k];
    const varnel::DumpStore &store = document_.store();
    const auto offset = static_cast<std::uint32_t>(store.record(f.node).offset);
    switch (role) {
        case Qt::DisplayRole:
            switch (index.column()) {
                case kSeverityColumn:
                    return tr("警告");
                case kTypeColumn:
                    return varnel::dump_text_to_qstring(store.label(f.node));
                case kOffsetColumn:
                    return QString::number(offset);
                case kMessageColumn:
                    return viewerMessage(f.rule);
                default:
                    return {};
            }
        case Qt::ForegroundRole:
            if (index.column() == kSeverityColumn)
                return QBrush(severityColour(varnel::Severity::warning));
            return {};
        case Qt::ToolTipRole:
            return viewerExplanation(f.rule);
        case kSortRole:
            if (index.column() == kSeverityColumn) return 1;
            if (index.column() == kOffsetColumn) return qulonglong(offset);
            return viewerData(index, Qt::DisplayRole);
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

// ---- ProblemsFilter -----------------------------------------------------------

void ProblemsFilter::setSeverities(Severities which) {
    which_ = which;
    invalidateFilter();
}

void ProblemsFilter::setText(const QString &text) {
    text_ = text.trimmed();
    invalidateFilter();
}

bool ProblemsFilter::filterAcceptsRow(int row, const QModelIndex &parent) const {
    const QAbstractItemModel *source = sourceModel();
    if (which_ != Severities::all) {
        const bool error = source->index(row, ProblemsModel::kSeverityColumn, parent)
                               .data(ProblemsModel::kSortRole) == 0;
        if (error != (which_ == Severities::errors)) return false;
    }
    if (text_.isEmpty()) return true;
    for (int column : {ProblemsModel::kTypeColumn, ProblemsModel::kMessageColumn}) {
        if (source->index(row, column, parent)
                .data()
                .toString()
                .contains(text_, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

// ---- CProblemsView ------------------------------------------------------------

CProblemsView::CProblemsView(const varnel::Document &document, varnel::Selection &selection,
                             QWidget *parent)
    : QWidget(parent),
      document_(document),
      selection_(selection),
      model_(new ProblemsModel(document, this)),
      title_(new QLabel(this)),
      table_(new QTableView(this)),
      filter_(new ProblemsFilter(this)),
      severityBox_(new QComboBox(this)),
      filterEdit_(new QLineEdit(this)) {
    setObjectName(QStringLiteral("problems_view"));
    table_->setObjectName(QStringLiteral("problems_table"));
    title_->setObjectName(QStringLiteral("problems_title"));
    title_->setContentsMargins(4, 2, 4, 2);
    filter_->setSourceModel(model_);
    filter_->setSortRole(ProblemsModel::kSortRole);
    table_->setModel(filter_);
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
    // Sorted by a header click; in the dump's order until then.
    header->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);

    severityBox_->setObjectName(QStringLiteral("problems_severity"));
    severityBox_->addItems({QString(), QString(), QString()});
    filterEdit_->setObjectName(QStringLiteral("problems_filter"));
    filterEdit_->setClearButtonEnabled(true);
    connect(severityBox_, &QComboBox::currentIndexChanged, this, [this](int index) {
        filter_->setSeverities(ProblemsFilter::Severities(index));
        updateTitle();
    });
    connect(filterEdit_, &QLineEdit::textChanged, this, [this](const QString &text) {
        filter_->setText(text);
        updateTitle();
    });
    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(0, 0, 2, 0);
    titleRow->addWidget(title_, 1);
    titleRow->addWidget(severityBox_);
    titleRow->addWidget(filterEdit_);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(titleRow);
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
    connect(model_, &QAbstractItemModel::rowsInserted, this, &CProblemsView::updateTitle);
    retranslateUi();
}

void CProblemsView::retranslateUi() {
    severityBox_->setItemText(int(ProblemsFilter::Severities::all), tr("全部"));
    severityBox_->setItemText(int(ProblemsFilter::Severities::errors), tr("错误"));
    severityBox_->setItemText(int(ProblemsFilter::Severities::warnings), tr("警告"));
    filterEdit_->setPlaceholderText(tr("筛选类型或消息"));
    // The level column fits its words in either language ("Warning").
    const QFontMetrics metrics = table_->fontMetrics();
    int level = 6 * metrics.horizontalAdvance(QLatin1Char('0'));
    for (const QString &word : {tr("级别"), tr("错误"), tr("警告")})
        level = std::max(level, metrics.horizontalAdvance(word) + 4 * metrics.averageCharWidth());
    table_->horizontalHeader()->resizeSection(ProblemsModel::kSeverityColumn, level);
    updateTitle();
}

bool CProblemsView::selectNextProblem(int step) {
    const int rows = filter_->rowCount();
    if (rows == 0) return false;
    const QModelIndex current = table_->currentIndex();
    int row = !current.isValid() ? (step > 0 ? 0 : rows - 1) : (current.row() + step + rows) % rows;
    const QModelIndex index = filter_->index(row, ProblemsModel::kMessageColumn);
    table_->setCurrentIndex(index);
    table_->scrollTo(index);
    onChosen(index);
    return true;
}

int CProblemsView::heightForRows(int rows) const {
    const int titleRow = std::max({title_->sizeHint().height(), severityBox_->sizeHint().height(),
                                   filterEdit_->sizeHint().height()});
    const int table = table_->horizontalHeader()->sizeHint().height() +
                      rows * table_->verticalHeader()->defaultSectionSize() +
                      2 * table_->frameWidth();
    return titleRow + table;
}

void CProblemsView::updateTitle() {
    const varnel::ProblemList &p = model_->problems();
    const std::size_t warnings = p.warnings() + std::size_t(model_->rowCount()) - p.size();
    QString text = !document_.outcome().shown() ? tr("问题")
                   : std::size_t(model_->rowCount()) == 0
                       ? tr("问题：无")
                       : tr("问题：%1 个错误，%2 个警告").arg(p.errors()).arg(warnings);
    if (filter_->rowCount() != model_->rowCount())
        text += tr("（显示 %1 个）").arg(filter_->rowCount());
    title_->setText(text);
}

void CProblemsView::onChosen(const QModelIndex &index) {
    if (!index.isValid()) return;
    const QModelIndex source = index.model() == filter_ ? filter_->mapToSource(index) : index;
    selection_.set_item(model_->nodeOf(source.row()));
}

void CProblemsView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        emit model_->headerDataChanged(Qt::Horizontal, 0, ProblemsModel::kColumnCount - 1);
        if (model_->rowCount() > 0)
            emit model_->dataChanged(model_->index(0, 0), model_->index(model_->rowCount() - 1, 0));
    }
    QWidget::changeEvent(event);
}
