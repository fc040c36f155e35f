/*
 * Builds the tree pane: a search bar above a DumpTreeControl over a DumpTreeModel, with a header
 * whose shown columns and widths are stored in QSettings. The pane follows the document:
 * aboutToReload clears the model's store, reloaded calls LoadDump, and grafts and name changes are
 * passed on to the model. The current row and the shared Selection follow each other: clicks and
 * keyboard moves call set_item, and itemChanged reaches selectNode, which sets selecting_ so that
 * its own change of the current row is not sent back. keepRows and restoreRows carry the expanded
 * shape and the top row across a change of the store.
 */
#include "views/tree_view.h"

#include <QScrollBar>

#include <QEvent>
#include <QMenu>
#include <QSettings>
#include <QSignalBlocker>
#include <QStandardItemModel>
#include <QVBoxLayout>
#include <algorithm>

#include "model/document.h"
#include "model/dump_text.h"
#include "model/selection.h"
#include "views/item_actions.h"
#include "views/search_bar.h"

namespace {

// The label column's entry is null; every loop that reads these keys starts at kValueColumn.
const char *const kColumnSettingKeys[kTreeColumnCount] = {
    nullptr, "TreeColumns/value", "TreeColumns/offset", "TreeColumns/header_length",
    "TreeColumns/content_length"};

const char kColumnWidthsKey[] = "TreeColumns/widths";

bool columnShownByDefault(int column) {
    return column == kValueColumn;
}

}  // namespace

CAsn1TreeView::CAsn1TreeView(varnel::Document &document, varnel::Selection &selection,
                             QWidget *parent)
    : QWidget(parent),
      document_(document),
      selection_(selection),
      model_(new DumpTreeModel(this)),
      tree_(new DumpTreeControl(this)),
      header_(new QHeaderView(Qt::Horizontal)),
      searchBar_(new ItemSearchBar(document, selection, this)),
      actions_(new ItemActions(document, this)) {
    tree_->setObjectName(QStringLiteral("tree_control"));
    tree_->setModel(model_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar_);
    layout->addWidget(tree_);

    header_->setObjectName(QStringLiteral("tree_header"));
    // The header's titles come from a model with no rows, one column per TreeColumn. It must be
    // set before retranslateUi writes the labels into it.
    auto *titles = new QStandardItemModel(0, kTreeColumnCount, header_);
    header_->setModel(titles);
    retranslateUi();
    header_->setSectionsMovable(false);
    header_->setSectionsClickable(false);
    header_->setStretchLastSection(true);  // the last shown column takes the rest
    header_->setHighlightSections(false);
    header_->setSectionResizeMode(QHeaderView::Interactive);
    header_->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    header_->setContextMenuPolicy(Qt::CustomContextMenu);
    // Default widths are counted in the width of the digit 0 in the pane's font. The label column
    // also gets room for twelve levels of indentation.
    const int chars = fontMetrics().horizontalAdvance(QLatin1Char('0'));
    header_->resizeSection(kLabelColumn, 12 * DumpTreeDelegate::kIndent + 20 * chars);
    header_->resizeSection(kValueColumn, 36 * chars);
    header_->resizeSection(kOffsetColumn, 10 * chars);
    header_->resizeSection(kHeaderLengthColumn, 7 * chars);
    header_->resizeSection(kContentLengthColumn, 10 * chars);
    const QSettings settings;
    for (int column = kValueColumn; column < kTreeColumnCount; ++column) {
        const bool shown =
            settings.value(QLatin1String(kColumnSettingKeys[column]), columnShownByDefault(column))
                .toBool();
        header_->setSectionHidden(column, !shown);
    }
    // Widths the user gave the columns, kept for the next window.
    // The label column's is kept only once the user sized it (0 until
    // then): each load fits it to the rows till then.
    const QVariantList widths = settings.value(QLatin1String(kColumnWidthsKey)).toList();
    // A stored width of 0 or less keeps the default. A positive label width marks it as chosen by
    // the user, so later loads do not fit the column again.
    for (int column = 0; column < kTreeColumnCount && column < widths.size(); ++column) {
        const int width = widths.at(column).toInt();
        if (width > 0) header_->resizeSection(column, width);
        if (width > 0 && column == kLabelColumn) labelWidthKept_ = true;
    }
    // Every resize saves the widths of all columns. The label column is saved as 0 until the user
    // has sized it. A resize of the stretched last shown column comes from the pane's width, so it
    // does not count as the user's choice.
    connect(header_, &QHeaderView::sectionResized, this, [this](int column) {
        // The stretched last column follows the pane, not the user.
        const bool stretched =
            header_->stretchLastSection() && header_->visualIndex(column) == lastShownColumn();
        if (column == kLabelColumn && !stretched) labelWidthKept_ = true;
        QVariantList now;
        for (int c = 0; c < kTreeColumnCount; ++c)
            now << (c == kLabelColumn && !labelWidthKept_ ? 0 : header_->sectionSize(c));
        QSettings().setValue(QLatin1String(kColumnWidthsKey), now);
    });
    tree_->setHeader(header_);
    connect(header_, &QHeaderView::customContextMenuRequested, this,
            &CAsn1TreeView::showHeaderMenu);

    connect(tree_, &DumpTreeControl::contextMenuWanted, this, &CAsn1TreeView::showContextMenu);
    connect(tree_, &DumpTreeControl::commandRequested, this,
            [this](DumpTreeControl::Command command, const QModelIndex &index) {
                // The key commands are carried out here so that they share the current-item
                // handling of the menu entries.
                switch (command) {
                    case DumpTreeControl::Command::collapseSubtree:
                        collapseAll(model_->nodeOf(index));
                        break;
                    case DumpTreeControl::Command::expandEverything:
                        expandEverything();
                        break;
                    case DumpTreeControl::Command::collapseEverything:
                        collapseEverything();
                        break;
                }
            });
    connect(searchBar_, &ItemSearchBar::closed, this,
            [this] { tree_->setFocus(Qt::OtherFocusReason); });

    connect(tree_, &DumpTreeControl::nodeClicked, this,
            [this](const QModelIndex &index) { ShowItem(model_->nodeOf(index)); });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { onCurrentChanged(current); });

    connect(actions_, &ItemActions::statusMessage, this, &CAsn1TreeView::statusMessage);

    // The model lets go of the store before the document replaces it, so no row is read from a
    // store that is going away.
    connect(&document_, &varnel::Document::aboutToReload, this,
            [this] { model_->setStore(nullptr); });
    connect(&document_, &varnel::Document::reloaded, this, &CAsn1TreeView::LoadDump);
    // Encodings held in an item's bytes are dumped when it is expanded; a
    // whole subtree only when it is small enough to be quick.
    model_->setGrafter([this](NodeId id, bool subtree) {
        // A subtree expansion asks the document for at most this many contained items.
        constexpr std::size_t kSubtreeItems = 20000;
        if (subtree)
            document_.expand_all_contained(id, kSubtreeItems, false);
        else
            document_.expand_contained(id);
    });
    connect(&document_, &varnel::Document::itemsGrafted, model_,
            [this](NodeId wrapper) { model_->noteGrafted(wrapper); });
    connect(&document_, &varnel::Document::namesChanged, this, [this] {
        // Names are passed on only while a store is shown; setNames would drop them otherwise.
        if (model_->store()) model_->setNames(&document_.field_names());
    });
    connect(&selection_, &varnel::Selection::itemChanged, this, &CAsn1TreeView::selectNode);
    LoadDump();
}

CAsn1TreeView::~CAsn1TreeView() = default;

bool CAsn1TreeView::isNode(NodeId node) const {
    return node != kNoNode && node < document_.store().size();
}

void CAsn1TreeView::LoadDump() {
    // The rows are cleared first, so a load whose outcome is not shown leaves the pane empty.
    model_->setStore(nullptr);
    if (!document_.outcome().shown()) return;
    model_->setStore(&document_.store(), &document_.field_names());
    // The first item opens as the engine dumped it; contained encodings
    // wait until the user expands their items.
    if (isNode(document_.first_top_level()))
        model_->expandSubtree(document_.first_top_level(), false);
    if (!labelWidthKept_) fitLabelColumn();
}

CAsn1TreeView::NodeId CAsn1TreeView::currentNode() const {
    return model_->nodeOf(tree_->currentIndex());
}

void CAsn1TreeView::ExpandAll(NodeId node) {
    if (!isNode(node)) return;
    model_->expandSubtree(node);
}

void CAsn1TreeView::selectNode(NodeId node) {
    if (!isNode(node) || !model_->store()) return;
    // The item's ancestors are expanded so that it has a row to select.
    model_->reveal(node);
    const QModelIndex index = model_->indexOf(node);
    if (!index.isValid() || tree_->currentIndex() == index) return;
    // The flag is saved and restored, so a nested call does not clear the flag set by an outer
    // one. While it is set, onCurrentChanged does not send the change back to the selection.
    const bool was = selecting_;
    selecting_ = true;
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(index);
    selecting_ = was;
}

void CAsn1TreeView::ShowItem(NodeId node) {
    if (!isNode(node)) return;
    selection_.set_item(node);
}

void CAsn1TreeView::onCurrentChanged(const QModelIndex &current) {
    // Selections made here and mouse presses (reported as clicks) are
    // handled elsewhere; what is left is the keyboard.
    if (selecting_ || tree_->inMousePress()) return;
    // The view makes the first row current, unselected, when it first gets
    // the focus; that is no choice of the user's.
    if (!tree_->selectionModel()->isSelected(current)) return;
    ShowItem(model_->nodeOf(current));
}

void CAsn1TreeView::fitLabelColumn() {
    // The rows are laid out anyway after a load: no second layout for this.
    const QSignalBlocker quiet(header_);
    // Wide enough for the rows shown at first, measured on the first few
    // thousand of them (a row's label starts after its depth's indentation,
    // the expand button and, on rows with diagnostics, the marker icon).
    constexpr int kRowsMeasured = 4000;
    const varnel::DumpStore &store = document_.store();
    const QFontMetrics metrics = tree_->fontMetrics();
    const int rows = std::min(model_->rowCount(), kRowsMeasured);
    int widest =
        metrics.horizontalAdvance(header_->model()->headerData(0, Qt::Horizontal).toString());
    for (int r = 0; r < rows; ++r) {
        const QModelIndex index = model_->index(r, 0);
        const NodeId id = model_->nodeOf(index);
        const int icon = store.has_error(id) || store.has_warning(id) ? 20 : 0;
        // The label as shown, field name included.
        const int text = metrics.horizontalAdvance(index.data(Qt::DisplayRole).toString());
        // Example: a row at depth 2 with a diagnostic and a 100 pixel label needs (2+1)*16 + 20 +
        // 100 = 168 pixels. Adding 16 gives 184, capped at 12 indents plus 40 widths of M.
        widest =
            std::max(widest, (model_->depth(id) + 1) * DumpTreeDelegate::kIndent + icon + text);
    }
    const int chars = metrics.horizontalAdvance(QLatin1Char('M'));
    header_->resizeSection(kLabelColumn,
                           std::min(widest + 16, 12 * DumpTreeDelegate::kIndent + 40 * chars));
}

int CAsn1TreeView::lastShownColumn() const {
    // Returns a visual index, or -1 when every section is hidden. The resize handler compares it
    // with visualIndex(column).
    for (int visual = header_->count() - 1; visual >= 0; --visual)
        if (!header_->isSectionHidden(header_->logicalIndex(visual))) return visual;
    return -1;
}

bool CAsn1TreeView::isColumnShown(int column) const {
    return column == kLabelColumn || (column > kLabelColumn && column < kTreeColumnCount &&
                                      !header_->isSectionHidden(column));
}

void CAsn1TreeView::setColumnShown(int column, bool shown) {
    if (column <= kLabelColumn || column >= kTreeColumnCount) return;
    // The choice is stored at once. The rows are laid out again and repainted because the delegate
    // paints the columns at the header's section positions.
    header_->setSectionHidden(column, !shown);
    QSettings().setValue(QLatin1String(kColumnSettingKeys[column]), shown);
    tree_->relayoutLater();
    tree_->viewport()->update();
}

void CAsn1TreeView::showHeaderMenu(const QPoint &pos) {
    // A new menu is made each time and deleted when it closes. Each toggle goes through
    // setColumnShown, so the choice is saved.
    auto *menu = new QMenu(this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (int column = kValueColumn; column < kTreeColumnCount; ++column) {
        QAction *action =
            menu->addAction(header_->model()->headerData(column, Qt::Horizontal).toString());
        action->setCheckable(true);
        action->setChecked(isColumnShown(column));
        connect(action, &QAction::toggled, this,
                [this, column](bool on) { setColumnShown(column, on); });
    }
    menu->popup(header_->mapToGlobal(pos));
}

void CAsn1TreeView::keepSelectionVisible(NodeId shown) {
    if (!isNode(shown)) return;
    const varnel::DumpStore &store = document_.store();
    NodeId visible = shown;
    // Walks up from the previously current item to the nearest item that still has a row after the
    // collapse or reset.
    while (visible != kNoNode && !model_->indexOf(visible).isValid())
        visible = store.parent(visible);
    if (visible == kNoNode) return;
    if (visible == shown) {
        selectNode(shown);  // a reset of the rows lost the current row
        return;
    }
    // The item lost its row, so its closest shown ancestor is made the selection. itemChanged is
    // connected to selectNode, which selects that ancestor's row.
    ShowItem(visible);
}

void CAsn1TreeView::collapseAll(NodeId node) {
    if (!isNode(node)) return;
    // The current item is read before the collapse, while its row still exists.
    const NodeId shown = currentNode();
    model_->collapseSubtree(node);
    keepSelectionVisible(shown);
}

void CAsn1TreeView::expandEverything() {
    const NodeId shown = currentNode();
    model_->expandEverything();
    keepSelectionVisible(shown);
    // The reset moves rows, so the view is scrolled back to the item that was current.
    if (shown != kNoNode) tree_->scrollTo(model_->indexOf(shown));
}

void CAsn1TreeView::collapseEverything() {
    const NodeId shown = currentNode();
    model_->collapseEverything();
    keepSelectionVisible(shown);
}

QMenu *CAsn1TreeView::createContextMenu(NodeId node, QWidget *parent) {
    auto *menu = new QMenu(parent);
    actions_->addToMenu(menu, node, this);
    menu->addSeparator();
    QAction *decodeAs =
        menu->addAction(tr("解码为..."), this, [this, node] { emit decodeAsWanted(node); });
    // The decode entry stays in the menu but is disabled when the menu is not for an item.
    decodeAs->setEnabled(isNode(node));
    decodeAs->setObjectName(QStringLiteral("decode_as"));
    menu->addSeparator();
    const bool empty = document_.store().empty();
    // Builds each later entry with its enabled state and the shortcut shown beside it.
    auto add = [&](const QString &text, bool enabled, auto &&slot, const QKeySequence &keys) {
        QAction *action = menu->addAction(text, this, slot);
        action->setEnabled(enabled);
        action->setShortcut(keys);
    };
    // Subtree entries need children, or a contained range that can still be grafted, as
    // hasChildren reports.
    const bool branch = isNode(node) && model_->hasChildren(node);
    add(
        tr("展开子树"), branch, [this, node] { ExpandAll(node); }, QKeySequence(Qt::Key_Asterisk));
    add(
        tr("折叠子树"), branch, [this, node] { collapseAll(node); }, QKeySequence(Qt::Key_Slash));
    add(
        tr("全部展开"), !empty, [this] { expandEverything(); },
        QKeySequence(Qt::CTRL | Qt::Key_Asterisk));
    add(
        tr("全部折叠"), !empty, [this] { collapseEverything(); },
        QKeySequence(Qt::CTRL | Qt::Key_Slash));
    menu->addSeparator();
    add(
        tr("查找..."), !empty, [this] { openSearchBar(); }, QKeySequence(Qt::CTRL | Qt::Key_F));
    return menu;
}

void CAsn1TreeView::showContextMenu(const QModelIndex &index, const QPoint &pos) {
    // The menu acts on the row clicked: every pane shows it first.
    if (index.isValid() && model_->nodeOf(index) != selection_.item())
        ShowItem(model_->nodeOf(index));
    QMenu *menu = createContextMenu(model_->nodeOf(index), this);
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->popup(tree_->viewport()->mapToGlobal(pos));
}

void CAsn1TreeView::openSearchBar() {
    searchBar_->open();
}

void CAsn1TreeView::retranslateUi() {
    auto *titles = static_cast<QStandardItemModel *>(header_->model());
    titles->setHorizontalHeaderLabels(
        {tr("结构"), tr("值"), tr("偏移"), tr("头长度"), tr("数据长度")});
    header_->setToolTip(tr("右击表头可显示或隐藏列"));
    // The accessible name is reset together with the titles, so it follows language changes.
    tree_->setAccessibleName(tr("结构"));  // what assistive technology calls the tree
}

void CAsn1TreeView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::LanguageChange) retranslateUi();
    QWidget::changeEvent(event);
}

CAsn1TreeView::RowsKept CAsn1TreeView::keepRows() const {
    RowsKept kept;
    const varnel::DumpStore *store = model_->store();
    if (!store) return kept;
    kept.shape.resize(store->size());
    for (NodeId id = 0; id < store->size(); ++id)
        kept.shape[id] = store->first_child(id) == kNoNode ? 0 : model_->isExpanded(id) ? 2 : 1;
    // A view still at its start needs no scrolling back (which would lay
    // out every row at once).
    if (tree_->verticalScrollBar()->value() > 0)
        kept.top = model_->nodeOf(tree_->indexAt(QPoint(1, 1)));
    return kept;
}

void CAsn1TreeView::restoreRows(const RowsKept &kept) {
    const varnel::DumpStore *store = model_->store();
    if (!store) return;
    // Only ids present in both the kept shape and the current store are read.
    const std::size_t n = std::min(kept.shape.size(), store->size());
    for (NodeId id = 0; id < n; ++id) {
        // Items that have no children now are skipped, as are items already in the kept state.
        // Each change goes through expand or collapse, so the rows follow one item at a time.
        if (kept.shape[id] == 0 || store->first_child(id) == kNoNode) continue;
        const bool expanded = kept.shape[id] == 2;
        if (expanded == model_->isExpanded(id)) continue;
        if (expanded)
            model_->expand(id);
        else
            model_->collapse(id);
    }
    // kept.top is kNoNode or out of range when nothing was recorded, and then the view is not
    // scrolled.
    if (kept.top < store->size()) {
        const QModelIndex top = model_->indexOf(kept.top);
        if (top.isValid()) tree_->scrollTo(top, QAbstractItemView::PositionAtTop);
    }
}
