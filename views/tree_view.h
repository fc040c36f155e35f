// Left pane of a document window: the items of the document's dump as a
// tree (DumpTreeModel in DumpTreeControl), with the search bar above it.
//
// A click on a row, or a row chosen with the keys, selects its item through
// the selection; whatever selects an item elsewhere (a caret move, the
// problems list, a search) makes its row current here, its ancestors
// expanded. The pane keeps item ids only, and none across a reload.
#pragma once

#include <cstdint>
#include <vector>

#include <QHeaderView>
#include <QWidget>

#include "model/dump_store.h"
#include "views/tree_control.h"
#include "views/tree_model.h"

namespace varnel {
class Document;
class Selection;
}  // namespace varnel

class ItemActions;
class ItemSearchBar;
class QMenu;

class CAsn1TreeView : public QWidget {
    Q_OBJECT
  public:
    using NodeId = varnel::DumpStore::NodeId;
    static constexpr NodeId kNoNode = varnel::DumpStore::kNoNode;

    CAsn1TreeView(varnel::Document &document, varnel::Selection &selection,
                  QWidget *parent = nullptr);
    ~CAsn1TreeView() override;

    // Fills the tree from the document's dump and expands the first
    // top-level item (after every load).
    void LoadDump();
    // Selects the node's item, as a click on its row does.
    void ShowItem(NodeId node);
    // Expands the node and every node below it.
    void ExpandAll(NodeId node);
    // Collapses the node and every node below it; a selection inside moves
    // to the node.
    void collapseAll(NodeId node);
    // Every item expanded, or only the top level shown.
    void expandEverything();
    void collapseEverything();

    // The node's context menu (copy, save, expand and collapse, find); the
    // caller owns it.
    QMenu *createContextMenu(NodeId node, QWidget *parent);

    // Shows the search bar with the focus in its text field.
    void openSearchBar();
    ItemSearchBar *searchBar() const { return searchBar_; }
    ItemActions *itemActions() const { return actions_; }

    // Columns beside the label, shown or hidden from the header's context
    // menu; the choice is kept in the settings.
    QHeaderView *header() const { return header_; }
    bool isColumnShown(int column) const;
    void setColumnShown(int column, bool shown);

    const varnel::Document &document() const { return document_; }
    DumpTreeModel *model() const { return model_; }
    DumpTreeControl *tree() const { return tree_; }
    // The item of the current row.
    NodeId currentNode() const;

    // What the user did to the rows of a state that the next one extends
    // (a load's first items, then more of them): which items were expanded
    // or collapsed, and the item at the top of the view. Put back on the
    // next state, where the same ids are the same items.
    struct RowsKept {
        std::vector<std::uint8_t> shape;  // per item: 0 no children, 1 collapsed, 2 expanded
        NodeId top = kNoNode;
    };
    RowsKept keepRows() const;
    void restoreRows(const RowsKept &kept);

  signals:
    // A line for the status bar (copy refused, file saved...).
    void statusMessage(const QString &text);
    // 解码为...: the user wants to choose the type the item is named as.
    void decodeAsWanted(NodeId node);

  protected:
    void changeEvent(QEvent *event) override;

  private:
    void retranslateUi();
    bool isNode(NodeId node) const;
    void onCurrentChanged(const QModelIndex &current);
    // Makes the node's row current, revealing it.
    void selectNode(NodeId node);
    void showHeaderMenu(const QPoint &pos);
    void showContextMenu(const QModelIndex &index, const QPoint &pos);
    void fitLabelColumn();
    // The visual index of the last column shown.
    int lastShownColumn() const;
    // After rows were reset or removed: the shown item stays selected, or
    // its nearest visible ancestor is.
    void keepSelectionVisible(NodeId shown);

    varnel::Document &document_;  // grafts contained items when they are expanded
    varnel::Selection &selection_;
    DumpTreeModel *model_;
    DumpTreeControl *tree_;
    QHeaderView *header_;
    ItemSearchBar *searchBar_;
    ItemActions *actions_;
    bool selecting_ = false;  // a selection made here, not by the user
    // The user sized the label column (now or in an earlier window): loads
    // leave its width alone.
    bool labelWidthKept_ = false;
};
