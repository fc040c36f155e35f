#include "app/window_state.h"

#include <QEvent>
#include <QGuiApplication>
#include <QMainWindow>
#include <QScreen>
#include <QSettings>
#include <QWindow>
#include <algorithm>

#include "app/app_identity.h"

namespace app {

namespace {

const QString kGeometryKey = QStringLiteral("Settings/windowGeometry");
const QString kProblemsHeightKey = QStringLiteral("Settings/problemsHeight");
constexpr QSize kDesignedSize(1100, 760);

}  // namespace

QSize firstWindowSize(const QRect &available) {
    if (available.isEmpty()) return kDesignedSize;
    return {std::min(kDesignedSize.width(), available.width() * 9 / 10),
            std::min(kDesignedSize.height(), available.height() * 9 / 10)};
}

namespace {

QRect availableFor(const QWidget &window) {
    const QScreen *screen = window.screen() ? window.screen() : QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The first size counts the window's frame, whose width is known only once
// the window is shown: then the contents shrink by it, the whole centred.
void fitFrame(QWidget &window) {
    const QRect available = availableFor(window);
    const QSize outer = firstWindowSize(available);
    const QMargins frame =
        window.windowHandle() ? window.windowHandle()->frameMargins() : QMargins();
    const QSize inner = outer.shrunkBy(frame).boundedTo(window.size());
    if (inner != window.size()) window.resize(inner);
    if (!available.isEmpty())
        window.move(available.center() - QPoint(outer.width() / 2, outer.height() / 2));
}

class FirstShow : public QObject {
  public:
    FirstShow(QWidget *window, QSize given) : QObject(window), given_(given) {}
    bool eventFilter(QObject *watched, QEvent *event) override {
        if (event->type() == QEvent::Show && watched->isWidgetType()) {
            auto *window = static_cast<QWidget *>(watched);
            if (window->size() == given_) fitFrame(*window);  // unless resized meanwhile
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }

  private:
    const QSize given_;
};

}  // namespace

void restoreMainWindow(QMainWindow &window) {
    const QSettings settings(organisationName(), applicationName());
    if (window.restoreGeometry(settings.value(kGeometryKey).toByteArray())) return;
    const QRect available = availableFor(window);
    const QSize size = firstWindowSize(available);
    window.resize(size);
    if (!available.isEmpty())
        window.move(available.center() - QPoint(size.width() / 2, size.height() / 2));
    window.installEventFilter(new FirstShow(&window, size));
}

void saveMainWindow(const QMainWindow &window) {
    QSettings settings(organisationName(), applicationName());
    settings.setValue(kGeometryKey, window.saveGeometry());
}

int savedProblemsHeight() {
    const QSettings settings(organisationName(), applicationName());
    return std::max(0, settings.value(kProblemsHeightKey, 0).toInt());
}

void saveProblemsHeight(int height) {
    QSettings settings(organisationName(), applicationName());
    settings.setValue(kProblemsHeightKey, std::max(0, height));
}

}  // namespace app
