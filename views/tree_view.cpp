#include "views/tree_view.h"

#include <QApplication>
#include <QBrush>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFile>
#include <QFileDialog>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "views/hex_view.h"
#include "views/hex_widget.h"
#include "views/info_view.h"
#include "views/model/detail_text.h"
#include "views/model/dump_text.h"
#include "views/model/item_export.h"
#include "views/model/item_search.h"
#include "views/model/value_preview.h"
#include "views/search_bar.h"

namespace {

// A round badge with a glyph, for nodes whose lines carry diagnostics.
QIcon DiagnosticIcon(const QColor &fill, QChar glyph) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString(glyph));
    p.end();
    return QIcon(pixmap);
}

const QIcon &ErrorIcon() {
    static const QIcon icon = DiagnosticIcon(QColor(200, 30, 30), QLatin1Char('!'));
    return icon;
}

const QIcon &WarningIcon() {
    static const QIcon icon = DiagnosticIcon(QColor(220, 140, 0), QLatin1Char('?'));
    return icon;
}

}  // namespace

// ---- DumpTreeModel ---------------------------------------------------------

DumpTreeModel::DumpTreeModel(QObject *parent) : QAbstractListModel(parent) {}

void DumpTreeModel::SetStore(const varnel::DumpStore *store) {
    beginResetModel();
    store_ = store;
    rows_ = {};
    expanded_ = {};
    rows_in_id_order_ = true;
    if (store_) {
        expanded_.assign(store_->size(), false);
        // Display order is depth-first; it is id order unless the levels of
        // the dump jumped about (then rows are found by a plain scan).
        NodeId expected = 0;
        std::vector<std::pair<NodeId, std::size_t>> stack;
        for (std::size_t t = 0; t < store_->top_level_count() && rows_in_id_order_; ++t) {
            stack.assign(1, {store_->top_level(t), 0});
            if (stack.back().first != expected++) rows_in_id_order_ = false;
            while (!stack.empty() && rows_in_id_order_) {
                auto &[node, k] = stack.back();
                if (k < store_->child_count(node)) {
                    const NodeId c = store_->child(node, k++);
                    if (c != expected++) rows_in_id_order_ = false;
                    stack.push_back({c, 0});
                } else {
                    stack.pop_back();
                }
            }
        }
        rows_.reserve(store_->top_level_count());
        for (std::size_t t = 0; t < store_->top_level_count(); ++t)
            rows_.push_back(store_->top_level(t));
    }
    endResetModel();
}

int DumpTreeModel::RowOf(NodeId id) const {
    if (rows_in_id_order_) {
        const auto it = std::lower_bound(rows_.begin(), rows_.end(), id);
        return it != rows_.end() && *it == id ? int(it - rows_.begin()) : -1;
    }
    const auto it = std::find(rows_.begin(), rows_.end(), id);
    return it != rows_.end() ? int(it - rows_.begin()) : -1;
}

QModelIndex DumpTreeModel::IndexOf(NodeId id) const {
    if (!store_ || id >= store_->size()) return {};
    const int row = RowOf(id);
    return row < 0 ? QModelIndex() : index(row, 0);
}

DumpTreeModel::NodeId DumpTreeModel::NodeOf(const QModelIndex &index) const {
    if (!store_ || !index.isValid() || index.model() != this || index.row() >= int(rows_.size()))
        return kNoNode;
    return rows_[std::size_t(index.row())];
}

bool DumpTreeModel::HasChildren(NodeId id) const {
    return store_ && id < store_->size() && store_->first_child(id) != kNoNode;
}

bool DumpTreeModel::IsExpanded(NodeId id) const {
    return store_ && id < store_->size() && expanded_[id];
}

int DumpTreeModel::Depth(NodeId id) const {
    int depth = 0;
    if (!store_ || id >= store_->size()) return 0;
    for (NodeId a = store_->parent(id); a != kNoNode; a = store_->parent(a)) ++depth;
    return depth;
}

std::size_t DumpTreeModel::CountVisible(NodeId id) const {
    std::size_t count = 0;
    std::vector<std::pair<NodeId, std::size_t>> stack{{id, 0}};
    while (!stack.empty()) {
        auto &[node, k] = stack.back();
        if (k < store_->child_count(node)) {
            const NodeId c = store_->child(node, k++);
            ++count;
            if (expanded_[c]) stack.push_back({c, 0});
        } else {
            stack.pop_back();
        }
    }
    return count;
}

void DumpTreeModel::WriteVisible(NodeId id, NodeId *out) const {
    std::vector<std::pair<NodeId, std::size_t>> stack{{id, 0}};
    while (!stack.empty()) {
        auto &[node, k] = stack.back();
        if (k < store_->child_count(node)) {
            const NodeId c = store_->child(node, k++);
            *out++ = c;
            if (expanded_[c]) stack.push_back({c, 0});
        } else {
            stack.pop_back();
        }
    }
}

void DumpTreeModel::InsertVisible(int row, NodeId id) {
    const std::size_t count = CountVisible(id);
    if (count == 0) return;
    beginInsertRows({}, row + 1, row + int(count));
    // Made in place: no second list of millions of rows at any time.
    rows_.insert(rows_.begin() + row + 1, count, kNoNode);
    WriteVisible(id, rows_.data() + row + 1);
    endInsertRows();
}

void DumpTreeModel::Expand(NodeId id) {
    if (!HasChildren(id) || expanded_[id]) return;
    expanded_[id] = true;
    const int row = RowOf(id);
    if (row >= 0) InsertVisible(row, id);
}

void DumpTreeModel::RemoveVisible(int row, NodeId id) {
    const std::size_t below = CountVisible(id);
    if (below == 0) return;
    beginRemoveRows({}, row + 1, row + int(below));
    rows_.erase(rows_.begin() + row + 1, rows_.begin() + row + 1 + std::ptrdiff_t(below));
    endRemoveRows();
}

void DumpTreeModel::Collapse(NodeId id) {
    if (!IsExpanded(id)) return;
    const int row = RowOf(id);
    if (row >= 0) RemoveVisible(row, id);
    expanded_[id] = false;
}

void DumpTreeModel::ExpandSubtree(NodeId id) {
    SetSubtreeExpanded(id, true);
}

void DumpTreeModel::CollapseSubtree(NodeId id) {
    SetSubtreeExpanded(id, false);
}

void DumpTreeModel::SetSubtreeExpanded(NodeId id, bool expand) {
    if (!HasChildren(id)) return;
    const int row = RowOf(id);
    if (row >= 0 && expanded_[id]) RemoveVisible(row, id);
    std::vector<NodeId> pending{id};
    while (!pending.empty()) {
        const NodeId node = pending.back();
        pending.pop_back();
        expanded_[node] = expand;
        for (std::size_t k = 0, n = store_->child_count(node); k < n; ++k) {
            const NodeId c = store_->child(node, k);
            // Expanding visits every item with children; collapsing only the
            // expanded ones, as a collapsed item has none expanded below it.
            if (expand ? store_->first_child(c) != kNoNode : bool(expanded_[c]))
                pending.push_back(c);
        }
    }
    if (expand && row >= 0) InsertVisible(row, id);
}

void DumpTreeModel::ExpandEverything() {
    if (!store_) return;
    beginResetModel();
    rows_.clear();
    rows_.shrink_to_fit();
    rows_.reserve(store_->size());
    for (NodeId id = 0; id < store_->size(); ++id) expanded_[id] = HasChildren(id);
    if (rows_in_id_order_) {
        for (NodeId id = 0; id < store_->size(); ++id) rows_.push_back(id);
    } else {
        for (std::size_t t = 0; t < store_->top_level_count(); ++t) {
            const NodeId top = store_->top_level(t);
            rows_.push_back(top);
            const std::size_t at = rows_.size();
            rows_.resize(at + CountVisible(top));
            WriteVisible(top, rows_.data() + at);
        }
    }
    endResetModel();
}

void DumpTreeModel::CollapseEverything() {
    if (!store_) return;
    beginResetModel();
    expanded_.assign(store_->size(), false);
    rows_.clear();
    rows_.shrink_to_fit();
    for (std::size_t t = 0; t < store_->top_level_count(); ++t)
        rows_.push_back(store_->top_level(t));
    endResetModel();
}

void DumpTreeModel::Reveal(NodeId id) {
    if (!store_ || id >= store_->size()) return;
    std::vector<NodeId> ancestors;
    for (NodeId a = store_->parent(id); a != kNoNode; a = store_->parent(a)) ancestors.push_back(a);
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) Expand(*it);
}

int DumpTreeModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rows_.size());
}

QVariant DumpTreeModel::data(const QModelIndex &index, int role) const {
    const NodeId id = NodeOf(index);
    if (id == kNoNode) return {};
    switch (role) {
        case Qt::DisplayRole:
            return varnel::dump_text_to_qstring(store_->label(id));
        case Qt::DecorationRole:
            if (store_->has_error(id)) return ErrorIcon();
            if (store_->has_warning(id)) return WarningIcon();
            return {};
        case Qt::ForegroundRole:
            if (store_->has_error(id)) return QBrush(QColor(190, 0, 0));
            if (store_->has_warning(id)) return QBrush(QColor(160, 90, 0));
            return {};
        case DepthRole:
            return Depth(id);
        case HasChildrenRole:
            return HasChildren(id);
        case ExpandedRole:
            return bool(expanded_[id]);
        case ValueRole:
            return varnel::value_preview(*store_, id);
        case OffsetRole:
            return varnel::offset_text(store_->record(id));
        case HeaderLengthRole:
            return store_->record(id).header_length;
        case ContentLengthRole:
            return store_->record(id).content_length;
        default:
            return {};
    }
}

Qt::ItemFlags DumpTreeModel::flags(const QModelIndex &index) const {
    if (NodeOf(index) == kNoNode) return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}

// ---- DumpTreeDelegate ------------------------------------------------------

QRect DumpTreeDelegate::ButtonRect(const QRect &row, int depth) {
    return QRect(row.left() + depth * kIndent, row.top(), kIndent, row.height());
}

QString DumpTreeDelegate::ColumnText(const QModelIndex &index, int column) {
    switch (column) {
        case kValueColumn:
            return index.data(DumpTreeModel::ValueRole).toString();
        case kOffsetColumn:
            return index.data(DumpTreeModel::OffsetRole).toString();
        case kHeaderLengthColumn:
            return QString::number(index.data(DumpTreeModel::HeaderLengthRole).toInt());
        case kContentLengthColumn:
            return QString::number(index.data(DumpTreeModel::ContentLengthRole).toInt());
        default:
            return {};
    }
}

void DumpTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    const int depth = index.data(DumpTreeModel::DepthRole).toInt();
    const int label_left = option.rect.left() + (depth + 1) * kIndent;
    QStyleOptionViewItem item = option;
    item.rect.setLeft(label_left);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    if (header_) {
        // The row's background (selection included) runs under every column;
        // the label stays within its own.
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        panel.rect.setLeft(label_left);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, option.widget);
        item.rect.setRight(option.rect.left() + header_->sectionPosition(kLabelColumn) +
                           header_->sectionSize(kLabelColumn) - 1);
    }
    if (item.rect.width() > 0) QStyledItemDelegate::paint(painter, item, index);
    if (index.data(DumpTreeModel::HasChildrenRole).toBool()) {
        QStyleOption button;
        button.initFrom(option.widget);
        button.rect = ButtonRect(option.rect, depth);
        button.state = QStyle::State_Children | QStyle::State_Enabled;
        if (index.data(DumpTreeModel::ExpandedRole).toBool()) button.state |= QStyle::State_Open;
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &button, painter, option.widget);
    }
    if (!header_) return;

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 2;
    painter->save();
    painter->setFont(option.font);
    for (int column = kValueColumn; column < kTreeColumnCount; ++column) {
        if (header_->isSectionHidden(column)) continue;
        const QRect cell(option.rect.left() + header_->sectionPosition(column), option.rect.top(),
                         header_->sectionSize(column), option.rect.height());
        const QRect text_rect = cell.adjusted(margin, 0, -margin, 0);
        if (text_rect.width() <= 0) continue;
        QColor colour =
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        if (!selected && column != kValueColumn) colour.setAlpha(170);  // numbers a shade lighter
        painter->setPen(colour);
        const Qt::Alignment align =
            Qt::AlignVCenter | (column == kValueColumn ? Qt::AlignLeft : Qt::AlignRight);
        painter->drawText(text_rect, align | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(ColumnText(index, column), Qt::ElideRight,
                                                        text_rect.width()));
    }
    painter->restore();
}

QSize DumpTreeDelegate::sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
    // All rows share one size: as wide as the header's columns, or, without
    // them, wide enough for deep rows with long labels.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int chars = option.fontMetrics.horizontalAdvance(QLatin1Char('M'));
    size.setWidth(header_ ? header_->length()
                          : std::max(size.width(), 0) + 12 * kIndent + 40 * chars);
    size.setHeight(std::max(size.height(), kIndent + 2));
    return size;
}

// ---- DumpTreeControl -------------------------------------------------------

DumpTreeControl::DumpTreeControl(QWidget *parent) : QListView(parent) {
    setUniformItemSizes(true);  // one measured row stands for all
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(false);
    setItemDelegate(new DumpTreeDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
}

DumpTreeModel *DumpTreeControl::tree_model() const {
    return static_cast<DumpTreeModel *>(model());
}

void DumpTreeControl::SetHeader(QHeaderView *header) {
    header_ = header;
    header_->setParent(this);
    static_cast<DumpTreeDelegate *>(itemDelegate())->SetHeader(header);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, header_, &QHeaderView::setOffset);
    // Columns are painted where the header has them at once; the rows'
    // width (the horizontal scroll range) needs a layout of every row, so
    // while a column is dragged wider it waits for a pause.
    relayout_timer_.setSingleShot(true);
    relayout_timer_.setInterval(250);
    connect(&relayout_timer_, &QTimer::timeout, this, &DumpTreeControl::RelayoutLater);
    auto columns_changed = [this] {
        relayout_timer_.start();
        viewport()->update();
    };
    connect(header_, &QHeaderView::sectionResized, this, columns_changed);
    connect(header_, &QHeaderView::sectionCountChanged, this, columns_changed);
    updateGeometries();
}

void DumpTreeControl::updateGeometries() {
    if (header_ && !header_->isHidden()) {
        const int height = std::max(header_->minimumHeight(), header_->sizeHint().height());
        setViewportMargins(0, height, 0, 0);
        const QRect vg = viewport()->geometry();
        header_->setGeometry(vg.left(), vg.top() - height, vg.width(), height);
        header_->setOffset(horizontalScrollBar()->value());
    }
    QListView::updateGeometries();
}

bool DumpTreeControl::isExpanded(const QModelIndex &index) const {
    return tree_model()->IsExpanded(tree_model()->NodeOf(index));
}

void DumpTreeControl::Toggle(const QModelIndex &index) {
    DumpTreeModel *m = tree_model();
    const auto node = m->NodeOf(index);
    if (m->IsExpanded(node))
        m->Collapse(node);
    else
        m->Expand(node);
}

void DumpTreeControl::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && event->button() == Qt::LeftButton &&
        index.data(DumpTreeModel::HasChildrenRole).toBool() &&
        DumpTreeDelegate::ButtonRect(visualRect(index),
                                     index.data(DumpTreeModel::DepthRole).toInt())
            .contains(pos)) {
        Toggle(index);
        emit nodeClicked(index);
        return;
    }
    in_mouse_press_ = true;
    QListView::mousePressEvent(event);
    in_mouse_press_ = false;
    if (index.isValid() && event->button() == Qt::LeftButton) emit nodeClicked(index);
}

void DumpTreeControl::mouseDoubleClickEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        Toggle(index);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void DumpTreeControl::keyPressEvent(QKeyEvent *event) {
    DumpTreeModel *m = tree_model();
    const QModelIndex current = currentIndex();
    const auto node = m->NodeOf(current);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (!(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) &&
        (event->key() == Qt::Key_Asterisk || event->key() == Qt::Key_Slash) &&
        (ctrl || (node != DumpTreeModel::kNoNode && event->key() == Qt::Key_Slash))) {
        const bool expand = event->key() == Qt::Key_Asterisk;
        emit commandRequested(
            ctrl ? (expand ? Command::expand_everything : Command::collapse_everything)
                 : Command::collapse_subtree,
            current);
        return;
    }
    if (node == DumpTreeModel::kNoNode ||
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QListView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Right:
            if (!m->HasChildren(node)) break;
            if (!m->IsExpanded(node))
                m->Expand(node);
            else
                setCurrentIndex(m->index(current.row() + 1, 0));
            return;
        case Qt::Key_Left:
            if (m->IsExpanded(node)) {
                m->Collapse(node);
            } else if (const auto parent = m->store()->parent(node);
                       parent != DumpTreeModel::kNoNode) {
                setCurrentIndex(m->IndexOf(parent));
            }
            return;
        case Qt::Key_Plus:
            m->Expand(node);
            return;
        case Qt::Key_Minus:
            m->Collapse(node);
            return;
        case Qt::Key_Asterisk:
            m->ExpandSubtree(node);
            return;
        default:
            break;
    }
    QListView::keyPressEvent(event);
}

void DumpTreeControl::contextMenuEvent(QContextMenuEvent *event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        QModelIndex index = indexAt(event->pos());
        emit contextMenuWanted(index.isValid() ? index : currentIndex(), event->pos());
        return;
    }
    const QModelIndex current = currentIndex();
    const QRect row = visualRect(current);
    QPoint pos = viewport()->rect().center();
    if (row.isValid() && viewport()->rect().intersects(row))
        pos = QPoint(std::max(row.left(), 0) + DumpTreeDelegate::kIndent * 2, row.center().y());
    emit contextMenuWanted(current, pos);
}

// ---- CAsn1TreeView ---------------------------------------------------------

namespace {

const char *const kColumnSettingKeys[kTreeColumnCount] = {
    nullptr, "TreeColumns/value", "TreeColumns/offset", "TreeColumns/header_length",
    "TreeColumns/content_length"};

bool ColumnShownByDefault(int column) {
    return column == kValueColumn;
}

}  // namespace

CAsn1TreeView::CAsn1TreeView(QWidget *parent)
    : QWidget(parent),
      model_(new DumpTreeModel(this)),
      tree_(new DumpTreeControl(this)),
      header_(new QHeaderView(Qt::Horizontal)),
      search_bar_(new ItemSearchBar(this)) {
    tree_->setObjectName(QStringLiteral("tree_control"));
    tree_->setModel(model_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(search_bar_);
    layout->addWidget(tree_);

    header_->setObjectName(QStringLiteral("tree_header"));
    auto *titles = new QStandardItemModel(0, kTreeColumnCount, header_);
    titles->setHorizontalHeaderLabels({QStringLiteral("结构"), QStringLiteral("值"),
                                       QStringLiteral("偏移"), QStringLiteral("头长度"),
                                       QStringLiteral("数据长度")});
    header_->setModel(titles);
    header_->setSectionsMovable(false);
    header_->setSectionsClickable(false);
    header_->setStretchLastSection(false);
    header_->setHighlightSections(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    header_->setToolTip(QStringLiteral("右击表头可显示或隐藏列"));
    const int chars = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    header_->resizeSection(kLabelColumn, 12 * DumpTreeDelegate::kIndent + 20 * chars);
    header_->resizeSection(kValueColumn, 36 * chars);
    header_->resizeSection(kOffsetColumn, 10 * chars);
    header_->resizeSection(kHeaderLengthColumn, 7 * chars);
    header_->resizeSection(kContentLengthColumn, 10 * chars);
    const QSettings settings;
    for (int column = kValueColumn; column < kTreeColumnCount; ++column) {
        const bool shown =
            settings.value(QLatin1String(kColumnSettingKeys[column]), ColumnShownByDefault(column))
                .toBool();
        header_->setSectionHidden(column, !shown);
    }
    tree_->SetHeader(header_);
    connect(header_, &QHeaderView::customContextMenuRequested, this,
            &CAsn1TreeView::ShowHeaderMenu);

    connect(tree_, &DumpTreeControl::contextMenuWanted, this, &CAsn1TreeView::ShowContextMenu);
    connect(tree_, &DumpTreeControl::commandRequested, this,
            [this](DumpTreeControl::Command command, const QModelIndex &index) {
                switch (command) {
                    case DumpTreeControl::Command::collapse_subtree:
                        CollapseAll(model_->NodeOf(index));
                        break;
                    case DumpTreeControl::Command::expand_everything:
                        ExpandEverything();
                        break;
                    case DumpTreeControl::Command::collapse_everything:
                        CollapseEverything();
                        break;
                }
            });
    connect(search_bar_, &ItemSearchBar::findRequested, this, &CAsn1TreeView::OnFindRequested);
    connect(search_bar_, &ItemSearchBar::closed, this,
            [this] { tree_->setFocus(Qt::OtherFocusReason); });

    connect(tree_, &DumpTreeControl::nodeClicked, this,
            [this](const QModelIndex &index) { ShowItem(model_->NodeOf(index), true); });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { OnCurrentChanged(current); });
}

CAsn1TreeView::~CAsn1TreeView() {
    // The hex view may still point at one of our records.
    if (hex_view_) hex_view_->SetSelectedItem(nullptr);
}

void CAsn1TreeView::LoadDump(varnel::DumpStore &&store) {
    if (hex_view_) hex_view_->SetSelectedItem(nullptr);
    model_->SetStore(nullptr);
    store_ = std::move(store);
    model_->SetStore(&store_);
    ExpandAll(first_top_level());
    FitLabelColumn();
}

void CAsn1TreeView::SetLinks(CAsn1HexView *hex_view, CAsn1InfoView *info_view) {
    hex_view_ = hex_view;
    info_view_ = info_view;
}

CAsn1TreeView::NodeId CAsn1TreeView::first_top_level() const {
    return store_.top_level_count() > 0 ? store_.top_level(0) : kNoNode;
}

CAsn1TreeView::NodeId CAsn1TreeView::current_node() const {
    return model_->NodeOf(tree_->currentIndex());
}

void CAsn1TreeView::ExpandAll(NodeId node) {
    if (node == kNoNode || node >= store_.size()) return;
    model_->ExpandSubtree(node);
}

void CAsn1TreeView::SelectNode(NodeId node) {
    model_->Reveal(node);
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid() || tree_->currentIndex() == index) return;
    const bool was = selecting_;
    selecting_ = true;
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(index);
    selecting_ = was;
}

bool CAsn1TreeView::SelectItemAtOffset(NodeId node, std::uint64_t offset) {
    if (node == kNoNode || node >= store_.size()) return false;
    const NodeId found = store_.find_innermost(node, offset);
    if (found == kNoNode) return false;
    if (hex_view_) hex_view_->SetSelectedItem(&store_.record(found));
    SelectNode(found);
    ShowItem(found, false);
    return true;
}

void CAsn1TreeView::ShowItem(NodeId node, bool clicked) {
    if (node == kNoNode || node >= store_.size()) return;
    const ItemRecord &record = store_.record(node);
    if (hex_view_) hex_view_->SetSelectedItem(&record);
    if (info_view_) info_view_->SetDetailText(varnel::detail_text(store_, node));
    if (!hex_view_) return;
    hex::IHexCtrl *hex = hex_view_->control();
    const auto offset = std::uint64_t(std::uint32_t(record.offset));
    if (clicked) hex->PlaceCaret(offset, true, true);  // comes back through SelectItemAtOffset
    const hex::HEXVISIBILITY visibility = hex->OffsetVisibility(offset);
    if (visibility.vertical != 0 || visibility.horizontal != 0) hex->ScrollToOffset(offset, -1);
}

void CAsn1TreeView::OnCurrentChanged(const QModelIndex &current) {
    // Selections made here and mouse presses (reported as clicks) are
    // handled elsewhere; what is left is the keyboard.
    if (selecting_ || tree_->in_mouse_press()) return;
    // The view makes the first row current, unselected, when it first gets
    // the focus; that is no choice of the user's.
    if (!tree_->selectionModel()->isSelected(current)) return;
    ShowItem(model_->NodeOf(current), true);
}

void CAsn1TreeView::FitLabelColumn() {
    // The rows are laid out anyway after a load: no second layout for this.
    const QSignalBlocker quiet(header_);
    // Wide enough for the rows shown at first, measured on the first few
    // thousand of them (a row's label starts after its depth's indentation,
    // the expand button and, on rows with diagnostics, the marker icon).
    constexpr int kRowsMeasured = 4000;
    const QFontMetrics metrics = tree_->fontMetrics();
    const int rows = std::min(model_->rowCount(), kRowsMeasured);
    int widest =
        metrics.horizontalAdvance(header_->model()->headerData(0, Qt::Horizontal).toString());
    for (int r = 0; r < rows; ++r) {
        const NodeId id = model_->NodeOf(model_->index(r, 0));
        const int icon = store_.has_error(id) || store_.has_warning(id) ? 20 : 0;
        const int text = metrics.horizontalAdvance(varnel::dump_text_to_qstring(store_.label(id)));
        widest =
            std::max(widest, (model_->Depth(id) + 1) * DumpTreeDelegate::kIndent + icon + text);
    }
    const int chars = metrics.horizontalAdvance(QLatin1Char('M'));
    header_->resizeSection(kLabelColumn,
                           std::min(widest + 16, 12 * DumpTreeDelegate::kIndent + 40 * chars));
}

bool CAsn1TreeView::IsColumnShown(int column) const {
    return column == kLabelColumn || (column > kLabelColumn && column < kTreeColumnCount &&
                                      !header_->isSectionHidden(column));
}

void CAsn1TreeView::SetColumnShown(int column, bool shown) {
    if (column <= kLabelColumn || column >= kTreeColumnCount) return;
    header_->setSectionHidden(column, !shown);
    QSettings().setValue(QLatin1String(kColumnSettingKeys[column]), shown);
    tree_->RelayoutLater();
    tree_->viewport()->update();
}

void CAsn1TreeView::ShowHeaderMenu(const QPoint &pos) {
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int column = kValueColumn; column < kTreeColumnCount; ++column) {
        QAction *action =
            menu->addAction(header_->model()->headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(IsColumnShown(column));
        connect(action, &QAction::toggled, this,
                [this, column](bool on) { SetColumnShown(column, on); });
    }
    menu->popup(header_->mapToGlobal(pos));
}

void CAsn1TreeView::KeepSelectionVisible(NodeId shown) {
    if (shown == kNoNode || shown >= store_.size()) return;
    NodeId visible = shown;
    while (visible != kNoNode && !model_->IndexOf(visible).isValid())
        visible = store_.parent(visible);
    if (visible == kNoNode) return;
    if (visible == shown) {
        SelectNode(shown);  // a reset of the rows lost the current row
        return;
    }
    SelectAndShow(visible);
}

void CAsn1TreeView::CollapseAll(NodeId node) {
    if (node == kNoNode || node >= store_.size()) return;
    const NodeId shown = current_node();
    model_->CollapseSubtree(node);
    KeepSelectionVisible(shown);
}

void CAsn1TreeView::ExpandEverything() {
    const NodeId shown = current_node();
    model_->ExpandEverything();
    KeepSelectionVisible(shown);
    if (shown != kNoNode) tree_->scrollTo(model_->IndexOf(shown));
}

void CAsn1TreeView::CollapseEverything() {
    const NodeId shown = current_node();
    model_->CollapseEverything();
    KeepSelectionVisible(shown);
}

void CAsn1TreeView::SelectAndShow(NodeId node) {
    if (node == kNoNode || node >= store_.size()) return;
    SelectNode(node);
    ShowItem(node, true);
}

bool CAsn1TreeView::CopyItem(NodeId node, CopyFormat format) {
    if (node == kNoNode || node >= store_.size()) return false;
    const varnel::ItemBytes item =
        varnel::item_bytes(store_, node, hex_view_ ? std::string_view(hex_view_->bytes()) : "");
    if (format == CopyFormat::dump_text) {
        if (item.end - item.begin > kMaxCopyBytes) {
            emit statusMessage(QStringLiteral("该项过大，无法复制到剪贴板，请另存为文件"));
            return false;
        }
        QGuiApplication::clipboard()->setText(
            varnel::dump_text_to_qstring(varnel::dump_text_of_subtree(store_, node)));
        return true;
    }
    if (!item.complete) {
        emit statusMessage(QStringLiteral("该项的字节超出了数据末尾，无法复制"));
        return false;
    }
    if (item.bytes.size() > kMaxCopyBytes) {
        emit statusMessage(QStringLiteral("该项过大，无法复制到剪贴板，请另存为文件"));
        return false;
    }
    std::string text;
    switch (format) {
        case CopyFormat::hex:
            text = varnel::to_hex_text(item.bytes);
            break;
        case CopyFormat::base64:
            text = varnel::to_base64(item.bytes);
            break;
        case CopyFormat::pem:
            text = varnel::to_pem(item.bytes, varnel::pem_label_for(store_, node));
            break;
        case CopyFormat::dump_text:
            break;
    }
    QGuiApplication::clipboard()->setText(QString::fromLatin1(text.data(), qsizetype(text.size())));
    return true;
}

bool CAsn1TreeView::SaveItem(NodeId node, const QString &path, bool pem) {
    if (node == kNoNode || node >= store_.size()) return false;
    const varnel::ItemBytes item =
        varnel::item_bytes(store_, node, hex_view_ ? std::string_view(hex_view_->bytes()) : "");
    if (!item.complete) {
        emit statusMessage(QStringLiteral("该项的字节超出了数据末尾，无法保存"));
        return false;
    }
    const std::string text =
        pem ? varnel::to_pem(item.bytes, varnel::pem_label_for(store_, node)) : std::string();
    const std::string_view out = pem ? std::string_view(text) : item.bytes;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(out.data(), qint64(out.size())) != qint64(out.size()) || !file.flush()) {
        emit statusMessage(QStringLiteral("无法写入文件：%1").arg(path));
        return false;
    }
    file.close();
    emit statusMessage(QStringLiteral("已保存 %1 字节到 %2").arg(out.size()).arg(path));
    return true;
}

void CAsn1TreeView::SaveItemAs(NodeId node, bool pem) {
    if (node == kNoNode || node >= store_.size()) return;
    const QString suggested = QStringLiteral("item-%1.%2")
                                  .arg(varnel::offset_text(store_.record(node)),
                                       pem ? QStringLiteral("pem") : QStringLiteral("der"));
    const QString path = QFileDialog::getSaveFileName(
        this, pem ? QStringLiteral("另存为 PEM") : QStringLiteral("另存为 DER"), suggested,
        pem ? QStringLiteral("PEM 文件 (*.pem);;所有文件 (*)")
            : QStringLiteral("DER 文件 (*.der);;所有文件 (*)"));
    if (!path.isEmpty()) SaveItem(node, path, pem);
}

QMenu *CAsn1TreeView::CreateContextMenu(NodeId node, QWidget *parent) {
    auto *menu = new QMenu(parent);
    const bool valid = node != kNoNode && node < store_.size();
    const bool complete =
        valid &&
        varnel::item_bytes(store_, node, hex_view_ ? std::string_view(hex_view_->bytes()) : "")
            .complete;
    auto add = [&](const QString &text, bool enabled, auto &&slot) {
        QAction *action = menu->addAction(text, this, slot);
        action->setEnabled(enabled);
        return action;
    };
    add(QStringLiteral("复制为十六进制"), complete,
        [this, node] { CopyItem(node, CopyFormat::hex); });
    add(QStringLiteral("复制为 Base64"), complete,
        [this, node] { CopyItem(node, CopyFormat::base64); });
    add(QStringLiteral("复制为 PEM"), complete, [this, node] { CopyItem(node, CopyFormat::pem); });
    add(QStringLiteral("复制转储文本"), valid,
        [this, node] { CopyItem(node, CopyFormat::dump_text); });
    menu->addSeparator();
    add(QStringLiteral("另存为 DER..."), complete, [this, node] { SaveItemAs(node, false); });
    add(QStringLiteral("另存为 PEM..."), complete, [this, node] { SaveItemAs(node, true); });
    menu->addSeparator();
    const bool branch = valid && model_->HasChildren(node);
    add(QStringLiteral("展开子树"), branch, [this, node] {
        ExpandAll(node);
    })->setShortcut(QKeySequence(Qt::Key_Asterisk));
    add(QStringLiteral("折叠子树"), branch, [this, node] {
        CollapseAll(node);
    })->setShortcut(QKeySequence(Qt::Key_Slash));
    add(QStringLiteral("全部展开"), !store_.empty(), [this] {
        ExpandEverything();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Asterisk));
    add(QStringLiteral("全部折叠"), !store_.empty(), [this] {
        CollapseEverything();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Slash));
    menu->addSeparator();
    add(QStringLiteral("查找..."), !store_.empty(), [this] {
        OpenSearchBar();
    })->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F));
    return menu;
}

void CAsn1TreeView::ShowContextMenu(const QModelIndex &index, const QPoint &pos) {
    QMenu *menu = CreateContextMenu(model_->NodeOf(index), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(tree_->viewport()->mapToGlobal(pos));
}

void CAsn1TreeView::OpenSearchBar() {
    search_bar_->Open();
}

bool CAsn1TreeView::FindText(const QString &query, bool forward) {
    const QByteArray utf8 = query.toUtf8();
    const varnel::ItemSearch search(std::string_view(utf8.constData(), std::size_t(utf8.size())));
    if (search.empty() || store_.empty()) return false;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    const NodeId hit = search.find(store_, current_node(), forward);
    QGuiApplication::restoreOverrideCursor();
    if (hit == kNoNode) return false;
    SelectAndShow(hit);
    return true;
}

CAsn1TreeView::FindBytesResult CAsn1TreeView::FindBytes(const QString &hex_query, bool forward) {
    const QByteArray typed = hex_query.toLatin1();
    const auto needle =
        varnel::parse_hex_query(std::string_view(typed.constData(), std::size_t(typed.size())));
    if (!needle) return FindBytesResult::bad_query;
    auto *hex =
        hex_view_ ? qobject_cast<hex::HexWidget *>(hex_view_->control()->Widget()) : nullptr;
    if (!hex) return FindBytesResult::not_found;
    // From the caret itself until a hit was selected there, then past it.
    const std::uint64_t caret = hex->CaretOffset();
    const bool on_hit = hex->selection().length != 0 && hex->selection().offset == caret;
    const std::uint64_t from = !on_hit ? caret : forward ? caret + 1 : caret - 1;
    const auto at = varnel::find_bytes(hex_view_->bytes(), *needle, from, forward);
    if (!at) return FindBytesResult::not_found;
    hex->goToOffset(*at);                    // selects the item there, as a caret move does
    hex->setSelection(*at, needle->size());  // shown over the item's colours; Ctrl+C copies it
    return FindBytesResult::found;
}

void CAsn1TreeView::OnFindRequested(const QString &text, int mode, bool forward) {
    if (mode == ItemSearchBar::kHexMode) {
        switch (FindBytes(text, forward)) {
            case FindBytesResult::found:
                search_bar_->SetStatus(QString());
                return;
            case FindBytesResult::not_found:
                search_bar_->SetStatus(QStringLiteral("未找到该字节序列"));
                return;
            case FindBytesResult::bad_query:
                search_bar_->SetStatus(QStringLiteral("请输入成对的十六进制数字，如 30 82 01 0A"));
                return;
        }
    }
    search_bar_->SetStatus(
        FindText(text, forward) ? QString() : QStringLiteral("未找到“%1”").arg(text.trimmed()));
}
