// The tree pane and contained encodings: an item whose bytes hold an
// encoding (an extension value, a key) shows an expand button with the
// switch off, and expanding it inserts the contained items as its rows.
#include <QApplication>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <string>

#include "gui_support.h"
#include "model/document.h"
#include "model/selection.h"
#include "tests/model/test_files.h"
#include "views/tree_view.h"

using NodeId = CAsn1TreeView::NodeId;

namespace {

// The CA certificate: basic constraints (cA TRUE) in an extension value.
const char kCaCert[] = "tests/fixtures/inputs/ca.der";
const char kBasicConstraints[] = "0.7.0.2.2";

}  // namespace

class ContainedTreeTest : public QObject {
    Q_OBJECT
  private slots:
    void init() {
        sandbox_ = std::make_unique<gui_test::Sandbox>();
        document_ = std::make_unique<varnel::Document>();
        selection_ = std::make_unique<varnel::Selection>(*document_);
        tree_ = std::make_unique<CAsn1TreeView>(*document_, *selection_);
        tree_->resize(400, 600);
        tree_->show();
    }
    void cleanup() {
        tree_.reset();
        selection_.reset();
        document_.reset();
        sandbox_.reset();
    }

    void expandingAWrapperInsertsItsContainedItems() {
        Load(gui_test::ReadSource(QString::fromLatin1(kCaCert)));
        const varnel::DumpStore &store = document_->store();
        DumpTreeModel *m = tree_->model();
        const std::size_t dumped = store.size();
        const NodeId wrapper = varnel::test::item_at(store, kBasicConstraints);
        const NodeId after =
            varnel::test::item_at(store, "1");  // signatureAlgorithm, the next row's item
        const int row = m->indexOf(wrapper).row();
        QVERIFY(row >= 0);
        QCOMPARE(m->indexOf(after).row(), row + 1);
        QVERIFY(m->index(row, 0).data(DumpTreeModel::HasChildrenRole).toBool());
        QCOMPARE(store.size(), dumped);  // nothing is dumped before it is expanded

        QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
        m->expand(wrapper);
        QCOMPARE(inserted.count(), 1);
        QCOMPARE(inserted.at(0).at(1).toInt(), row + 1);
        QCOMPARE(inserted.at(0).at(2).toInt(), row + 1);
        const NodeId sequence = store.child(wrapper, 0);
        QVERIFY(sequence >= dumped);
        m->expand(sequence);
        const NodeId ca = store.child(sequence, 0);
        QCOMPARE(m->index(row + 2, 0).data().toString(), QStringLiteral("cA BOOLEAN"));
        QCOMPARE(m->index(row + 2, 0).data(DumpTreeModel::DepthRole).toInt(),
                 m->depth(wrapper) + 2);
        QCOMPARE(m->indexOf(ca).row(), row + 2);
        QCOMPARE(m->indexOf(after).row(), row + 3);

        // Selecting a grafted item selects its row; collapsing and expanding
        // again dumps nothing more.
        selection_->set_item(ca);
        QCOMPARE(tree_->tree()->currentIndex().row(), row + 2);
        const std::size_t grafted = store.size();
        m->collapse(wrapper);
        QCOMPARE(m->indexOf(ca).row(), -1);
        QCOMPARE(m->indexOf(after).row(), row + 1);
        m->expand(wrapper);
        QCOMPARE(store.size(), grafted);
        QCOMPARE(m->indexOf(ca).row(), row + 2);

        // Everything expanded: every item has a row, in tree order.
        m->expandEverything();
        QCOMPARE(std::size_t(m->rowCount()), store.size());
        for (int r = 0; r < m->rowCount(); ++r)
            QCOMPARE(m->indexOf(m->nodeOf(m->index(r, 0))).row(), r);
        QCOMPARE(m->nodeOf(m->index(row + 1, 0)), sequence);
        QCOMPARE(m->nodeOf(m->index(row + 3, 0)), after);
    }

    void contentThatIsNoEncodingLosesItsButton() {
        QByteArray bytes = gui_test::ReadSource(QString::fromLatin1(kCaCert));
        // Basic constraints' five octets (30 03 01 01 FF) made no BER: the
        // SEQUENCE claims more octets than follow.
        const int at = bytes.indexOf(QByteArray::fromHex("30030101FF"));
        QVERIFY(at > 0);
        bytes[at + 1] = '\x09';
        Load(bytes);
        DumpTreeModel *m = tree_->model();
        const NodeId wrapper = varnel::test::item_at(document_->store(), kBasicConstraints);
        QVERIFY(m->hasChildren(wrapper));
        QSignalSpy inserted(m, &QAbstractItemModel::rowsInserted);
        m->expand(wrapper);
        QCOMPARE(inserted.count(), 0);
        QVERIFY(!m->hasChildren(wrapper));
        QVERIFY(!m->isExpanded(wrapper));
        QCOMPARE(document_->outcome().errors, 0L);
    }

    void expandingASubtreeExpandsItsContainedItems() {
        Load(gui_test::ReadSource(QString::fromLatin1(kCaCert)));
        DumpTreeModel *m = tree_->model();
        const varnel::DumpStore &store = document_->store();
        m->expandSubtree(store.top_level(0));
        const NodeId ca = varnel::test::item_at(store, std::string(kBasicConstraints) + ".0.0");
        QVERIFY(ca != varnel::DumpStore::kNoNode);
        QVERIFY(m->indexOf(ca).isValid());
        QCOMPARE(m->indexOf(ca).data().toString(), QStringLiteral("cA BOOLEAN"));
    }

  private:
    void Load(const QByteArray &bytes) {
        document_->load_bytes(QStringLiteral("ca"), bytes.toStdString(), false);
        QApplication::processEvents();
        QVERIFY(document_->outcome().shown());
    }

    std::unique_ptr<gui_test::Sandbox> sandbox_;
    std::unique_ptr<varnel::Document> document_;
    std::unique_ptr<varnel::Selection> selection_;
    std::unique_ptr<CAsn1TreeView> tree_;
};

QTEST_MAIN(ContainedTreeTest)
#include "contained_tree_test.moc"
