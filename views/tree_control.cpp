#include "views/tree_control.h"

#include <QAccessible>
#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyleOption>
#include <algorithm>

#include "views/tree_accessible.h"
#include "views/tree_model.h"

QRect DumpTreeDelegate::buttonRect(const QRect &row, int depth) {
    return QRect(row.left() + depth * kIndent, row.top(), kIndent, row.height());
}

QString DumpTreeDelegate::columnText(const QModelIndex &index, int column) {
    switch (column) {
        case kValueColumn:
            return index.data(DumpTreeModel::ValueRole).toString();
        case kOffsetColumn:
            return index.data(DumpTreeModel::OffsetRole).toString();
        case kHeaderLengthColumn:
            return QString::number(index.data(DumpTreeModel::HeaderLengthRole).toInt());
        case kContentLengthColumn:
            return QString::number(index.data(DumpTreeModel::ContentLengthRole).toInt());
        default:
            return {};
    }
}

void DumpTreeDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option,
                             const QModelIndex &index) const {
    const int depth = index.data(DumpTreeModel::DepthRole).toInt();
    const int labelLeft = option.rect.left() + (depth + 1) * kIndent;
    QStyleOptionViewItem item = option;
    item.rect.setLeft(labelLeft);
    const QStyle *style = option.widget ? option.widget->style() : QApplication::style();
    if (header_) {
        // The row's background (selection included) runs under every column;
        // the label stays within its own.
        QStyleOptionViewItem panel = option;
        initStyleOption(&panel, index);
        panel.rect.setLeft(labelLeft);
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &panel, painter, option.widget);
        item.rect.setRight(option.rect.left() + header_->sectionPosition(kLabelColumn) +
                           header_->sectionSize(kLabelColumn) - 1);
    }
    if (item.rect.width() > 0) QStyledItemDelegate::paint(painter, item, index);
    if (index.data(DumpTreeModel::HasChildrenRole).toBool()) {
        QStyleOption button;
        button.initFrom(option.widget);
        button.rect = buttonRect(option.rect, depth);
        button.state = QStyle::State_Children | QStyle::State_Enabled;
        if (index.data(DumpTreeModel::ExpandedRole).toBool()) button.state |= QStyle::State_Open;
        style->drawPrimitive(QStyle::PE_IndicatorBranch, &button, painter, option.widget);
    }
    if (!header_) return;

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette::ColorGroup group = !(option.state & QStyle::State_Enabled) ? QPalette::Disabled
                                       : (option.state & QStyle::State_Active) ? QPalette::Normal
                                                                               : QPalette::Inactive;
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, option.widget) + 2;
    painter->save();
    painter->setFont(option.font);
    for (int column = kValueColumn; column < kTreeColumnCount; ++column) {
        if (header_->isSectionHidden(column)) continue;
        const QRect cell(option.rect.left() + header_->sectionPosition(column), option.rect.top(),
                         header_->sectionSize(column), option.rect.height());
        const QRect textRect = cell.adjusted(margin, 0, -margin, 0);
        if (textRect.width() <= 0) continue;
        QColor colour =
            option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        if (!selected && column != kValueColumn) colour.setAlpha(170);  // numbers a shade lighter
        painter->setPen(colour);
        const Qt::Alignment align =
            Qt::AlignVCenter | (column == kValueColumn ? Qt::AlignLeft : Qt::AlignRight);
        painter->drawText(textRect, align | Qt::TextSingleLine,
                          option.fontMetrics.elidedText(columnText(index, column), Qt::ElideRight,
                                                        textRect.width()));
    }
    painter->restore();
}

QSize DumpTreeDelegate::sizeHint(const QStyleOptionViewItem &option,
                                 const QModelIndex &index) const {
    // All rows share one size: as wide as the header's columns, or, without
    // them, wide enough for deep rows with long labels.
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    const int chars = option.fontMetrics.horizontalAdvance(QLatin1Char('M'));
    size.setWidth(header_ ? header_->length()
                          : std::max(size.width(), 0) + 12 * kIndent + 40 * chars);
    size.setHeight(std::max(size.height(), kIndent + 2));
    return size;
}

DumpTreeControl::DumpTreeControl(QWidget *parent) : QListView(parent) {
    setUniformItemSizes(true);  // one measured row stands for all
    // Millions of rows are laid out a slice at a time between other events,
    // so that the window stays responsive after a large load or expand all.
    setLayoutMode(QListView::Batched);
    setBatchSize(kLayoutBatch);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setAcceptDrops(false);
    setItemDelegate(new DumpTreeDelegate(this));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    TreeAccessible::install();
}

void DumpTreeControl::setModel(QAbstractItemModel *model) {
    QListView::setModel(model);
    // Rows come and go below the item that was expanded or collapsed, the
    // row before them; its state is told once the change is complete.
    auto told = [this](const QModelIndex &, int first, int) {
        if (!QAccessible::isActive() || first == 0) return;
        const auto node = treeModel()->nodeOf(treeModel()->index(first - 1, 0));
        QMetaObject::invokeMethod(
            this, [this, node] { TreeAccessible::expansionChanged(this, node); },
            Qt::QueuedConnection);
    };
    connect(model, &QAbstractItemModel::rowsInserted, this, told);
    connect(model, &QAbstractItemModel::rowsRemoved, this, told);
}

void DumpTreeControl::currentChanged(const QModelIndex &current, const QModelIndex &previous) {
    QAbstractItemView::currentChanged(current, previous);  // not the list's flat notice
    if (current.isValid() && hasFocus())
        TreeAccessible::focusMoved(this, treeModel()->nodeOf(current));
}

void DumpTreeControl::selectionChanged(const QItemSelection &selected,
                                       const QItemSelection &deselected) {
    QAbstractItemView::selectionChanged(selected, deselected);  // as above
    const QModelIndex first = selected.indexes().value(0);
    if (first.isValid()) TreeAccessible::selected(this, treeModel()->nodeOf(first));
}

DumpTreeModel *DumpTreeControl::treeModel() const {
    return static_cast<DumpTreeModel *>(model());
}

void DumpTreeControl::setHeader(QHeaderView *header) {
    header_ = header;
    header_->setParent(this);
    static_cast<DumpTreeDelegate *>(itemDelegate())->setHeader(header);
    connect(horizontalScrollBar(), &QScrollBar::valueChanged, header_, &QHeaderView::setOffset);
    // Columns are painted where the header has them at once; the rows'
    // width (the horizontal scroll range) needs a layout of every row, so
    // while a column is dragged wider it waits for a pause.
    relayoutTimer_.setSingleShot(true);
    relayoutTimer_.setInterval(250);
    connect(&relayoutTimer_, &QTimer::timeout, this, &DumpTreeControl::relayoutLater);
    auto columns_changed = [this] {
        relayoutTimer_.start();
        viewport()->update();
    };
    connect(header_, &QHeaderView::sectionResized, this, columns_changed);
    connect(header_, &QHeaderView::sectionCountChanged, this, columns_changed);
    updateGeometries();
}

void DumpTreeControl::updateGeometries() {
    if (header_ && !header_->isHidden()) {
        const int height = std::max(header_->minimumHeight(), header_->sizeHint().height());
        setViewportMargins(0, height, 0, 0);
        const QRect vg = viewport()->geometry();
        header_->setGeometry(vg.left(), vg.top() - height, vg.width(), height);
        header_->setOffset(horizontalScrollBar()->value());
    }
    QListView::updateGeometries();
}

bool DumpTreeControl::isExpanded(const QModelIndex &index) const {
    return treeModel()->isExpanded(treeModel()->nodeOf(index));
}

void DumpTreeControl::toggle(const QModelIndex &index) {
    DumpTreeModel *m = treeModel();
    const auto node = m->nodeOf(index);
    if (m->isExpanded(node))
        m->collapse(node);
    else
        m->expand(node);
}

void DumpTreeControl::mousePressEvent(QMouseEvent *event) {
    const QPoint pos = event->position().toPoint();
    const QModelIndex index = indexAt(pos);
    if (index.isValid() && event->button() == Qt::LeftButton &&
        index.data(DumpTreeModel::HasChildrenRole).toBool() &&
        DumpTreeDelegate::buttonRect(visualRect(index),
                                     index.data(DumpTreeModel::DepthRole).toInt())
            .contains(pos)) {
        toggle(index);
        emit nodeClicked(index);
        return;
    }
    inMousePress_ = true;
    QListView::mousePressEvent(event);
    inMousePress_ = false;
    if (index.isValid() && event->button() == Qt::LeftButton) emit nodeClicked(index);
}

void DumpTreeControl::mouseDoubleClickEvent(QMouseEvent *event) {
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid() && event->button() == Qt::LeftButton) {
        toggle(index);
        return;
    }
    QListView::mouseDoubleClickEvent(event);
}

void DumpTreeControl::keyPressEvent(QKeyEvent *event) {
    DumpTreeModel *m = treeModel();
    const QModelIndex current = currentIndex();
    const auto node = m->nodeOf(current);
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    if (!(event->modifiers() & (Qt::AltModifier | Qt::MetaModifier)) &&
        (event->key() == Qt::Key_Asterisk || event->key() == Qt::Key_Slash) &&
        (ctrl || (node != DumpTreeModel::kNoNode && event->key() == Qt::Key_Slash))) {
        const bool expand = event->key() == Qt::Key_Asterisk;
        emit commandRequested(
            ctrl ? (expand ? Command::expandEverything : Command::collapseEverything)
                 : Command::collapseSubtree,
            current);
        return;
    }
    if (node == DumpTreeModel::kNoNode ||
        event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) {
        QListView::keyPressEvent(event);
        return;
    }
    switch (event->key()) {
        case Qt::Key_Right:
            if (!m->hasChildren(node)) break;
            if (!m->isExpanded(node))
                m->expand(node);
            else
                setCurrentIndex(m->index(current.row() + 1, 0));
            return;
        case Qt::Key_Left:
            if (m->isExpanded(node)) {
                m->collapse(node);
            } else if (const auto parent = m->store()->parent(node);
                       parent != DumpTreeModel::kNoNode) {
                setCurrentIndex(m->indexOf(parent));
            }
            return;
        case Qt::Key_Plus:
            m->expand(node);
            return;
        case Qt::Key_Minus:
            m->collapse(node);
            return;
        case Qt::Key_Asterisk:
            m->expandSubtree(node);
            return;
        default:
            break;
    }
    QListView::keyPressEvent(event);
}

void DumpTreeControl::contextMenuEvent(QContextMenuEvent *event) {
    if (event->reason() == QContextMenuEvent::Mouse) {
        QModelIndex index = indexAt(event->pos());
        emit contextMenuWanted(index.isValid() ? index : currentIndex(), event->pos());
        return;
    }
    const QModelIndex current = currentIndex();
    const QRect row = visualRect(current);
    QPoint pos = viewport()->rect().center();
    if (row.isValid() && viewport()->rect().intersects(row))
        pos = QPoint(std::max(row.left(), 0) + DumpTreeDelegate::kIndent * 2, row.center().y());
    emit contextMenuWanted(current, pos);
}
