// The tree pane's model: the items of the document's dump as rows.
//
// A dump can hold millions of items. The model keeps only what the tree
// needs beyond the compact store: one expanded flag per item and the list of
// rows now visible (item ids in display order). It is a flat list model; the
// tree control draws indentation and expand buttons itself, so its cost
// follows the rows on screen, not the items.
#pragma once

#include <QAbstractListModel>
#include <vector>

#include "model/dump_store.h"
#include "model/field_names.h"

class DumpTreeModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using NodeId = varnel::DumpStore::NodeId;
    static constexpr NodeId kNoNode = varnel::DumpStore::kNoNode;

    enum Role {
        DepthRole = Qt::UserRole + 1,  // int: 0 for a top-level item
        HasChildrenRole,               // bool
        ExpandedRole,                  // bool
        ValueRole,                     // QString: one-line preview of the first value line
        OffsetRole,                    // QString: the offset as an unsigned number
        HeaderLengthRole,              // int
        ContentLengthRole,             // int
    };

    explicit DumpTreeModel(QObject *parent = nullptr);

    // Shows the store's top-level items, all collapsed; nullptr shows none.
    // With field names, labels and values show the names the definitions
    // give. The store and the names must stay until the next call.
    void setStore(const varnel::DumpStore *store, const varnel::FieldNames *names = nullptr);
    const varnel::DumpStore *store() const { return store_; }

    // The row showing the node; invalid while an ancestor is collapsed.
    QModelIndex indexOf(NodeId id) const;
    NodeId nodeOf(const QModelIndex &index) const;

    bool hasChildren(NodeId id) const;
    bool isExpanded(NodeId id) const;
    int depth(NodeId id) const;

    void expand(NodeId id);
    void collapse(NodeId id);
    // Expands the node and every node below it, in one change of rows.
    void expandSubtree(NodeId id);
    // Collapses the node and every node below it.
    void collapseSubtree(NodeId id);
    // Every item with children expanded, or none: one reset of the rows.
    void expandEverything();
    void collapseEverything();
    // Expands the node's ancestors, so that it gets a row.
    void reveal(NodeId id);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

  private:
    int rowOf(NodeId id) const;
    // In id order: the id after the node's last descendant.
    NodeId subtreeEnd(NodeId id) const;
    // Removes the rows of the visible items below the item at `row`.
    void removeVisible(int row, NodeId id);
    void setSubtreeExpanded(NodeId id, bool expand);
    // Number of rows the items below id take, given the flags.
    std::size_t countVisible(NodeId id) const;
    // The visible items below id, in display order, written from `out` on.
    void writeVisible(NodeId id, NodeId *out) const;
    // Inserts the rows of the visible items below the item at `row`.
    void insertVisible(int row, NodeId id);

    const varnel::DumpStore *store_ = nullptr;
    const varnel::FieldNames *names_ = nullptr;
    std::vector<NodeId> rows_;
    std::vector<bool> expanded_;  // one bit per item
    bool rowsInIdOrder_ = true;   // false only for dumps whose levels jump about
};
