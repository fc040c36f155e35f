#include "views/info_view.h"

#include <QEvent>
#include <QPalette>
#include <QVBoxLayout>

#include "model/detail_text.h"
#include "model/document.h"
#include "model/selection.h"
#include "views/palette_colours.h"
#include "views/pane_fonts.h"

CAsn1InfoView::CAsn1InfoView(const varnel::Document &document, const varnel::Selection &selection,
                             QWidget *parent)
    : QWidget(parent), document_(document), edit_(new QPlainTextEdit(this)) {
    edit_->setObjectName(QStringLiteral("detail_edit"));
    edit_->setReadOnly(true);
    // Read-only, but the user can still select with keys and mouse and copy.
    edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setAcceptDrops(false);  // dropped files go to the main window

    setZoom(0);

    applyPalette();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);

    connect(&selection, &varnel::Selection::itemChanged, this,
            [this](varnel::Selection::NodeId id) { showItem(id); });
    connect(&document, &varnel::Document::namesChanged, this, [this] {
        if (!detailText_.isEmpty()) showItem(shownId_);
    });
}

void CAsn1InfoView::showItem(std::uint32_t id) {
    shownId_ = id;
    const varnel::DumpStore &store = document_.store();
    setDetailText(id < store.size() ? varnel::detail_text(document_, id) : QString());
}

void CAsn1InfoView::applyPalette() {
    // White on a light palette, as always; on a dark one the palette's own
    // base and text colours.
    QPalette pal = palette();
    if (!palette_colours::isDark(pal)) {
        for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
            pal.setColor(group, QPalette::Base, Qt::white);
            pal.setColor(group, QPalette::Text, Qt::black);
        }
    }
    edit_->setPalette(pal);
}

void CAsn1InfoView::changeEvent(QEvent *event) {
    if (event->type() == QEvent::PaletteChange) applyPalette();
    // The labels of the text are in the window language.
    if (event->type() == QEvent::LanguageChange && !detailText_.isEmpty()) showItem(shownId_);
    QWidget::changeEvent(event);
}

void CAsn1InfoView::setZoom(int step) {
    edit_->setFont(pane_fonts::fixedFont(
        pane_fonts::zoomedPixels(pane_fonts::pixelsForPoints(kNormalPoints), step)));
}

void CAsn1InfoView::setDetailText(const QString &text) {
    detailText_ = text;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    edit_->setPlainText(shown);  // also puts the caret and scroll position back at the start
}
