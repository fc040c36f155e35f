// Left pane of a document window: the items of the dump as a tree. The tree
// is a model over the compact dump store; the view asks only for the rows it
// shows.
#pragma once

#include <QAbstractItemModel>
#include <QPointer>
#include <QTreeView>
#include <QWidget>
#include <cstdint>

#include "views/model/dump_store.h"

#include "views/hex_view.h"
#include "views/info_view.h"

using varnel::ItemRecord;

// The dump store as an item model: one column, one row per item, the item's
// node id as the index's internal id.
class DumpTreeModel : public QAbstractItemModel {
    Q_OBJECT
  public:
    using NodeId = varnel::DumpStore::NodeId;

    explicit DumpTreeModel(QObject *parent = nullptr);

    void SetStore(const varnel::DumpStore *store);
    const varnel::DumpStore *store() const { return store_; }

    QModelIndex IndexOf(NodeId id) const;
    NodeId NodeOf(const QModelIndex &index) const;

    QModelIndex index(int row, int column, const QModelIndex &parent = {}) const override;
    QModelIndex parent(const QModelIndex &child) const override;
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    bool hasChildren(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

  private:
    const varnel::DumpStore *store_ = nullptr;
};

// The tree control: reports clicks (expand button included) apart from
// selection changes, and expands large subtrees in one layout pass.
class DumpTreeControl : public QTreeView {
    Q_OBJECT
  public:
    explicit DumpTreeControl(QWidget *parent = nullptr);

    // Expands `index` and every node below it that has children.
    void ExpandSubtree(const QModelIndex &index);
    bool in_mouse_press() const { return in_mouse_press_; }

  signals:
    void nodeClicked(const QModelIndex &index);

  protected:
    void mousePressEvent(QMouseEvent *event) override;

  private:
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
