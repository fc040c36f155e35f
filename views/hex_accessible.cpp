#include "views/hex_accessible.h"

#include <QAccessibleValueChangeEvent>

#include "views/hex_widget.h"

namespace hex {

namespace {

QAccessibleInterface *makeInterface(const QString &className, QObject *object) {
    if (className == QLatin1String("hex::HexWidget") && object->isWidgetType())
        return new HexAccessible(static_cast<HexWidget *>(object));
    return nullptr;
}

}  // namespace

HexAccessible::HexAccessible(HexWidget *widget)
    : QAccessibleWidget(widget, QAccessible::StaticText) {}

HexWidget *HexAccessible::hexWidget() const {
    return static_cast<HexWidget *>(widget());
}

QString HexAccessible::text(QAccessible::Text t) const {
    const HexWidget *w = hexWidget();
    switch (t) {
        case QAccessible::Name:
            return HexWidget::tr("十六进制数据");
        case QAccessible::Value: {
            if (w->dataSize() == 0) return {};
            const std::uint64_t caret = w->CaretOffset();
            const int byte = w->byteAt(caret);
            return HexWidget::tr("偏移 %1 (0x%2)，字节 %3")
                .arg(caret)
                .arg(QString::number(caret, 16).toUpper())
                .arg(byte < 0 ? QString()
                              : QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper());
        }
        default:
            return QAccessibleWidget::text(t);
    }
}

void HexAccessible::install() {
    static const bool installed = [] {
        QAccessible::installFactory(makeInterface);
        return true;
    }();
    (void)installed;
}

void HexAccessible::caretMoved(HexWidget *widget) {
    if (!QAccessible::isActive()) return;
    QAccessibleValueChangeEvent event(widget, QVariant(qulonglong(widget->CaretOffset())));
    QAccessible::updateAccessibility(&event);
}

}  // namespace hex
