// The tree pane's control: a list view with uniform rows over
// DumpTreeModel, whose delegate draws each row's indentation, expand button,
// label and the texts of the shown columns.
#pragma once

#include <QHeaderView>
#include <QListView>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTimer>

class DumpTreeModel;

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
    void setHeader(const QHeaderView *header) { header_ = header; }
    // The text of a column other than the label, for a row.
    static QString columnText(const QModelIndex &index, int column);
    void paint(QPainter *painter, const QStyleOptionViewItem &option,
               const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    // Where the expand button of a row at this depth is drawn.
    static QRect buttonRect(const QRect &row, int depth);

  private:
    QPointer<const QHeaderView> header_;
};

class DumpTreeControl : public QListView {
    Q_OBJECT
  public:
    // Rows laid out in one go; larger lists are laid out in slices of it.
    static constexpr int kLayoutBatch = 50000;
    explicit DumpTreeControl(QWidget *parent = nullptr);

    DumpTreeModel *treeModel() const;
    // Also watches the rows for the items' expanded states.
    void setModel(QAbstractItemModel *model) override;
    bool isExpanded(const QModelIndex &index) const;
    bool inMousePress() const { return inMousePress_; }
    // A header placed above the rows, inside the frame, scrolled with them.
    void setHeader(QHeaderView *header);
    // Lays the rows out again later (after the columns changed width).
    void relayoutLater() { scheduleDelayedItemsLayout(); }

    // What the keys beyond the plain ones ask for.
    enum class Command { collapseSubtree, expandEverything, collapseEverything };

  signals:
    // A press on a row, its expand button included.
    void nodeClicked(const QModelIndex &index);
    void commandRequested(DumpTreeControl::Command command, const QModelIndex &index);
    // The context menu for a row (by mouse: the row under it; by keyboard:
    // the current row), at a point of the viewport.
    void contextMenuWanted(const QModelIndex &index, const QPoint &pos);

  protected:
    void updateGeometries() override;
    // The list's own notices speak of flat rows; these speak of the items
    // of the tree (views/tree_accessible.h).
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected,
                          const QItemSelection &deselected) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void contextMenuEvent(QContextMenuEvent *event) override;

  private:
    void toggle(const QModelIndex &index);
    bool inMousePress_ = false;
    QHeaderView *header_ = nullptr;
    QTimer relayoutTimer_;
};
