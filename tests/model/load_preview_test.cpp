// The first items of a load, as the window shows them while it runs: the
// same items, with the same ids, records, labels and lines, as the finished
// store has; never an item whose lines may still grow.
#include "model/load_preview.h"

#include <gtest/gtest.h>

#include <string>

#include "model/dump_store.h"

namespace varnel {
namespace {

using NodeId = DumpStore::NodeId;

// A PEM-like composition: a block item written by the loader, then the
// engine's dump of the block, placed at offset 100 one level down.
const std::string kHead = "^0 100 0 9 : CERTIFICATE\nHeader: x\n";
const std::string kBlock =
    "^0 0 2 9 : SEQUENCE\r\nError: Inconsistent object length.\n"
    "^1 2 2 1 : INTEGER\n5\n"
    "^1 5 2 2 : OCTET STRING\n00 01\n" +
    std::string(700, 'x') + "\n^1 9 2 0 : NULL\n";

struct Composed {
    DumpStore whole;
    LoadPreview::Snapshot shot;
};

Composed compose(LoadPreview &preview, std::string_view bytes) {
    Composed c;
    preview.start();
    preview.set_bytes(bytes);
    DumpComposer composer(c.whole);
    composer.set_preview(&preview);
    composer.add_text(kHead, 0, 0);
    composer.add_text(kBlock, 100, 1);
    composer.finish();
    c.shot = preview.take();
    return c;
}

TEST(LoadPreview, HoldsTheFirstWholeItemsUpToItsLimits) {
    const std::string bytes(120, '\0');
    struct Case {
        const char *what;
        std::size_t max_items, max_text, max_bytes;
        std::size_t items;  // whole items handed out
        bool closed;
    };
    const Case cases[] = {
        // The last item may still get lines: it is not handed out.
        {"no limit reached", 100, 1 << 20, 1 << 20, 4, false},
        {"item limit", 2, 1 << 20, 1 << 20, 2, true},
        // The OCTET STRING's long line does not fit: the items before it do.
        {"text limit", 100, 200, 1 << 20, 3, true},
        // The bytes are cut at 104: the item at 105 could not be shown.
        {"item past the bytes kept", 100, 1 << 20, 104, 3, true},
    };
    for (const Case &c : cases) {
        LoadPreview preview(c.max_items, c.max_text, c.max_bytes);
        const Composed got = compose(preview, bytes);
        EXPECT_EQ(preview.items(), c.items) << c.what;
        EXPECT_EQ(!preview.open(), c.closed) << c.what;
        EXPECT_EQ(got.shot.bytes.size(), std::min(bytes.size(), c.max_bytes)) << c.what;
        DumpStore shown;
        shown.load_text(got.shot.text);
        ASSERT_EQ(shown.size(), c.items) << c.what;
        for (NodeId id = 0; id < shown.size(); ++id) {
            EXPECT_EQ(shown.record(id), got.whole.record(id)) << c.what << " item " << id;
            EXPECT_EQ(shown.label(id), got.whole.label(id)) << c.what << " item " << id;
            EXPECT_EQ(shown.lines(id), got.whole.lines(id)) << c.what << " item " << id;
            EXPECT_EQ(shown.parent(id), got.whole.parent(id)) << c.what << " item " << id;
            EXPECT_EQ(shown.has_error(id), got.whole.has_error(id)) << c.what << " item " << id;
        }
    }
}

}  // namespace
}  // namespace varnel
