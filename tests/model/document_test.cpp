// The document and its selection: a load and a reload replace the whole
// state, with the signals around it, and the selection follows items,
// caret moves and go-to requests the way the panes rely on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/selection.h"
#include "tests/model/test_files.h"

namespace varnel {
namespace {

using test::sample;

void write_file(const QString &path, const std::string &bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), qint64(bytes.size())), qint64(bytes.size()));
}

TEST(Document, ReloadReplacesTheStateBetweenItsSignals) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input"));
    // A working directory without a configuration file.
    const QString old_cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    const auto restore = qScopeGuard([&] { QDir::setCurrent(old_cwd); });
    const std::string der = sample("sample-cert.der");
    const std::string pem = sample("sample-cert.pem");
    write_file(path, der);

    Document doc;
    doc.load(path, false);
    ASSERT_TRUE(doc.outcome().shown());
    EXPECT_EQ(doc.outcome().form, InputForm::der);
    EXPECT_EQ(doc.top_level_form(doc.first_top_level()), "DER");
    EXPECT_EQ(doc.bytes(), der);
    EXPECT_EQ(doc.file_bytes(), der);
    EXPECT_EQ(doc.store().record(doc.first_top_level()).offset, 0);
    // No configuration in the working directory: the built-in one names OIDs.
    EXPECT_TRUE(doc.outcome().used_embedded_config);
    bool named = false;
    for (DumpStore::NodeId id = 0; id < doc.store().size(); ++id)
        for (auto line : doc.store().lines(id)) named |= line.find("commonName") != line.npos;
    EXPECT_TRUE(named);

    // The same file as PEM text plus a trailing item in the DER: the handlers
    // see the old state before and the new one after.
    std::vector<std::string> seen;
    QObject::connect(&doc, &Document::aboutToReload,
                     [&] { seen.push_back("about " + std::to_string(doc.bytes().size())); });
    QObject::connect(&doc, &Document::reloaded,
                     [&] { seen.push_back("done " + std::to_string(doc.bytes().size())); });
    write_file(path, pem);
    doc.reload();
    EXPECT_EQ(seen, (std::vector<std::string>{"about " + std::to_string(der.size()),
                                              "done " + std::to_string(der.size())}));
    EXPECT_EQ(doc.outcome().form, InputForm::pem);
    EXPECT_EQ(doc.top_level_form(doc.first_top_level()), "PEM, 1 block");
    EXPECT_EQ(doc.file_bytes(), pem);
    EXPECT_EQ(doc.bytes(), der);
    EXPECT_EQ(doc.path(), path);

    // A file that is gone leaves an empty document, and says so.
    QFile::remove(path);
    doc.reload();
    EXPECT_EQ(doc.outcome().status, LoadResult::cannot_open_file);
    EXPECT_FALSE(doc.outcome().shown());
    EXPECT_TRUE(doc.bytes().empty());
    EXPECT_TRUE(doc.store().empty());
    EXPECT_TRUE(doc.problems().empty());
    EXPECT_EQ(doc.first_top_level(), Document::kNoNode);
}

// A: 0..8 holding B (2..5) and C (5..8); D: 8..10, a second top-level item.
class SelectionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        LoadResult result;
        result.dump.load_text("^0 0 2 6 : A\n^1 2 2 1 : B\n^1 5 2 1 : C\n^0 8 2 0 : D\n");
        result.bytes = std::string(10, '\0');
        result.status = LoadResult::ok;
        doc.adopt(QStringLiteral("hand-written"), false, std::move(result));
        QObject::connect(&sel, &Selection::itemChanged,
                         [this](Selection::NodeId id) { log.push_back("item " + name(id)); });
        QObject::connect(&sel, &Selection::caretPlaced, [this](std::uint64_t offset) {
            log.push_back("caret " + std::to_string(offset));
            sel.set_caret(offset);  // the hex pane reports its caret move at once
        });
        QObject::connect(&sel, &Selection::goToRequested, [this](std::uint64_t offset) {
            log.push_back("go " + std::to_string(offset));
            sel.set_caret(offset);
        });
    }
    static std::string name(Selection::NodeId id) {
        return id == Selection::kNoItem ? "none" : std::string(1, char('A' + id));
    }
    std::vector<std::string> take() { return std::exchange(log, {}); }

    Document doc;
    Selection sel{doc};
    std::vector<std::string> log;
};

TEST_F(SelectionTest, ItemsCaretMovesAndGoTo) {
    using Log = std::vector<std::string>;
    // A chosen item: the caret goes onto its first byte, then it is shown.
    sel.set_item(2);
    EXPECT_EQ(take(), (Log{"caret 5", "item C"}));
    EXPECT_EQ(sel.caret(), 5u);
    // Chosen again: shown again.
    sel.set_item(2);
    EXPECT_EQ(take(), (Log{"caret 5", "item C"}));
    // A caret move selects the innermost item of the first top-level item.
    sel.set_caret(3);
    EXPECT_EQ(take(), Log{"item B"});
    sel.set_caret(1);
    EXPECT_EQ(take(), Log{"item A"});
    // A later top-level item's byte selects that item.
    sel.set_caret(9);
    EXPECT_EQ(take(), Log{"item D"});
    EXPECT_EQ(sel.caret(), 9u);
    sel.set_caret(1);
    take();
    // An item of a later top-level item stays selected although the caret
    // report finds no item there.
    sel.set_item(3);
    EXPECT_EQ(take(), (Log{"caret 8", "item D"}));
    EXPECT_EQ(sel.item(), 3u);
    // Go to offset: the caret report selects the item there; the mark stays
    // until the caret moves again.
    sel.go_to_offset(6, 2);
    EXPECT_EQ(take(), (Log{"go 6", "item C"}));
    EXPECT_EQ(sel.mark().offset, 6u);
    EXPECT_EQ(sel.mark().length, 2u);
    sel.set_caret(7);
    EXPECT_EQ(sel.mark().length, 0u);
    sel.go_to_offset(9, 5);  // the mark is cut at the end
    EXPECT_EQ(sel.mark().length, 1u);
    take();
    // Out of range: ignored.
    sel.go_to_offset(10);
    sel.set_item(4);
    sel.set_item(Selection::kNoItem);
    EXPECT_EQ(take(), Log{});
    EXPECT_EQ(sel.caret(), 9u);
}

TEST_F(SelectionTest, ReloadClearsTheSelectionFirst) {
    sel.set_item(1);
    take();
    std::string seen_at_clear;
    QObject::connect(&sel, &Selection::itemChanged, [&](Selection::NodeId) {
        seen_at_clear = std::to_string(doc.store().size());  // the old store, still there
    });
    LoadResult empty;
    empty.status = LoadResult::no_items;
    doc.adopt(QStringLiteral("other"), false, std::move(empty));
    EXPECT_EQ(take(), std::vector<std::string>{"item none"});
    EXPECT_EQ(seen_at_clear, "4");
    EXPECT_EQ(sel.item(), Selection::kNoItem);
    EXPECT_EQ(sel.caret(), 0u);
    sel.set_caret(1);  // nothing to select
    EXPECT_EQ(sel.item(), Selection::kNoItem);
}

}  // namespace
}  // namespace varnel
