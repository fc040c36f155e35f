// Left pane of a document window: the items of the dump as a tree.
//
// A dump can hold millions of items. The model keeps only what the tree
// needs beyond the compact store: one expanded flag and one depth per item
// and the list of rows now visible (item ids in display order). The control
// is a list view with uniform rows that draws indentation and expand
// buttons itself, so its cost follows the rows on screen, not the items.
#pragma once

#include <QAbstractListModel>
#include <QHeaderView>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>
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
        ValueRole,                     // QString: one-line preview of the first value line
        OffsetRole,                    // QString: the offset as an unsigned number
        HeaderLengthRole,              // int
        ContentLengthRole,             // int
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
    // Collapses the node and every node below it.
    void CollapseSubtree(NodeId id);
    // Every item with children expanded, or none: one reset of the rows.
    void ExpandEverything();
    void CollapseEverything();
    // Expands the node's ancestors, so that it gets a row.
    void Reveal(NodeId id);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

  private:
    int RowOf(NodeId id) const;
    // Removes the rows of the visible items below the item at `row`.
    void RemoveVisible(int row, NodeId id);
    void SetSubtreeExpanded(NodeId id, bool expand);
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

// Columns of the tree pane's header. The label column always shows; the
// others can be hidden from the header's context menu.
enum TreeColumn : int {
    kLabelColumn = 0,
    kValueColumn,
    kOffsetColumn,
    kHeaderLengthColumn,
    kContentLengthColumn,
    kTreeColumnCount
};

// Paints one row: indentation, expand button, marker icon, label, then the
// texts of the other shown columns at the header's section positions.
class DumpTreeDelegate : public QStyledItemDelegate {
    Q_OBJECT
  public:
    static constexpr int kIndent = 16;
    explicit DumpTreeDelegate(QObject *parent = nullptr) : QStyledItemDelegate(parent) {}
    // The header whose sections place the columns; without one only the
    // label is painted, across the whole row.
    void SetHeader(const QHeaderView *header) { header_ = header; }
    // The text of a column other than the label, for a row.
    static QString ColumnText(const QModelIndex &index, int column);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the expand button of a row at this depth is drawn.
    static QRect ButtonRect(const QRect &row, int depth);

  private:
    QPointer<const QHeaderView> header_;
};

class DumpTreeControl : public QListView {
    Q_OBJECT
  public:
    explicit DumpTreeControl(QWidget *parent = nullptr);

    DumpTreeModel *tree_model() const;
    bool isExpanded(const QModelIndex &index) const;
    bool in_mouse_press() const { return in_mouse_press_; }
    // A header placed above the rows, inside the frame, scrolled with them.
    void SetHeader(QHeaderView *header);
    // Lays the rows out again later (after the columns changed width).
    void RelayoutLater() { scheduleDelayedItemsLayout(); }

    // What the keys beyond the plain ones ask for.
    enum class Command { collapse_subtree, expand_everything, collapse_everything };

  signals:
    // A press on a row, its expand button included.
    void nodeClicked(const QModelIndex &index);
    void commandRequested(DumpTreeControl::Command command, const QModelIndex &index);
    // The context menu for a row (by mouse: the row under it; by keyboard:
    // the current row), at a point of the viewport.
    void contextMenuWanted(const QModelIndex &index, const QPoint &pos);

  protected:
    void updateGeometries() override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void Toggle(const QModelIndex &index);
    bool in_mouse_press_ = false;
    QHeaderView *header_ = nullptr;
    QTimer relayout_timer_;
};

class ItemSearchBar;
class QMenu;

class CAsn1TreeView : public QWidget {
    Q_OBJECT
  public:
    using NodeId = varnel::DumpStore::NodeId;
    static constexpr NodeId kNoNode = varnel::DumpStore::kNoNode;

    // Clipboard copies larger than this are refused (the texts run to
    // several times the bytes); saving to a file has no such limit.
    static constexpr std::uint64_t kMaxCopyBytes = std::uint64_t{16} << 20;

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
    // Collapses the node and every node below it; a selection inside moves
    // to the node.
    void CollapseAll(NodeId node);
    // Every item expanded, or only the top level shown.
    void ExpandEverything();
    void CollapseEverything();

    // Selects the node, revealing it, and shows it as a click would.
    void SelectAndShow(NodeId node);

    // Copying and saving an item: the bytes [offset, offset + header length
    // + content length) of the shown data, or the item's part of the dump.
    // False, with a statusMessage, when the bytes are not all there (or too
    // many for the clipboard) or the file cannot be written.
    enum class CopyFormat { hex, base64, pem, dump_text };
    bool CopyItem(NodeId node, CopyFormat format);
    bool SaveItem(NodeId node, const QString &path, bool pem);
    // Asks for the file first.
    void SaveItemAs(NodeId node, bool pem);

    // The node's context menu (copy, save, expand and collapse); the caller
    // owns it.
    QMenu *CreateContextMenu(NodeId node, QWidget *parent);

    // Search from the current item (see varnel::ItemSearch): the match is
    // selected and shown as a click would. False when nothing matches.
    bool FindText(const QString &query, bool forward);
    // Search of the shown bytes for a byte sequence typed as hex, from the
    // hex caret: the caret goes onto the hit, which is selected.
    enum class FindBytesResult { found, not_found, bad_query };
    FindBytesResult FindBytes(const QString &hex_query, bool forward);

    // Shows the search bar with the focus in its text field.
    void OpenSearchBar();
    ItemSearchBar *search_bar() const { return search_bar_; }

    // Columns beside the label, shown or hidden from the header's context
    // menu; the choice is kept in the settings.
    QHeaderView *header() const { return header_; }
    bool IsColumnShown(int column) const;
    void SetColumnShown(int column, bool shown);

    const varnel::DumpStore &store() const { return store_; }
    DumpTreeModel *model() const { return model_; }
    DumpTreeControl *tree() const { return tree_; }
    NodeId first_top_level() const;
    NodeId current_node() const;

  signals:
    // A line for the status bar (search not found, copy refused...).
    void statusMessage(const QString &text);

  private:
    void OnCurrentChanged(const QModelIndex &current);
    void SelectNode(NodeId node);
    void OnFindRequested(const QString &text, int mode, bool forward);
    void ShowHeaderMenu(const QPoint &pos);
    void ShowContextMenu(const QModelIndex &index, const QPoint &pos);
    void FitLabelColumn();
    // After rows were reset or removed: the shown item stays selected, or
    // its nearest visible ancestor is.
    void KeepSelectionVisible(NodeId shown);

    varnel::DumpStore store_;
    DumpTreeModel *model_;
    DumpTreeControl *tree_;
    QHeaderView *header_;
    ItemSearchBar *search_bar_;
    // Not owned; cleared by Qt when a pane goes first.
    QPointer<CAsn1HexView> hex_view_;
    QPointer<CAsn1InfoView> info_view_;
    bool selecting_ = false;  // a selection made here, not by the user
};
