// Opening files through the path every open command takes: what the tree,
// the hex view and the status bar show, and that no working file is left.
#include <QFile>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <cerrno>
#include <memory>

#include "app/child_frame.h"
#include "app/main_frame.h"
#include "gui_support.h"
#include "views/hex_view.h"
#include "views/hex_widget.h"
#include "views/tree_view.h"

using gui_test::Hex;
using gui_test::Sandbox;

namespace {

QByteArray PemBody(const QByteArray &pem) {
    QByteArray body;
    for (const QByteArray &line : pem.split('\n')) {
        if (!line.startsWith('-')) body += line + '\n';
    }
    return body.trimmed() + '\n';
}

QStringList ChildLabels(const CAsn1TreeView *tree, CAsn1TreeView::NodeId node) {
    QStringList labels;
    const auto &store = tree->document().store();
    for (std::size_t i = 0; i < store.child_count(node); ++i)
        labels << tree->model()
                      ->data(tree->model()->indexOf(store.child(node, i)), Qt::DisplayRole)
                      .toString();
    return labels;
}

// The bytes the hex pane shows: the document's, as many as the control has.
QByteArray Shown(CChildFrame *child) {
    const auto *control = static_cast<hex::HexWidget *>(child->hexView()->control()->Widget());
    const std::string_view bytes = child->document().bytes();
    return QByteArray(bytes.data(),
                      qsizetype(std::min<std::uint64_t>(bytes.size(), control->dataSize())));
}

}  // namespace

class OpenTest : public QObject {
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

    void shows_every_input_form_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QByteArray>("shown");      // the bytes the hex view must hold
        QTest::addColumn<QStringList>("tops");      // labels of the top-level items
        QTest::addColumn<QStringList>("children");  // labels under the first ASN.1 item

        const QByteArray der = gui_test::SampleDer();
        const QByteArray pem = gui_test::SamplePem();
        // With the field names of the built-in certificate definition.
        const QStringList cert = {"tbsCertificate SEQUENCE", "signatureAlgorithm SEQUENCE",
                                  "signatureValue BIT_STRING"};
        QByteArray crlf = pem;
        crlf.replace("\n", "\r\n");
        const QByteArray second_block = "-----BEGIN OTHER-----\nMAIFAA==\n-----END OTHER-----\n";

        const QStringList seq = {"SEQUENCE"};
        const QStringList block = {"CERTIFICATE 1/1"};
        QTest::newRow("DER, used unchanged") << der << der << seq << cert;
        QTest::newRow("PEM with LF") << pem << der << block << cert;
        QTest::newRow("PEM with CRLF") << crlf << der << block << cert;
        QTest::newRow("bare base64") << PemBody(pem) << der << seq << cert;
        QTest::newRow("several PEM blocks: all of them")
            << pem + second_block << der + Hex("30020500")
            << QStringList{"CERTIFICATE 1/2", "OTHER 2/2"} << cert;
        QTest::newRow("two DER items") << der + Hex("30020500") << der + Hex("30020500")
                                       << QStringList{"SEQUENCE", "SEQUENCE"} << cert;
        QTest::newRow("base64 without its closing '='")
            << QByteArray("MAIFAA\n") << Hex("30020500") << seq << QStringList{"NULL"};
        QTest::newRow("binary beginning with a base64 letter")
            << QByteArray("0\x02\x05") + '\0' << QByteArray("0\x02\x05") + '\0' << seq
            << QStringList{"NULL"};
    }
    void shows_every_input_form() {
        QFETCH(QByteArray, file);
        QFETCH(QByteArray, shown);
        QFETCH(QStringList, tops);
        QFETCH(QStringList, children);
        const QString path = sandbox_->File(QStringLiteral("input"), file);

        CChildFrame *child = gui_test::Loaded(frame_->openPath(path));
        QVERIFY(child);
        QVERIFY(child->outcome().shown());
        QCOMPARE(frame_->mdiArea()->activeSubWindow()->windowTitle(), path);
        QVERIFY(frame_->mdiArea()->activeSubWindow()->isMaximized());

        const CAsn1HexView *hex = child->hexView();
        QCOMPARE(Shown(child), shown);
        QCOMPARE(hex->control()->CaretOffset(), 0u);

        const CAsn1TreeView *tree = child->treeView();
        const auto &store = tree->document().store();
        QStringList topLabels;
        for (std::size_t k = 0; k < store.top_level_count(); ++k)
            topLabels << tree->model()
                             ->data(tree->model()->indexOf(store.top_level(k)), Qt::DisplayRole)
                             .toString();
        QCOMPARE(topLabels, tops);
        // A PEM block holds its items; the first one is the certificate.
        auto root = tree->document().first_top_level();
        const bool pemBlock = store.record(root).header_length == 0;
        const auto item = pemBlock ? store.first_child(root) : root;
        QCOMPARE(ChildLabels(tree, item), children);
        // The first top-level item's subtree is expanded down to its leaves.
        const auto first_child = store.child(item, 0);
        QVERIFY(tree->model()->isExpanded(root));
        QVERIFY(tree->model()->isExpanded(item));
        QCOMPARE(tree->model()->isExpanded(first_child), tree->model()->hasChildren(first_child));
        // The status bar names the form.
        QVERIFY2(frame_->documentStatus()->text().startsWith(child->formText()),
                 qPrintable(frame_->documentStatus()->text()));

        QCOMPARE(sandbox_->Leftovers(), QStringList());
    }

    // The configuration in the current directory is the one used; without
    // one (none is written here) the load uses its own copy of the default.
    void names_oids_from_the_configuration_data() {
        QTest::addColumn<QByteArray>("config");  // empty: no file
        QTest::addColumn<QString>("name");
        QTest::newRow("none here: the default") << QByteArray() << "sha256WithRSAEncryption";
        QTest::newRow("the current directory's")
            << QByteArray("OID = 1 2 840 113549 1 1 11\nDescription = ourSignatureName\n")
            << "ourSignatureName";
    }
    void names_oids_from_the_configuration() {
        QFETCH(QByteArray, config);
        QFETCH(QString, name);
        if (!config.isEmpty()) {
            QFile file(sandbox_->cwd() + QStringLiteral("/Varnel.cfg"));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(config);
        }
        CChildFrame *child = gui_test::Loaded(
            frame_->openPath(sandbox_->File(QStringLiteral("c.der"), gui_test::SampleDer())));
        const auto &store = child->document().store();
        QString lines;
        for (CAsn1TreeView::NodeId id = 0; id < store.size(); ++id) {
            if (store.record(id).offset == 37) {  // the signature algorithm's identifier
                for (auto line : store.lines(id))
                    lines += QString::fromUtf8(line.data(), line.size());
            }
        }
        QVERIFY2(lines.contains(name), qPrintable(lines));
        QCOMPARE(sandbox_->Leftovers(), QStringList());
    }

    // Files that cannot be shown still get their window, title and recent
    // entry, and the status bar says why.
    void unshowable_files_say_why_data() {
        QTest::addColumn<QString>("kind");  // "missing", "directory", or a file
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("reason");  // in the status bar beside the path
        QTest::newRow("missing file") << "missing" << QByteArray() << qt_error_string(ENOENT);
        QTest::newRow("a directory") << "directory" << QByteArray() << qt_error_string(EISDIR);
        QTest::newRow("empty file") << "file" << QByteArray() << QString();
        QTest::newRow("armour without body")
            << "file" << QByteArray("-----BEGIN X-----\n-----END X-----\n") << QString();
        QTest::newRow("prose") << "file" << QByteArray("\xef\xbb\xbfHello,\nno key here.\n")
                               << "text: Hello,";
    }
    void unshowable_files_say_why() {
        QFETCH(QString, kind);
        QFETCH(QByteArray, file);
        QFETCH(QString, reason);
        const QString path = kind == "file" ? sandbox_->File(QStringLiteral("f"), file)
                             : kind == "directory"
                                 ? sandbox_->cwd()
                                 : sandbox_->MissingFile(QStringLiteral("gone.der"));
        CChildFrame *child = gui_test::Loaded(frame_->openPath(path));
        QVERIFY(child);
        QVERIFY(!child->outcome().shown());
        QCOMPARE(child->document().store().size(), 0u);
        QCOMPARE(child->treeView()->model()->rowCount(), 0);
        QVERIFY(Shown(child).isEmpty());
        QCOMPARE(frame_->mdiArea()->activeSubWindow()->windowTitle(), path);
        QCOMPARE(frame_->recentFiles().value(0), path);
        const QString status = frame_->documentStatus()->text();
        QCOMPARE(status, child->statusText());
        QVERIFY2(status.contains(path) && status.contains(reason), qPrintable(status));
        QCOMPARE(sandbox_->Leftovers(), QStringList());
    }

    // Encodings the engine finds fault with are shown all the same, with the
    // faulty items marked and the counts in the status bar.
    void faulty_encodings_are_shown_and_marked_data() {
        QTest::addColumn<QByteArray>("file");
        // INTEGER claims 10 content octets inside a SEQUENCE of 5.
        QTest::newRow("structural error") << Hex("300502 0A010203");
        QTest::newRow("truncated certificate") << gui_test::SampleDer().left(500);
    }
    void faulty_encodings_are_shown_and_marked() {
        QFETCH(QByteArray, file);
        CChildFrame *child =
            gui_test::Loaded(frame_->openPath(sandbox_->File(QStringLiteral("bad"), file)));
        QVERIFY(child->outcome().shown());
        QVERIFY(child->outcome().errors > 0);
        QVERIFY(
            frame_->documentStatus()->text().contains(QString::number(child->outcome().errors)));

        const CAsn1TreeView *tree = child->treeView();
        const auto &store = tree->document().store();
        QVERIFY(store.size() > 0);
        std::size_t marked = 0;
        for (CAsn1TreeView::NodeId id = 0; id < store.size(); ++id) {
            const QModelIndex index = tree->model()->indexOf(id);
            const bool has_icon = !tree->model()->data(index, Qt::DecorationRole).isNull();
            QCOMPARE(has_icon, store.has_error(id) || store.has_warning(id));
            marked += store.has_error(id) ? 1 : 0;
        }
        QVERIFY(marked > 0);
        QCOMPARE(Shown(child), file);
        QCOMPARE(sandbox_->Leftovers(), QStringList());
    }

  private:
    std::unique_ptr<Sandbox> sandbox_;
    std::unique_ptr<CMainFrame> frame_;
};

QTEST_MAIN(OpenTest)
#include "open_test.moc"
