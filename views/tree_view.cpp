#include "views/tree_view.h"

#include <QApplication>
#include <QBrush>
#include <QIcon>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <vector>

#include "views/hex_view.h"
#include "views/info_view.h"
#include "views/model/detail_text.h"
#include "views/model/dump_text.h"

namespace {

// A round badge with a glyph, for nodes whose lines carry diagnostics.
QIcon DiagnosticIcon(const QColor &fill, QChar glyph) {
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(QRectF(1, 1, 14, 14));
    QFont font = p.font();
    font.setPixelSize(12);
    font.setBold(true);
    p.setFont(font);
    p.setPen(Qt::white);
    p.drawText(QRectF(0, 0, 16, 16), Qt::AlignCenter, QString(glyph));
    p.end();
    return QIcon(pixmap);
}

const QIcon &ErrorIcon() {
    static const QIcon icon = DiagnosticIcon(QColor(200, 30, 30), QLatin1Char('!'));
    return icon;
}

const QIcon &WarningIcon() {
    static const QIcon icon = DiagnosticIcon(QColor(220, 140, 0), QLatin1Char('?'));
    return icon;
}

}  // namespace

// ---- DumpTreeModel ---------------------------------------------------------

DumpTreeModel::DumpTreeModel(QObject *parent) : QAbstractItemModel(parent) {}

void DumpTreeModel::SetStore(const varnel::DumpStore *store) {
    beginResetModel();
    store_ = store;
    endResetModel();
}

QModelIndex DumpTreeModel::IndexOf(NodeId id) const {
    if (!store_ || id >= store_->size()) return {};
    return createIndex(int(store_->row(id)), 0, quintptr(id));
}

DumpTreeModel::NodeId DumpTreeModel::NodeOf(const QModelIndex &index) const {
    if (!store_ || !index.isValid() || index.model() != this) return varnel::DumpStore::kNoNode;
    return NodeId(index.internalId());
}

QModelIndex DumpTreeModel::index(int row, int column, const QModelIndex &parent) const {
    if (!store_ || row < 0 || column != 0) return {};
    if (!parent.isValid()) {
        if (std::size_t(row) >= store_->top_level_count()) return {};
        return createIndex(row, 0, quintptr(store_->top_level(std::size_t(row))));
    }
    const NodeId p = NodeOf(parent);
    if (std::size_t(row) >= store_->child_count(p)) return {};
    return createIndex(row, 0, quintptr(store_->child(p, std::size_t(row))));
}

QModelIndex DumpTreeModel::parent(const QModelIndex &child) const {
    const NodeId id = NodeOf(child);
    if (id == varnel::DumpStore::kNoNode) return {};
    return IndexOf(store_->parent(id));
}

int DumpTreeModel::rowCount(const QModelIndex &parent) const {
    if (!store_) return 0;
    if (!parent.isValid()) return int(store_->top_level_count());
    if (parent.column() != 0) return 0;
    return int(store_->child_count(NodeOf(parent)));
}

int DumpTreeModel::columnCount(const QModelIndex &) const {
    return 1;
}

bool DumpTreeModel::hasChildren(const QModelIndex &parent) const {
    if (!store_) return false;
    if (!parent.isValid()) return store_->top_level_count() > 0;
    return parent.column() == 0 &&
           store_->first_child(NodeOf(parent)) != varnel::DumpStore::kNoNode;
}

QVariant DumpTreeModel::data(const QModelIndex &index, int role) const {
    const NodeId id = NodeOf(index);
    if (id == varnel::DumpStore::kNoNode) return {};
    switch (role) {
        case Qt::DisplayRole:
            return varnel::dump_text_to_qstring(store_->label(id));
        case Qt::DecorationRole:
            if (store_->has_error(id)) return ErrorIcon();
            if (store_->has_warning(id)) return WarningIcon();
            return {};
        case Qt::ForegroundRole:
            if (store_->has_error(id)) return QBrush(QColor(190, 0, 0));
            if (store_->has_warning(id)) return QBrush(QColor(160, 90, 0));
            return {};
        default:
            return {};
    }
}

Qt::ItemFlags DumpTreeModel::flags(const QModelIndex &index) const {
    const NodeId id = NodeOf(index);
    if (id == varnel::DumpStore::kNoNode) return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (store_->first_child(id) == varnel::DumpStore::kNoNode) f |= Qt::ItemNeverHasChildren;
    return f;
}

// ---- DumpTreeControl -------------------------------------------------------

DumpTreeControl::DumpTreeControl(QWidget *parent) : QTreeView(parent) {
    setHeaderHidden(true);
    setUniformRowHeights(true);  // lets the view skip measuring each row
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(false);
    setRootIsDecorated(true);
    setExpandsOnDoubleClick(true);
}

void DumpTreeControl::ExpandSubtree(const QModelIndex &root) {
    QAbstractItemModel *m = model();
    if (!m || !root.isValid()) return;
    // While a layout is pending, expand() only records the node; the one
    // layout afterwards builds all rows at once.
    scheduleDelayedItemsLayout();
    std::vector<QModelIndex> pending{root};
    while (!pending.empty()) {
        const QModelIndex index = pending.back();
        pending.pop_back();
        if (!m->hasChildren(index)) continue;
        expand(index);
        const int rows = m->rowCount(index);
        for (int r = 0; r < rows; ++r) {
            const QModelIndex child = m->index(r, 0, index);
            if (!(m->flags(child) & Qt::ItemNeverHasChildren)) pending.push_back(child);
        }
    }
}

void DumpTreeControl::mousePressEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    in_mouse_press_ = true;
    QTreeView::mousePressEvent(event);
    in_mouse_press_ = false;
    if (index.isValid() && event->button() == Qt::LeftButton) emit nodeClicked(index);
}

// ---- CAsn1TreeView ---------------------------------------------------------

CAsn1TreeView::CAsn1TreeView(QWidget *parent)
    : QWidget(parent), model_(new DumpTreeModel(this)), tree_(new DumpTreeControl(this)) {
    tree_->setObjectName(QStringLiteral("tree_control"));
    tree_->setModel(model_);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tree_);

    connect(tree_, &DumpTreeControl::nodeClicked, this,
            [this](const QModelIndex &index) { ShowItem(model_->NodeOf(index), true); });
    connect(tree_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex &current) { OnCurrentChanged(current); });
}

CAsn1TreeView::~CAsn1TreeView() {
    // The hex view may still point at one of our records.
    if (hex_view_) hex_view_->SetSelectedItem(nullptr);
}

void CAsn1TreeView::LoadDump(varnel::DumpStore &&store) {
    if (hex_view_) hex_view_->SetSelectedItem(nullptr);
    model_->SetStore(nullptr);
    store_ = std::move(store);
    model_->SetStore(&store_);
    ExpandAll(first_top_level());
}

void CAsn1TreeView::SetLinks(CAsn1HexView *hex_view, CAsn1InfoView *info_view) {
    hex_view_ = hex_view;
    info_view_ = info_view;
}

CAsn1TreeView::NodeId CAsn1TreeView::first_top_level() const {
    return store_.top_level_count() > 0 ? store_.top_level(0) : kNoNode;
}

CAsn1TreeView::NodeId CAsn1TreeView::current_node() const {
    return model_->NodeOf(tree_->currentIndex());
}

void CAsn1TreeView::ExpandAll(NodeId node) {
    if (node == kNoNode || node >= store_.size()) return;
    tree_->ExpandSubtree(model_->IndexOf(node));
}

void CAsn1TreeView::SelectNode(NodeId node) {
    const QModelIndex index = model_->IndexOf(node);
    if (!index.isValid() || tree_->currentIndex() == index) return;
    const bool was = selecting_;
    selecting_ = true;
    tree_->selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    tree_->scrollTo(index);
    selecting_ = was;
}

bool CAsn1TreeView::SelectItemAtOffset(NodeId node, std::uint64_t offset) {
    if (node == kNoNode || node >= store_.size()) return false;
    const NodeId found = store_.find_innermost(node, offset);
    if (found == kNoNode) return false;
    if (hex_view_) hex_view_->SetSelectedItem(&store_.record(found));
    SelectNode(found);
    ShowItem(found, false);
    return true;
}

void CAsn1TreeView::ShowItem(NodeId node, bool clicked) {
    if (node == kNoNode || node >= store_.size()) return;
    const ItemRecord &record = store_.record(node);
    if (hex_view_) hex_view_->SetSelectedItem(&record);
    if (info_view_) info_view_->SetDetailText(varnel::detail_text(store_, node));
    if (!hex_view_) return;
    hex::IHexCtrl *hex = hex_view_->control();
    const auto offset = std::uint64_t(std::uint32_t(record.offset));
    if (clicked) hex->PlaceCaret(offset, true, true);  // comes back through SelectItemAtOffset
    const hex::HEXVISIBILITY visibility = hex->OffsetVisibility(offset);
    if (visibility.vertical != 0 || visibility.horizontal != 0) hex->ScrollToOffset(offset, -1);
}

void CAsn1TreeView::OnCurrentChanged(const QModelIndex &current) {
    // Selections made here and mouse presses (reported as clicks) are
    // handled elsewhere; what is left is the keyboard.
    if (selecting_ || tree_->in_mouse_press()) return;
    // The view makes the first row current, unselected, when it first gets
    // the focus; that is no choice of the user's.
    if (!tree_->selectionModel()->isSelected(current)) return;
    ShowItem(model_->NodeOf(current), true);
}
