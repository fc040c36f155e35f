// Left pane of a document window: the items of the dump as a tree.
//
// A dump can hold millions of items. The model keeps only what the tree
// needs beyond the compact store: one expanded flag and one depth per item
// and the list of rows now visible (item ids in display order). The control
// is a list view with uniform rows that draws indentation and expand
// buttons itself, so its cost follows the rows on screen, not the items.
#pragma once

#include <QAbstractListModel>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QWidget>
#include <cstdint>
#include <vector>

#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/model/dump_store.h"

using varnel::ItemRecord;

class DumpTreeModel : public QAbstractListModel {
    Q_OBJECT
  public:
    using NodeId = varnel::DumpStore::NodeId;
    static constexpr NodeId kNoNode = varnel::DumpStore::kNoNode;

    enum Role {
        DepthRole = Qt::UserRole + 1,  // int: 0 for a top-level item
        HasChildrenRole,               // bool
        ExpandedRole,                  // bool
    };

    explicit DumpTreeModel(QObject *parent = nullptr);

    // Shows the store's top-level items, all collapsed.
    void SetStore(const varnel::DumpStore *store);
    const varnel::DumpStore *store() const { return store_; }

    // The row showing the node; invalid while an ancestor is collapsed.
    QModelIndex IndexOf(NodeId id) const;
    NodeId NodeOf(const QModelIndex &index) const;

    bool HasChildren(NodeId id) const;
    bool IsExpanded(NodeId id) const;
    int Depth(NodeId id) const;

    void Expand(NodeId id);
    void Collapse(NodeId id);
    // Expands the node and every node below it, in one change of rows.
    void ExpandSubtree(NodeId id);
    // Expands the node's ancestors, so that it gets a row.
    void Reveal(NodeId id);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

  private:
    int RowOf(NodeId id) const;
    // Number of rows the items below id take, given the flags.
    std::size_t CountVisible(NodeId id) const;
    // The visible items below id, in display order, written from `out` on.
    void WriteVisible(NodeId id, NodeId *out) const;
    // Inserts the rows of the visible items below the item at `row`.
    void InsertVisible(int row, NodeId id);

    const varnel::DumpStore *store_ = nullptr;
    std::vector<NodeId> rows_;
    std::vector<bool> expanded_;    // one bit per item
    bool rows_in_id_order_ = true;  // false only for dumps whose levels jump about
};

// Paints one row: indentation, expand button, marker icon, label.
class DumpTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kIndent = 16;
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the expand button of a row at this depth is drawn.
    static QRect ButtonRect(const QRect &row, int depth);
};

class DumpTreeControl : public QListView {
    Q_OBJECT
  public:
    explicit DumpTreeControl(QWidget *parent = nullptr);

    DumpTreeModel *tree_model() const;
    bool isExpanded(const QModelIndex &index) const;
    bool in_mouse_press() const { return in_mouse_press_; }

  signals:
    // A press on a row, its expand button included.
    void nodeClicked(const QModelIndex &index);

  protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

  private:
    void Toggle(const QModelIndex &index);
    bool in_mouse_press_ = false;
};

class CAsn1TreeView : public QWidget {
    Q_OBJECT
  public:
    using NodeId = varnel::DumpStore::NodeId;
    static constexpr NodeId kNoNode = varnel::DumpStore::kNoNode;

    explicit CAsn1TreeView(QWidget *parent = nullptr);
    ~CAsn1TreeView() override;

    // Takes the dump read by the loader, fills the tree and expands the
    // first top-level item.
    void LoadDump(varnel::DumpStore &&store);
    // Pane links, set once by the loader.
    void SetLinks(CAsn1HexView *hex_view, CAsn1InfoView *info_view);

    // Selects and shows the innermost item of node's subtree that holds
    // the offset. False (nothing changed) when no item holds it.
    bool SelectItemAtOffset(NodeId node, std::uint64_t offset);
    // Shows one node in the other panes; clicked also moves the hex caret.
    void ShowItem(NodeId node, bool clicked);
    // Expands the node and every node below it.
    void ExpandAll(NodeId node);

    const varnel::DumpStore &store() const { return store_; }
    DumpTreeModel *model() const { return model_; }
    DumpTreeControl *tree() const { return tree_; }
    NodeId first_top_level() const;
    NodeId current_node() const;

  private:
    void OnCurrentChanged(const QModelIndex &current);
    void SelectNode(NodeId node);

    varnel::DumpStore store_;
    DumpTreeModel *model_;
    DumpTreeControl *tree_;
    // Not owned; cleared by Qt when a pane goes first.
    QPointer<CAsn1HexView> hex_view_;
    QPointer<CAsn1InfoView> info_view_;
    bool selecting_ = false;  // a selection made here, not by the user
};
