#include "views/tree_view.h"

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QStyleOption>
#include <QVBoxLayout>
#include <algorithm>
#include <vector>

#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/model/detail_text.h"
#include "views/model/dump_text.h"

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

void DumpTreeModel::Collapse(NodeId id) {
    if (!IsExpanded(id)) return;
    const int row = RowOf(id);
    const std::size_t below = row >= 0 ? CountVisible(id) : 0;
    expanded_[id] = false;
    if (below == 0) return;
    beginRemoveRows({}, row + 1, row + int(below));
    rows_.erase(rows_.begin() + row + 1, rows_.begin() + row + 1 + std::ptrdiff_t(below));
    endRemoveRows();
}

void DumpTreeModel::ExpandSubtree(NodeId id) {
    if (!HasChildren(id)) return;
    const int row = RowOf(id);
    const std::size_t below = row >= 0 && expanded_[id] ? CountVisible(id) : 0;
    if (below > 0) {
        beginRemoveRows({}, row + 1, row + int(below));
        rows_.erase(rows_.begin() + row + 1, rows_.begin() + row + 1 + std::ptrdiff_t(below));
        endRemoveRows();
    }
    std::vector<NodeId> pending{id};
    while (!pending.empty()) {
        const NodeId node = pending.back();
        pending.pop_back();
        expanded_[node] = true;
        for (std::size_t k = 0, n = store_->child_count(node); k < n; ++k) {
            const NodeId c = store_->child(node, k);
            if (store_->first_child(c) != kNoNode) pending.push_back(c);
        }
    }
    if (row >= 0) InsertVisible(row, id);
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

void DumpTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    const int depth = index.data(DumpTreeModel::DepthRole).toInt();
    QStyleOptionViewItem item = option;
    item.rect.setLeft(option.rect.left() + (depth + 1) * kIndent);
    QStyledItemDelegate::paint(painter, item, index);
    if (!index.data(DumpTreeModel::HasChildrenRole).toBool()) return;
    QStyleOption button;
    button.initFrom(option.widget);
    button.rect = ButtonRect(option.rect, depth);
    button.state = QStyle::State_Children | QStyle::State_Enabled;
    if (index.data(DumpTreeModel::ExpandedRole).toBool()) button.state |= QStyle::State_Open;
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    style->drawPrimitive(QStyle::PE_IndicatorBranch, &button, painter, option.widget);
}

QSize DumpTreeDelegate::sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
    // All rows share one size: wide enough for deep rows with long labels.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int chars = option.fontMetrics.horizontalAdvance(QLatin1Char('M'));
    size.setWidth(std::max(size.width(), 0) + 12 * kIndent + 40 * chars);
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

// ---- CAsn1TreeView ---------------------------------------------------------

CAsn1TreeView::CAsn1TreeView(QWidget *parent)
    : QWidget(parent), model_(new DumpTreeModel(this)), tree_(new DumpTreeControl(this)) {
    tree_->setObjectName(QStringLiteral("tree_control"));
    tree_->setModel(model_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);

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
