// Grafts: items dumped later from one item's content, shown as its children
// without changing the dump's own items.
#include "model/dump_graft.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace varnel {
namespace {

using NodeId = DumpStore::NodeId;
constexpr NodeId kNone = DumpStore::kNoNode;

// SEQUENCE { OCTET STRING (holding 2+6 octets at 4), INTEGER }, with a
// warning on the INTEGER.
constexpr const char *kDump =
    "^0 0 2 14 : SEQUENCE\n"
    "^1 2 2 8 : OCTET_STRING\n"
    "30 06 01 01 FF 04 01 00\n"
    "^1 12 2 2 : INTEGER\n"
    "Warning: odd.\n";

// The content's dump, offsets from the content's start: SEQUENCE {
// BOOLEAN, OCTET STRING } with an error on the BOOLEAN.
constexpr const char *kContent =
    "^0 0 2 6 : SEQUENCE\n"
    "^1 2 2 1 : BOOLEAN\n"
    "Error: not DER.\n"
    "^1 5 2 1 : OCTET_STRING\n";

std::vector<NodeId> children(const DumpStore &s, NodeId id) {
    std::vector<NodeId> out;
    for (NodeId c = s.first_child(id); c != kNone; c = s.next_sibling(c)) out.push_back(c);
    return out;
}

TEST(DumpGraft, GraftedItemsBecomeTheWrappersChildren) {
    DumpStore s;
    s.load_text(kDump);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_FALSE(s.tried(1));
    // An item with children of its own takes no graft.
    EXPECT_EQ(s.graft(0, kContent, 4), 0u);
    EXPECT_EQ(s.size(), 3u);

    ASSERT_EQ(s.graft(1, kContent, 4), 3u);
    EXPECT_TRUE(s.tried(1));
    EXPECT_EQ(s.graft(1, kContent, 4), 0u);  // once only
    EXPECT_EQ(s.size(), 6u);
    EXPECT_EQ(s.dump_size(), 3u);
    // The dump's own items are as they were.
    EXPECT_EQ(children(s, 0), (std::vector<NodeId>{1, 2}));
    EXPECT_EQ(s.label(2), "INTEGER");
    EXPECT_EQ(s.lines(1).size(), 1u);
    EXPECT_EQ(s.total_errors(), 0u);
    EXPECT_EQ(s.total_warnings(), 1u);
    // The grafted tree, moved to the content's place and below the wrapper.
    EXPECT_EQ(children(s, 1), (std::vector<NodeId>{3}));
    EXPECT_EQ(children(s, 3), (std::vector<NodeId>{4, 5}));
    EXPECT_EQ(s.parent(3), 1u);
    EXPECT_EQ(s.parent(5), 3u);
    EXPECT_EQ(s.row(5), 1u);
    EXPECT_EQ(s.next_sibling(3), kNone);
    EXPECT_EQ(s.record(4), (ItemRecord{3, 6, 2, 1}));
    EXPECT_EQ(s.label(5), "OCTET_STRING");
    EXPECT_EQ(s.lines(4), (std::vector<std::string_view>{"Error: not DER.\n"}));
    EXPECT_TRUE(s.has_error(4));
    EXPECT_FALSE(s.has_error(5));

    // A grafted item takes a graft of its own: nested ids follow.
    ASSERT_EQ(s.graft(5, "^0 0 2 0 : NULL\n", 9), 1u);
    EXPECT_EQ(children(s, 5), (std::vector<NodeId>{6}));
    EXPECT_EQ(s.record(6), (ItemRecord{4, 9, 2, 0}));
    EXPECT_EQ(s.parent(6), 5u);

    // The innermost item holding an offset is found down through the grafts.
    const struct {
        std::uint64_t offset;
        NodeId item;
    } finds[] = {{0, 0}, {2, 1}, {3, 1}, {4, 3}, {6, 4}, {8, 4}, {9, 6}, {10, 6}, {11, 5}, {12, 2}};
    for (const auto &f : finds) {
        EXPECT_EQ(s.find_innermost(0, f.offset), f.item) << f.offset;
        // From a grafted root too.
        if (f.item >= 3) {
            EXPECT_EQ(s.find_innermost(3, f.offset), f.item) << f.offset;
        }
    }

    // A new load drops the grafts.
    s.load_text(kDump);
    EXPECT_EQ(s.size(), 3u);
    EXPECT_FALSE(s.tried(1));
    EXPECT_EQ(s.child_count(1), 0u);
}

TEST(DumpGraft, EmptyDumpsMarkTheWrapperTried) {
    DumpStore s;
    s.load_text(kDump);
    EXPECT_EQ(s.graft(1, "no record lines\n", 4), 0u);
    EXPECT_TRUE(s.tried(1));
    s.mark_tried(2);
    EXPECT_TRUE(s.tried(2));
    EXPECT_EQ(s.size(), 3u);
    EXPECT_EQ(s.child_count(1), 0u);
    EXPECT_EQ(s.find_innermost(0, 4), 1u);
    // Moving the store keeps its grafts.
    ASSERT_EQ(s.graft(2, "^0 0 2 0 : NULL\n", 14), 0u);  // tried already
    DumpStore t;
    t.load_text(kDump);
    ASSERT_EQ(t.graft(1, kContent, 4), 3u);
    DumpStore moved(std::move(t));
    EXPECT_EQ(moved.size(), 6u);
    EXPECT_EQ(moved.parent(3), 1u);
}

}  // namespace
}  // namespace varnel
