#include "views/info_view.h"

#include <QEvent>
#include <QFontDatabase>
#include <QPalette>
#include <QVBoxLayout>

#include "model/detail_text.h"
#include "model/document.h"
#include "model/selection.h"
#include "views/palette_colours.h"

namespace {

const char16_t kPreferredFace[] = u"宋体";

}  // namespace

QString CAsn1InfoView::chooseFontFamily() {
    const QStringList families = QFontDatabase::families();
    const QString preferred = QString::fromUtf16(kPreferredFace);
    if (families.contains(preferred)) return preferred;
    // A face whose Latin letters are half as wide as its Chinese characters
    // keeps the colons of the detail text in one column, as the preferred
    // face does; then other simplified-Chinese faces, then any CJK face.
    const char *const candidates[] = {"Noto Sans Mono CJK SC",  "Noto Serif CJK SC",
                                      "Noto Sans CJK SC",       "Source Han Serif SC",
                                      "WenQuanYi Zen Hei Mono", "AR PL UMing CN"};
    for (const char *name : candidates) {
        if (families.contains(QString::fromLatin1(name))) return QString::fromLatin1(name);
    }
    for (const QString &family : families) {
        if (family.contains(QLatin1String("CJK"))) return family;
    }
    return preferred;  // let Qt's own substitution decide
}

CAsn1InfoView::CAsn1InfoView(const varnel::Document &document, const varnel::Selection &selection,
                             QWidget *parent)
    : QWidget(parent), document_(document), edit_(new QPlainTextEdit(this)) {
    edit_->setObjectName(QStringLiteral("detail_edit"));
    edit_->setReadOnly(true);
    // Read-only, but the user can still select with keys and mouse and copy.
    edit_->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    edit_->setLineWrapMode(QPlainTextEdit::NoWrap);
    edit_->setAcceptDrops(false);  // dropped files go to the main window

    QFont font(chooseFontFamily());
    font.setPointSize(12);
    edit_->setFont(font);

    applyPalette();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(edit_);

    connect(&selection, &varnel::Selection::itemChanged, this,
            [this](varnel::Selection::NodeId id) { showItem(id); });
}

void CAsn1InfoView::showItem(std::uint32_t id) {
    shownId_ = id;
    const varnel::DumpStore &store = document_.store();
    setDetailText(id < store.size() ? varnel::detail_text(store, id) : QString());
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

void CAsn1InfoView::setDetailText(const QString &text) {
    detailText_ = text;
    QString shown = text;
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    edit_->setPlainText(shown);  // also puts the caret and scroll position back at the start
}
