// The first window on a small screen: the test runs on an offscreen screen
// of 1024x768 pixels, set up before the application starts.
#include <QApplication>
#include <QFile>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

#include "app/main_frame.h"
#include "gui_support.h"

class SmallScreenTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { sandbox_ = std::make_unique<gui_test::Sandbox>(); }
    void cleanup() { sandbox_.reset(); }

    void first_window_takes_at_most_ninety_percent() {
        CMainFrame frame;
        const QRect available = frame.screen()->availableGeometry();
        QCOMPARE(available.size(), QSize(1024, 768));
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        const QRect outer = frame.frameGeometry();
        QVERIFY2(outer.width() <= 1024 * 9 / 10 && outer.height() <= 768 * 9 / 10,
                 qPrintable(QStringLiteral("%1x%2").arg(outer.width()).arg(outer.height())));
        QVERIFY(available.contains(outer));
    }

  private:
    std::unique_ptr<gui_test::Sandbox> sandbox_;
};

int main(int argc, char **argv) {
    // The offscreen platform reads its screens from a file named in its options.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("screens.json"));
    QFile file(config);
    if (!file.open(QIODevice::WriteOnly) ||
        file.write(R"({"screens": [{"name": "small", "x": 0, "y": 0, "width": 1024,
                   "height": 768, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1.0}]})") < 0)
        return 2;
    file.close();
    qputenv("QT_QPA_PLATFORM", QFile::encodeName(QStringLiteral("offscreen:configfile=") + config));
    QApplication app(argc, argv);
    SmallScreenTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "small_screen_test.moc"
