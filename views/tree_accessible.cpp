#include "views/tree_accessible.h"

#include <QAbstractItemModel>
#include <QScrollBar>

#include "model/dump_text.h"
#include "views/tree_control.h"
#include "views/tree_model.h"

namespace {

using NodeId = TreeAccessible::NodeId;
constexpr NodeId kNoNode = varnel::DumpStore::kNoNode;

TreeAccessible *treeInterface(DumpTreeControl *tree) {
    return tree ? dynamic_cast<TreeAccessible *>(QAccessible::queryAccessibleInterface(tree))
                : nullptr;
}

// One item of the tree: a node of the dump, read live from the control.
class TreeItemAccessible : public QAccessibleInterface {
  public:
    TreeItemAccessible(DumpTreeControl *tree, NodeId node) : tree_(tree), node_(node) {}

    bool isValid() const override {
        const DumpTreeModel *m = model();
        return m && m->store() && node_ < m->store()->size();
    }
    QObject *object() const override { return nullptr; }
    QWindow *window() const override { return tree_ ? tree_->window()->windowHandle() : nullptr; }
    QAccessibleInterface *focusChild() const override { return nullptr; }
    QAccessibleInterface *childAt(int, int) const override { return nullptr; }

    QAccessibleInterface *parent() const override {
        if (!isValid()) return nullptr;
        const NodeId up = model()->store()->parent(node_);
        TreeAccessible *t = treeInterface(tree_);
        return up == kNoNode ? static_cast<QAccessibleInterface *>(t) : (t ? t->item(up) : nullptr);
    }
    // Only an expanded item shows its children.
    int childCount() const override {
        if (!isValid() || !model()->isExpanded(node_)) return 0;
        return int(model()->store()->child_count(node_));
    }
    QAccessibleInterface *child(int index) const override {
        if (index < 0 || index >= childCount()) return nullptr;
        TreeAccessible *t = treeInterface(tree_);
        return t ? t->item(model()->store()->child(node_, std::size_t(index))) : nullptr;
    }
    int indexOfChild(const QAccessibleInterface *child) const override {
        const auto *item = dynamic_cast<const TreeItemAccessible *>(child);
        if (!item || !isValid() || !item->isValid() ||
            model()->store()->parent(item->node_) != node_)
            return -1;
        return int(model()->store()->row(item->node_));
    }

    QString text(QAccessible::Text t) const override {
        const QModelIndex index = row();
        if (!index.isValid()) {
            if (t != QAccessible::Name || !isValid()) return {};
            return varnel::dump_text_to_qstring(model()->store()->label(node_));
        }
        switch (t) {
            case QAccessible::Name:
                return index.data(Qt::DisplayRole).toString();
            case QAccessible::Value:
                return index.data(DumpTreeModel::ValueRole).toString();
            case QAccessible::Description:
                return DumpTreeControl::tr("偏移 %1，头长度 %2，数据长度 %3")
                    .arg(index.data(DumpTreeModel::OffsetRole).toString())
                    .arg(index.data(DumpTreeModel::HeaderLengthRole).toInt())
                    .arg(index.data(DumpTreeModel::ContentLengthRole).toInt());
            default:
                return {};
        }
    }
    void setText(QAccessible::Text, const QString &) override {}

    QRect rect() const override {
        const QModelIndex index = row();
        if (!index.isValid()) return {};
        const QRect r = tree_->visualRect(index);
        return QRect(tree_->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    QAccessible::Role role() const override { return QAccessible::TreeItem; }
    NodeId node() const { return node_; }

    QAccessible::State state() const override {
        QAccessible::State s;
        if (!isValid()) {
            s.invalid = true;
            return s;
        }
        s.selectable = true;
        s.focusable = true;
        const DumpTreeModel *m = model();
        if (m->hasChildren(node_)) {
            s.expandable = true;
            s.expanded = m->isExpanded(node_);
            s.collapsed = !s.expanded;
        }
        const QModelIndex index = row();
        if (!index.isValid()) {
            s.invisible = true;
            return s;
        }
        if (!tree_->viewport()->rect().intersects(tree_->visualRect(index))) s.offscreen = true;
        if (tree_->selectionModel() && tree_->selectionModel()->isSelected(index))
            s.selected = true;
        if (tree_->currentIndex() == index && tree_->hasFocus()) s.focused = true;
        return s;
    }

  private:
    const DumpTreeModel *model() const { return tree_ ? tree_->treeModel() : nullptr; }
    // The node's row; invalid while an ancestor is collapsed.
    QModelIndex row() const { return isValid() ? model()->indexOf(node_) : QModelIndex(); }

    QPointer<DumpTreeControl> tree_;
    const NodeId node_;
};

QAccessibleInterface *makeInterface(const QString &className, QObject *object) {
    if (className == QLatin1String("DumpTreeControl") && object->isWidgetType())
        return new TreeAccessible(static_cast<DumpTreeControl *>(object));
    return nullptr;
}

}  // namespace

TreeAccessible::TreeAccessible(DumpTreeControl *tree)
    : QAccessibleWidget(tree, QAccessible::Tree), watcher_(new QObject) {
    // After a reset the node ids may name other items: the interfaces go.
    if (QAbstractItemModel *m = tree->model())
        QObject::connect(m, &QAbstractItemModel::modelReset, watcher_, [this] { forgetItems(); });
}

TreeAccessible::~TreeAccessible() {
    delete watcher_;
    forgetItems();
}

DumpTreeControl *TreeAccessible::tree() const {
    return static_cast<DumpTreeControl *>(widget());
}

void TreeAccessible::forgetItems() {
    for (const auto &[node, id] : items_) QAccessible::deleteAccessibleInterface(id);
    items_.clear();
}

QAccessibleInterface *TreeAccessible::item(NodeId node) const {
    const DumpTreeModel *m = tree()->treeModel();
    if (!m || !m->store() || node >= m->store()->size()) return nullptr;
    if (const auto it = items_.find(node); it != items_.end())
        return QAccessible::accessibleInterface(it->second);
    QAccessibleInterface *made = new TreeItemAccessible(tree(), node);
    items_.emplace(node, QAccessible::registerAccessibleInterface(made));
    return made;
}

int TreeAccessible::childCount() const {
    const DumpTreeModel *m = tree()->treeModel();
    return m && m->store() ? int(m->store()->top_level_count()) : 0;
}

QAccessibleInterface *TreeAccessible::child(int index) const {
    if (index < 0 || index >= childCount()) return nullptr;
    return item(tree()->treeModel()->store()->top_level(std::size_t(index)));
}

int TreeAccessible::indexOfChild(const QAccessibleInterface *child) const {
    const auto *item = dynamic_cast<const TreeItemAccessible *>(child);
    if (!item || !item->isValid()) return -1;
    const varnel::DumpStore *store = tree()->treeModel()->store();
    return store->parent(item->node()) == kNoNode ? int(store->row(item->node())) : -1;
}

QAccessibleInterface *TreeAccessible::childAt(int x, int y) const {
    const QPoint at = tree()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = tree()->indexAt(at);
    if (!index.isValid()) return nullptr;
    return item(tree()->treeModel()->nodeOf(index));
}

QAccessibleInterface *TreeAccessible::focusChild() const {
    if (!tree()->hasFocus()) return nullptr;
    const QModelIndex current = tree()->currentIndex();
    return current.isValid() ? item(tree()->treeModel()->nodeOf(current)) : nullptr;
}

void TreeAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
}

void TreeAccessible::focusMoved(DumpTreeControl *tree, NodeId node) {
    if (!QAccessible::isActive()) return;
    TreeAccessible *t = treeInterface(tree);
    if (QAccessibleInterface *i = t ? t->item(node) : nullptr) {
        QAccessibleEvent event(i, QAccessible::Focus);
        QAccessible::updateAccessibility(&event);
    }
}

void TreeAccessible::selected(DumpTreeControl *tree, NodeId node) {
    if (!QAccessible::isActive()) return;
    TreeAccessible *t = treeInterface(tree);
    if (QAccessibleInterface *i = t ? t->item(node) : nullptr) {
        QAccessibleEvent event(i, QAccessible::Selection);
        QAccessible::updateAccessibility(&event);
    }
}

void TreeAccessible::expansionChanged(DumpTreeControl *tree, NodeId node) {
    if (!QAccessible::isActive()) return;
    TreeAccessible *t = treeInterface(tree);
    if (QAccessibleInterface *i = t ? t->item(node) : nullptr) {
        QAccessible::State changed;
        changed.expanded = true;
        changed.collapsed = true;
        QAccessibleStateChangeEvent event(i, changed);
        QAccessible::updateAccessibility(&event);
    }
}
