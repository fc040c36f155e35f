// Files made to hurt: each opens in its own document window, is shown or
// refused with a status message, and leaves no working file behind.
#include <QFile>
#include <QLabel>
#include <QTest>
#include <memory>
#include <random>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "gui_support.h"
#include "views/hex_view.h"
#include "views/hex_widget.h"
#include "views/tree_view.h"

using gui_test::Hex;
using gui_test::Sandbox;

namespace {

QByteArray NestedIndefinite(int depth) {
    return QByteArray("\x30\x80", 2).repeated(depth) + QByteArray(2 * depth, '\0');
}

QByteArray RandomBytes(int size) {
    std::mt19937 generator(20261213);
    QByteArray bytes(size, '\0');
    for (char &b : bytes) b = static_cast<char>(generator() & 0xFF);
    return bytes;
}

// One SEQUENCE holding `count` NULL items (count below 2^23, so that the
// length takes three octets in its shortest form).
QByteArray ManyNulls(int count) {
    const quint32 length = 2u * static_cast<quint32>(count);
    QByteArray bytes("\x30\x83", 2);
    for (int shift = 16; shift >= 0; shift -= 8) bytes += static_cast<char>(length >> shift);
    return bytes + QByteArray("\x05\x00", 2).repeated(count);
}

// A name as long as a configuration line allows, for an identifier of nine
// large arcs: its value line is longer than a 511-byte dump piece.
const QByteArray kLongName(497, 'n');
const QByteArray kLongArcs =
    "1 2 99999999 99999999 99999999 99999999 99999999 99999999 "
    "99999999 99999999 99999999";
const char kLongOid[] =
    "06252AAFD7C17FAFD7C17FAFD7C17FAFD7C17FAFD7C17FAFD7C17FAFD7C17FAFD7C17FAFD7C17F";

enum Shown { refused, shown, either };

// The number of bytes the window's hex pane shows.
std::uint64_t HexData(CChildFrame *child) {
    return static_cast<hex::HexWidget *>(child->hexView()->control()->Widget())->dataSize();
}

}  // namespace

class HostileFilesTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        sandbox_ = std::make_unique<Sandbox>();
        frame_ = std::make_unique<CMainFrame>();
    }
    void cleanup() {
        frame_.reset();
        sandbox_.reset();
    }

    void opens_or_refuses_without_harm_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<int>("expect");        // Shown
        QTest::addColumn<int>("errors");        // -1: any number
        QTest::addColumn<qint64>("items");      // -1: any number
        QTest::addColumn<QString>("in_lines");  // text the first item's subtree must hold

        QTest::newRow("random bytes")
            << RandomBytes(64 * 1024) << int(either) << -1 << qint64(-1) << QString();
        // Levels 0 to 79 are written; one more level is walked but refused.
        QTest::newRow("80 nested indefinite SEQUENCEs")
            << NestedIndefinite(80) << int(shown) << 0 << qint64(-1) << QString();
        QTest::newRow("81 nested indefinite SEQUENCEs")
            << NestedIndefinite(81) << int(shown) << -1 << qint64(-1)
            << QStringLiteral("more than 80 levels of nesting");
        QTest::newRow("length field claiming 2 GB")
            << Hex("30847FFFFFFF020105") << int(either) << -1 << qint64(-1) << QString();
        QTest::newRow("1,000,000 NULL items in one SEQUENCE")
            << ManyNulls(1000000) << int(shown) << 0 << qint64(1000001) << QString();
        QTest::newRow("PEM whose body is not DER")
            << QByteArray(
                   "-----BEGIN CERTIFICATE-----\nSGVsbG8sIHdvcmxkIQ==\n"
                   "-----END CERTIFICATE-----\n")
            << int(either) << -1 << qint64(-1) << QString();
        QTest::newRow("dump line longer than 511 bytes")
            << Hex(kLongOid) << int(shown) << 0 << qint64(1)
            << QString::fromLatin1(kLongName + " (" + kLongArcs + ")");
        QTest::newRow("empty file") << QByteArray() << int(refused) << -1 << qint64(0) << QString();
    }
    void opens_or_refuses_without_harm() {
        QFETCH(QByteArray, file);
        QFETCH(int, expect);
        QFETCH(int, errors);
        QFETCH(qint64, items);
        QFETCH(QString, in_lines);

        if (in_lines.startsWith(QLatin1String(kLongName))) {
            QFile config(QStringLiteral("Varnel.cfg"));
            QVERIFY(config.open(QIODevice::WriteOnly));
            config.write("OID = " + kLongArcs + "\nDescription = " + kLongName + "\n");
        }
        const QString path = sandbox_->File(QStringLiteral("hostile"), file);
        const int windows_before = frame_->childFrames().size();

        CChildFrame *child = gui_test::Loaded(frame_->openPath(path));
        QVERIFY(child);
        QCOMPARE(frame_->childFrames().size(), windows_before + 1);
        const varnel::LoadOutcome &outcome = child->outcome();
        QVERIFY(!child->statusText().isEmpty());
        QCOMPARE(frame_->documentStatus()->text(), child->statusText());
        if (expect != either) QCOMPARE(outcome.shown(), expect == shown);
        if (errors >= 0) QCOMPARE(outcome.errors, long(errors));

        const varnel::DumpStore &store = child->document().store();
        if (items >= 0) QCOMPARE(qint64(store.size()), items);
        if (!outcome.shown()) QVERIFY(HexData(child) == 0);
        if (!in_lines.isEmpty()) {
            std::string text;
            for (varnel::DumpStore::NodeId id = 0; id < store.size(); ++id) {
                text += store.label(id);
                for (std::string_view line : store.lines(id)) text += line;
            }
            QVERIFY2(QString::fromStdString(text).contains(in_lines), text.c_str());
        }
        QCOMPARE(sandbox_->Leftovers(), QStringList());
    }

    // 100 MB of zeros: the first item is an end-of-contents octet pair and
    // everything after it is trailing data.
    void hundred_megabytes_of_zeros() {
        const QString path = sandbox_->File(QStringLiteral("zeros"), QByteArray());
        {
            QFile file(path);
            QVERIFY(file.resize(100 * 1024 * 1024));
        }
        CChildFrame *child = gui_test::Loaded(frame_->openPath(path));
        QVERIFY(child);
        QVERIFY(!child->statusText().isEmpty());
        if (child->outcome().shown()) QCOMPARE(HexData(child), std::uint64_t{100 * 1024 * 1024});
        QCOMPARE(sandbox_->Leftovers(), QStringList());
    }

  private:
    std::unique_ptr<Sandbox> sandbox_;
    std::unique_ptr<CMainFrame> frame_;
};

QTEST_MAIN(HostileFilesTest)
#include "hostile_files_test.moc"
