#include "app/app_identity.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPixmap>

namespace app {

QString organisationName() {
    return QStringLiteral("应用程序向导生成的本地应用程序");
}

QString applicationName() {
    return QStringLiteral("Varnel");
}

QIcon appIcon() {
    static const QIcon icon = [] {
        QPixmap pixmap(128, 128);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        p.setRenderHint(QPainter::Antialiasing);
        QLinearGradient bg(0, 0, 0, 128);
        bg.setColorAt(0, QColor(40, 90, 170));
        bg.setColorAt(1, QColor(20, 45, 100));
        p.setPen(Qt::NoPen);
        p.setBrush(bg);
        p.drawRoundedRect(QRectF(4, 4, 120, 120), 22, 22);
        // A small tree: one root, three children joined by lines.
        p.setPen(QPen(QColor(230, 236, 245), 5, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(34, 34), QPointF(34, 96));
        for (int y : {56, 76, 96}) p.drawLine(QPointF(34, y), QPointF(58, y));
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 80, 70));
        p.drawRect(QRectF(22, 22, 24, 18));
        const QColor fills[] = {QColor(90, 220, 110), QColor(255, 220, 60), QColor(255, 220, 60)};
        for (int i = 0; i < 3; ++i) {
            p.setBrush(fills[i]);
            p.drawRect(QRectF(60, 48 + 20 * i, 44, 16));
        }
        p.end();
        return QIcon(pixmap);
    }();
    return icon;
}

}  // namespace app
