// The tree pane's model: the items of the document's dump as rows.
//
// A dump can hold millions of items. The model keeps only what the tree
// needs beyond the compact store: one expanded flag per item and the list of
// rows now visible (item ids in display order). While the rows are the items
// 0 .. n-1 in order (a document opened with its one top-level item expanded,
// or everything expanded) that list is not kept at all: row r shows item r,
// and the list is made only when a change breaks that. It is a flat list model; the
// tree control draws indentation and expand buttons itself, so its cost
// follows the rows on screen, not the items.
#pragma once

#include <QAbstractListModel>
#include <functional>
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
    // Other names for the same items: the rows stay as they are, their
    // texts are read again.
    void setNames(const varnel::FieldNames *names);

    // Items held as encodings in an item's bytes (an extension value, a
    // key) are added to the store when the item is expanded: the grafter
    // adds them below the item, or below every item of its subtree
    // (`subtree`). With field names, such an item shows an expand button
    // until it was tried.
    using Grafter = std::function<void(NodeId id, bool subtree)>;
    void setGrafter(Grafter grafter) { grafter_ = std::move(grafter); }
    // The store got items below `wrapper` (by the grafter or elsewhere).
    void noteGrafted(NodeId wrapper);

    // The row showing the node; invalid while an ancestor is collapsed.
    QModelIndex indexOf(NodeId id) const;
    NodeId nodeOf(const QModelIndex &index) const;

    bool hasChildren(NodeId id) const;
    bool isExpanded(NodeId id) const;
    int depth(NodeId id) const;

    void expand(NodeId id);
    void collapse(NodeId id);
    // Expands the node and every node below it, in one change of rows;
    // with `contained`, the encodings held in the subtree's items first.
    void expandSubtree(NodeId id, bool contained = true);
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
    std::size_t rowTotal() const { return identityRows_ ? identityRows_ : rows_.size(); }
    NodeId rowAt(std::size_t row) const { return identityRows_ ? NodeId(row) : rows_[row]; }
    // Makes rows_ hold the rows, before a change to them.
    void listRows();
    // Drops rows_ where the rows are the items 0 .. n-1 in order.
    void dropIdentityRows();
    // The item of the load's dump that a grafted item is shown below (the
    // item itself for the dump's own).
    NodeId anchorOf(NodeId id) const;
    // Lets the grafter add items below id (or its subtree); the rows and
    // flags follow the store.
    void graftBelow(NodeId id, bool subtree);
    // In id order: the id after the node's last descendant.
    NodeId subtreeEnd(NodeId id) const;
    // Items were grafted into the store: the id-order shortcuts no longer hold.
    bool grafted() const { return store_->size() != store_->dump_size(); }
    // Removes the rows of the visible items below the item at `row`.
    void removeVisible(int row, NodeId id);
    void setSubtreeExpanded(NodeId id, bool expand, bool contained = false);
    // Number of rows the items below id take, given the flags.
    std::size_t countVisible(NodeId id) const;
    // The visible items below id, in display order, written from `out` on.
    void writeVisible(NodeId id, NodeId *out) const;
    // Inserts the rows of the visible items below the item at `row`.
    void insertVisible(int row, NodeId id);

    const varnel::DumpStore *store_ = nullptr;
    const varnel::FieldNames *names_ = nullptr;
    Grafter grafter_;
    std::vector<NodeId> rows_;      // empty while identityRows_ stands for it
    std::size_t identityRows_ = 0;  // > 0: row r shows item r, for r below it
    std::vector<bool> expanded_;    // one bit per item
    bool rowsInIdOrder_ = true;     // false only for dumps whose levels jump about
};
