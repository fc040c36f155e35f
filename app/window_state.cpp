#include "app/window_state.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <algorithm>

#include "app/app_identity.h"

namespace app {

namespace {

const QString kGeometryKey = QStringLiteral("Settings/windowGeometry");
constexpr QSize kDesignedSize(1100, 760);

}  // namespace

QSize firstWindowSize(const QRect &available) {
    if (available.isEmpty()) return kDesignedSize;
    return {std::min(kDesignedSize.width(), available.width() * 9 / 10),
            std::min(kDesignedSize.height(), available.height() * 9 / 10)};
}

void restoreMainWindow(QMainWindow &window) {
    const QSettings settings(organisationName(), applicationName());
    if (window.restoreGeometry(settings.value(kGeometryKey).toByteArray())) return;
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect();
    const QSize size = firstWindowSize(available);
    window.resize(size);
    if (!available.isEmpty())
        window.move(available.center() - QPoint(size.width() / 2, size.height() / 2));
}

void saveMainWindow(const QMainWindow &window) {
    QSettings settings(organisationName(), applicationName());
    settings.setValue(kGeometryKey, window.saveGeometry());
}

}  // namespace app
