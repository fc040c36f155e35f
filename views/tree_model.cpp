/*
 * Presents the store's items as a flat list of rows in depth-first display order, with one
 * expanded flag per item. rowAt and rowTotal read either the explicit rows_ list or, while
 * identityRows_ is set, the implied list 0 .. n-1; listRows makes rows_ real before any edit, and
 * dropIdentityRows drops it again afterwards. expand, collapse and the subtree and everything
 * variants keep the flags and rows in step: they remove or insert only the rows below one item, or
 * reset everything. The grafter can add items to the store during expansion, and noteGrafted grows
 * the flags to match.
 */
#include "views/tree_model.h"

#include <QBrush>
#include <QIcon>
#include <QPainter>
#include <QPixmap>
#include <algorithm>
#include <numeric>
#include <vector>

#include "model/dump_text.h"
#include "model/value_preview.h"
#include "views/severity_colours.h"

namespace {

// A round badge with a glyph, for nodes whose lines carry diagnostics.
QIcon diagnosticIcon(const QColor &fill, QChar glyph) {
    // A 16 by 16 transparent pixmap with a disc inset one pixel on each side and the glyph centred
    // on it in white, 12 pixel bold.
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

// One badge per palette kind, made when first shown.
const QIcon &errorIcon() {
    // Both variants are built on the first call and kept for the program's life. The current
    // palette is checked on every call, so a switch between light and dark shows the matching
    // badge from the next repaint on.
    static const QIcon light =
        diagnosticIcon(badgeColour(varnel::Severity::error, false), QLatin1Char('!'));
    static const QIcon dark =
        diagnosticIcon(badgeColour(varnel::Severity::error, true), QLatin1Char('!'));
    return palette_colours::isDark(QGuiApplication::palette()) ? dark : light;
}

const QIcon &warningIcon() {
    static const QIcon light =
        diagnosticIcon(badgeColour(varnel::Severity::warning, false), QLatin1Char('?'));
    static const QIcon dark =
        diagnosticIcon(badgeColour(varnel::Severity::warning, true), QLatin1Char('?'));
    return palette_colours::isDark(QGuiApplication::palette()) ? dark : light;
}

}  // namespace

DumpTreeModel::DumpTreeModel(QObject *parent) : QAbstractListModel(parent) {}

void DumpTreeModel::setStore(const varnel::DumpStore *store, const varnel::FieldNames *names) {
    beginResetModel();
    store_ = store;
    // Names are kept only together with a store, so data never reads names for items that are not
    // there.
    names_ = store ? names : nullptr;
    rows_ = {};
    identityRows_ = 0;
    expanded_ = {};
    rowsInIdOrder_ = true;
    if (store_) {
        // Every item starts collapsed. The flags cover the whole store, grafted items included.
        expanded_.assign(store_->size(), false);
        // Display order is depth-first; it is id order unless the levels of
        // the dump jumped about (then rows are found by a plain scan).
        rowsInIdOrder_ = store_->in_id_order();
        rows_.reserve(store_->top_level_count());
        for (std::size_t t = 0; t < store_->top_level_count(); ++t)
            rows_.push_back(store_->top_level(t));
        // A dump whose single top-level item is id 0 gives rows [0]. Its last row equals size
        // minus 1, so the list is dropped and identityRows_ becomes 1.
        dropIdentityRows();
    }
    endResetModel();
}

// Nothing to do when rows_ is already real. Otherwise rows_ is filled with 0 .. identityRows_-1 so
// it can be edited in place.
void DumpTreeModel::listRows() {
    if (identityRows_ == 0) return;
    rows_.resize(identityRows_);
    std::iota(rows_.begin(), rows_.end(), NodeId(0));
    identityRows_ = 0;
}

void DumpTreeModel::dropIdentityRows() {
    // Without grafts, rows in id order ascend: they are 0 .. n-1 exactly
    // when the last one is n-1.
    if (!store_ || !rowsInIdOrder_ || grafted() || rows_.empty() ||
        rows_.back() != rows_.size() - 1)
        return;
    // For example, rows [0,1,2,3] have 3 as their last row, so identityRows_ becomes 4 and the
    // vector is freed.
    identityRows_ = rows_.size();
    rows_ = {};
}

DumpTreeModel::NodeId DumpTreeModel::anchorOf(NodeId id) const {
    // Grafted items have ids at or above dump_size, so walking up through parents stops at the
    // first dump item. kNoNode is returned if there is none.
    const std::size_t dumped = store_->dump_size();
    while (id != kNoNode && id >= dumped) id = store_->parent(id);
    return id;
}

void DumpTreeModel::setNames(const varnel::FieldNames *names) {
    names_ = store_ ? names : nullptr;
    if (rowTotal() > 0) emit dataChanged(index(0), index(int(rowTotal()) - 1));
}

int DumpTreeModel::rowOf(NodeId id) const {
    // In the identity case, row r shows item r, so the row is the id itself when it is in range.
    if (identityRows_) return id < identityRows_ ? int(id) : -1;
    if (rowsInIdOrder_) {
        // The dump's items show in id order, each one's grafted items right
        // after it: the anchors of the rows ascend.
        const NodeId anchor = anchorOf(id);
        auto it = std::lower_bound(rows_.begin(), rows_.end(), anchor,
                                   [this](NodeId row, NodeId v) { return anchorOf(row) < v; });
        if (it == rows_.end() || *it != anchor) return -1;
        // A grafted item sits among the rows sharing its anchor, after the anchor's own row, so
        // those rows are scanned forward until the id is found or the anchor changes.
        if (id != anchor)
            for (++it; it != rows_.end() && *it != id && anchorOf(*it) == anchor;) ++it;
        return it != rows_.end() && *it == id ? int(it - rows_.begin()) : -1;
    }
    // Rows of a dump whose levels jump about do not ascend, so the only way is a linear search.
    const auto it = std::find(rows_.begin(), rows_.end(), id);
    return it != rows_.end() ? int(it - rows_.begin()) : -1;
}

QModelIndex DumpTreeModel::indexOf(NodeId id) const {
    if (!store_ || id >= store_->size()) return {};
    const int row = rowOf(id);
    return row < 0 ? QModelIndex() : index(row, 0);
}

DumpTreeModel::NodeId DumpTreeModel::nodeOf(const QModelIndex &index) const {
    // Indexes from another model, or rows past the end after a change, give kNoNode rather than
    // reading out of range.
    if (!store_ || !index.isValid() || index.model() != this ||
        std::size_t(index.row()) >= rowTotal())
        return kNoNode;
    return rowAt(std::size_t(index.row()));
}

bool DumpTreeModel::hasChildren(NodeId id) const {
    if (!store_ || id >= store_->size()) return false;
    if (store_->first_child(id) != kNoNode) return true;
    // An item with no children yet can still show a button when the grafter and names say its
    // bytes hold a contained range. begin and length are only filled in by the call.
    std::uint64_t begin = 0, length = 0;
    return grafter_ && names_ && names_->containedRange(id, begin, length);
}

bool DumpTreeModel::isExpanded(NodeId id) const {
    return store_ && id < expanded_.size() && expanded_[id];
}

void DumpTreeModel::graftBelow(NodeId id, bool subtree) {
    if (!grafter_ || !store_) return;
    grafter_(id, subtree);
    noteGrafted(id);  // a wrapper found empty loses its button
}

void DumpTreeModel::noteGrafted(NodeId wrapper) {
    if (!store_) return;
    // The grafter may have grown the store, so the new items get collapsed flags. The wrapper's
    // row is repainted so HasChildrenRole is read again.
    expanded_.resize(store_->size(), false);
    const int row = rowOf(wrapper);
    if (row >= 0) emit dataChanged(index(row), index(row));
}

int DumpTreeModel::depth(NodeId id) const {
    int depth = 0;
    if (!store_ || id >= store_->size()) return 0;
    // Depth counts the parent links up to a top-level item, which has depth 0.
    for (NodeId a = store_->parent(id); a != kNoNode; a = store_->parent(a)) ++depth;
    return depth;
}

std::size_t DumpTreeModel::countVisible(NodeId id) const {
    std::size_t count = 0;
    // Iterative depth-first walk. Each stack entry holds a node and the index of its next child to
    // visit, so deep trees do not recurse. Only the children of expanded items are entered. The
    // flag of id itself is not checked.
    std::vector<std::pair<NodeId, std::size_t>> stack{{id, 0}};
    while (!stack.empty()) {
        auto &[node, k] = stack.back();
        if (k < store_->child_count(node)) {
            const NodeId c = store_->child(node, k++);
            ++count;
            if (isExpanded(c)) stack.push_back({c, 0});
        } else {
            stack.pop_back();
        }
    }
    return count;
}

void DumpTreeModel::writeVisible(NodeId id, NodeId *out) const {
    std::vector<std::pair<NodeId, std::size_t>> stack{{id, 0}};
    while (!stack.empty()) {
        auto &[node, k] = stack.back();
        if (k < store_->child_count(node)) {
            // Walks the same order as countVisible, so exactly countVisible(id) slots are written.
            // The caller must have room for them.
            const NodeId c = store_->child(node, k++);
            *out++ = c;
            if (isExpanded(c)) stack.push_back({c, 0});
        } else {
            stack.pop_back();
        }
    }
}

void DumpTreeModel::insertVisible(int row, NodeId id) {
    const std::size_t count = countVisible(id);
    // An item with no shown children adds no rows. An empty insert would otherwise signal a range
    // whose end is before its start.
    if (count == 0) return;
    beginInsertRows({}, row + 1, row + int(count));
    listRows();
    // Made in place: no second list of millions of rows at any time.
    rows_.insert(rows_.begin() + row + 1, count, kNoNode);
    writeVisible(id, rows_.data() + row + 1);
    // An insert can leave the rows as 0 .. n-1 again, for example when expanding the last
    // collapsed item. dropIdentityRows then frees the list.
    dropIdentityRows();
    endInsertRows();
}

void DumpTreeModel::expand(NodeId id) {
    if (!hasChildren(id) || isExpanded(id)) return;
    // An item with a button but no children yet is grafted first. If grafting finds nothing, the
    // item stays collapsed, and noteGrafted has already repainted its row without the button.
    if (store_->first_child(id) == kNoNode) {
        graftBelow(id, false);
        if (store_->first_child(id) == kNoNode) return;
    }
    // Grafting may have grown the store, so the flags are resized before the new id is written.
    expanded_.resize(store_->size(), false);
    expanded_[id] = true;
    const int row = rowOf(id);
    // An item under a collapsed ancestor gets only its flag. Its rows appear when the ancestor is
    // expanded, because countVisible follows the flags.
    if (row >= 0) insertVisible(row, id);
}

DumpTreeModel::NodeId DumpTreeModel::subtreeEnd(NodeId id) const {
    // For a top-level item, the subtree ends at the next top-level item's id, or at dump_size for
    // the last one.
    if (store_->parent(id) == kNoNode) {  // up to the next top-level item
        const std::size_t next = store_->row(id) + 1;
        return next < store_->top_level_count() ? store_->top_level(next)
                                                : NodeId(store_->dump_size());
    }
    // In depth-first id order, every item after id whose parent is id or later belongs to its
    // subtree. The first item with a lower parent, or with none, ends it. Example: item 3 has
    // children 4 and 5 (5 being a child of 4), and item 6 has parent 2, so the end is 6. Only dump
    // items are scanned, never grafted ones.
    NodeId end = id + 1;
    const NodeId n = NodeId(store_->dump_size());
    while (end < n) {
        const NodeId parent = store_->parent(end);
        if (parent == kNoNode || parent < id) break;
        ++end;
    }
    return end;
}

void DumpTreeModel::removeVisible(int row, NodeId id) {
    // In id order the rows below the item are those up to its subtree's end.
    std::size_t below = 0;
    // In the identity case the row equals the id, so the rows below are the ids up to the
    // subtree's end, capped at the row count. Example: row 3 with end 6 removes 2 rows.
    if (identityRows_)
        below = std::min<std::size_t>(subtreeEnd(id), identityRows_) - std::size_t(row) - 1;
    else if (rowsInIdOrder_ && !grafted())
        below = std::size_t(std::lower_bound(rows_.begin() + row + 1, rows_.end(), subtreeEnd(id)) -
                            (rows_.begin() + row + 1));
    else
        below = countVisible(id);
    if (below == 0) return;
    beginRemoveRows({}, row + 1, row + int(below));
    // When the removed rows are the tail of an identity list, the list simply gets shorter, with
    // no vector made.
    if (identityRows_ && std::size_t(row) + 1 + below == identityRows_) {
        identityRows_ = std::size_t(row) + 1;  // the rows' tail went: still 0 .. row
    } else {
        listRows();
        rows_.erase(rows_.begin() + row + 1, rows_.begin() + row + 1 + std::ptrdiff_t(below));
        dropIdentityRows();
    }
    endRemoveRows();
}

void DumpTreeModel::collapse(NodeId id) {
    if (!isExpanded(id)) return;
    const int row = rowOf(id);
    // The shown rows are removed first. Then the flag is cleared, and the expanded flags of the
    // descendants are kept for the next expand.
    if (row >= 0) removeVisible(row, id);
    expanded_[id] = false;
}

void DumpTreeModel::expandSubtree(NodeId id, bool contained) {
    setSubtreeExpanded(id, true, contained);
}

void DumpTreeModel::collapseSubtree(NodeId id) {
    setSubtreeExpanded(id, false);
}

void DumpTreeModel::setSubtreeExpanded(NodeId id, bool expand, bool contained) {
    if (!hasChildren(id)) return;
    // With contained, the encodings of the whole subtree are grafted first. A node whose only
    // children would be grafted ones returns here if none were found.
    if (expand && contained) graftBelow(id, true);
    if (store_->first_child(id) == kNoNode) return;
    expanded_.resize(store_->size(), false);
    const int row = rowOf(id);
    // The shown rows are removed while the old flags still describe them, since countVisible reads
    // those flags. After that the whole subtree is inserted again.
    if (row >= 0 && isExpanded(id)) removeVisible(row, id);
    if (rowsInIdOrder_ && !grafted()) {
        // The subtree is the ids up to its end; an item has children when
        // the next id is its child.
        const NodeId end = subtreeEnd(id);
        for (NodeId k = id; k < end; ++k)
            expanded_[k] = expand && k + 1 < end && store_->parent(k + 1) == k;
        if (!expand || row < 0 || end <= id + 1) return;
        // Without grafts, a fully expanded subtree shows every id from id+1 to end-1.
        const std::size_t added = end - id - 1;
        beginInsertRows({}, row + 1, row + int(added));
        // Rows ascend: the new list is the identity when its last row is
        // the last id it can hold.
        const std::size_t total = rowTotal() + added;
        // Example: the rows are [0,5], and item 0 has children 1..4. Expanding row 0 gives end 5,
        // added 4 and total 6. The last row is still 5, which equals total-1, so the list becomes
        // the identity of 6 rows.
        const std::size_t last =
            std::size_t(row) + 1 < rowTotal() ? rowAt(rowTotal() - 1) : std::size_t(end) - 1;
        if (last == total - 1) {
            rows_ = {};
            identityRows_ = total;
        } else {
            listRows();
            rows_.insert(rows_.begin() + row + 1, added, kNoNode);
            std::iota(rows_.begin() + row + 1, rows_.begin() + row + 1 + added, id + 1);
        }
        endInsertRows();
        return;
    }
    std::vector<NodeId> pending{id};
    while (!pending.empty()) {
        const NodeId node = pending.back();
        pending.pop_back();
        expanded_[node] = expand;
        for (std::size_t k = 0, n = store_->child_count(node); k < n; ++k) {
            const NodeId c = store_->child(node, k);
            // Expanding visits every item with children; collapsing only the
            // expanded ones, as a collapsed item has none expanded below it.
            if (expand ? store_->first_child(c) != kNoNode : isExpanded(c)) pending.push_back(c);
        }
    }
    // Only the subtree root's rows are inserted. The descendants' rows come along because
    // countVisible follows the flags just set.
    if (expand && row >= 0) insertVisible(row, id);
}

void DumpTreeModel::expandEverything() {
    if (!store_) return;
    // One reset replaces the whole row list, rather than one insert per item.
    beginResetModel();
    rows_ = {};
    identityRows_ = 0;
    expanded_.resize(store_->size());
    if (rowsInIdOrder_ && !grafted()) {
        for (NodeId id = 0; id < store_->size(); ++id)
            expanded_[id] = id + 1 < store_->size() && store_->parent(id + 1) == id;
    } else {
        for (NodeId id = 0; id < store_->size(); ++id)
            expanded_[id] = store_->first_child(id) != kNoNode;
    }
    if (rowsInIdOrder_ && !grafted()) {
        identityRows_ = store_->size();  // every item, in id order
    } else if (rowsInIdOrder_) {
        rows_.reserve(store_->size());
        const NodeId dumped = NodeId(store_->dump_size());
        for (NodeId id = 0; id < dumped; ++id) {
            rows_.push_back(id);
            const NodeId first = store_->first_child(id);
            // Dump items come in id order. An item whose first child is a grafted id (at or above
            // dumped) gets its grafted subtree listed right after it.
            if (first == kNoNode || first < dumped) continue;
            const std::size_t at = rows_.size();  // grafted items, right after their wrapper
            rows_.resize(at + countVisible(id));
            writeVisible(id, rows_.data() + at);
        }
    } else {
        rows_.reserve(store_->size());
        for (std::size_t t = 0; t < store_->top_level_count(); ++t) {
            const NodeId top = store_->top_level(t);
            rows_.push_back(top);
            const std::size_t at = rows_.size();
            rows_.resize(at + countVisible(top));
            writeVisible(top, rows_.data() + at);
        }
    }
    endResetModel();
}

void DumpTreeModel::collapseEverything() {
    if (!store_) return;
    beginResetModel();
    expanded_.assign(store_->size(), false);
    rows_ = {};
    identityRows_ = 0;
    for (std::size_t t = 0; t < store_->top_level_count(); ++t)
        rows_.push_back(store_->top_level(t));
    dropIdentityRows();
    endResetModel();
}

void DumpTreeModel::reveal(NodeId id) {
    if (!store_ || id >= store_->size()) return;
    std::vector<NodeId> ancestors;
    for (NodeId a = store_->parent(id); a != kNoNode; a = store_->parent(a)) ancestors.push_back(a);
    // Ancestors are expanded from the top down. expand inserts rows only for an item that already
    // has a row, so each level must be shown before the next.
    for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) expand(*it);
}

int DumpTreeModel::rowCount(const QModelIndex &parent) const {
    return parent.isValid() ? 0 : int(rowTotal());
}

QVariant DumpTreeModel::data(const QModelIndex &index, int role) const {
    const NodeId id = nodeOf(index);
    if (id == kNoNode) return {};
    switch (role) {
        case Qt::DisplayRole:
            return names_ ? QString::fromStdString(names_->labelFor(id))
                          : varnel::dump_text_to_qstring(store_->label(id));
        case Qt::DecorationRole:
            if (store_->has_error(id)) return errorIcon();
            if (store_->has_warning(id)) return warningIcon();
            return {};
        case Qt::ForegroundRole:
            if (store_->has_error(id)) return QBrush(severityColour(varnel::Severity::error));
            if (store_->has_warning(id)) return QBrush(severityColour(varnel::Severity::warning));
            return {};
        case DepthRole:
            return depth(id);
        case HasChildrenRole:
            return hasChildren(id);
        case ExpandedRole:
            return isExpanded(id);
        case ValueRole:
            return names_ ? QString::fromStdString(names_->valueFor(id))
                          : varnel::value_preview(*store_, id);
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
    if (nodeOf(index) == kNoNode) return Qt::NoItemFlags;
    // The list is flat to the view: the tree shape is carried only in the custom roles that the
    // delegate draws.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemNeverHasChildren;
}
