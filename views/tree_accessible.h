// What assistive technology hears of the item tree: a tree whose items
// follow the dump's structure (an item's children are its own, shown while
// it is expanded), each with its label, value and expanded or collapsed
// state. The control draws a flat list of rows; these interfaces give it
// the levels back.
#pragma once

#include <QAccessibleWidget>
#include <QPointer>
#include <unordered_map>

#include "model/dump_store.h"

class DumpTreeControl;

class TreeAccessible : public QAccessibleWidget {
  public:
    using NodeId = varnel::DumpStore::NodeId;

    explicit TreeAccessible(DumpTreeControl *tree);
    ~TreeAccessible() override;

    int childCount() const override;
    QAccessibleInterface *child(int index) const override;
    int indexOfChild(const QAccessibleInterface *child) const override;
    QAccessibleInterface *childAt(int x, int y) const override;
    QAccessibleInterface *focusChild() const override;

    // The interface of a node's item (made once, kept until the rows are
    // reset); null for no node.
    QAccessibleInterface *item(NodeId node) const;

    // Registers the interface for every tree control (once).
    static void install();
    // Tells assistive technology that a node's item gained the focus, was
    // selected, or was expanded or collapsed.
    static void focusMoved(DumpTreeControl *tree, NodeId node);
    static void selected(DumpTreeControl *tree, NodeId node);
    static void expansionChanged(DumpTreeControl *tree, NodeId node);

  private:
    DumpTreeControl *tree() const;
    void forgetItems();

    mutable std::unordered_map<NodeId, QAccessible::Id> items_;
    QObject *watcher_ = nullptr;  // hears the model's resets
};
