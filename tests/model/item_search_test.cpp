#include "model/item_search.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace varnel {
namespace {

using NodeId = DumpStore::NodeId;
constexpr NodeId kNone = DumpStore::kNoNode;

// Items 0..9.
constexpr std::string_view kDump =
    "^0 0 3 200 : SEQUENCE\n"         // 0
    "^1 3 2 3 : OBJECT_IDENTIFIER\n"  // 1
    "commonName (2 5 4 3)\n"
    "(X.520 attribute type)\n"
    "^1 8 2 3 : OBJECT_IDENTIFIER\n"  // 2
    "cn-thirty (2 5 4 30)\n"
    "^1 13 2 3 : OBJECT_IDENTIFIER\n"  // 3
    "deeper (1 2 5 4 3)\n"
    "^1 18 2 3 : OBJECT_IDENTIFIER\n"  // 4
    "1 2 3 4\n"                        // unnamed: arcs alone
    "^1 23 2 3 : INTEGER\n"            // 5
    "65537\r\n"
    "^1 28 2 18 : UTF8String\n"  // 6
    "Varnel Sample \xc3\xa9t\xc3\xa9\n"
    "^1 48 2 13 : UTCTime\n"  // 7
    "2026-12-13 00:55:12 GMT\n"
    "^1 63 2 20 : BIT_STRING\n"  // 8
    "54 5B 22 DD D9 41 31 16 8A 93 96 6E 74 31 8B CE\n"
    "65 3B 01 31\n"
    "Error: Object has zero length.\n"
    "^1 85 2 3 : [CONTEXT 0]\n";  // 9

// What a search from `from` must find among the positions that match
// (ascending): forward the first one after it, else the first of all;
// backward the last one before it, else the last of all. `from` itself comes
// last either way.
template <typename T>
std::optional<T> expected_hit(const std::vector<T> &matches, std::uint64_t from, bool forward,
                              bool from_counts) {
    if (matches.empty()) return std::nullopt;
    if (forward) {
        for (T m : matches)
            if (from_counts ? m >= from : m > from) return m;
        return matches.front();
    }
    for (auto it = matches.rbegin(); it != matches.rend(); ++it)
        if (from_counts ? *it <= from : *it < from) return *it;
    return matches.back();
}

// A walk taken `slice` items at a time, with what each slice owes: progress
// that never passes the total, and an end only once found or all read.
NodeId walked(const ItemSearch &search, const DumpStore &store, NodeId from, bool forward,
              std::size_t slice) {
    ItemSearch::Walk walk(search, store, from, forward);
    std::size_t before = 0;
    while (!walk.step(slice)) {
        EXPECT_EQ(walk.hit(), DumpStore::kNoNode);
        EXPECT_EQ(walk.read(), std::min(before + slice, walk.total()));
        before = walk.read();
    }
    EXPECT_TRUE(walk.done());
    EXPECT_LE(walk.read(), walk.total());
    if (walk.hit() == DumpStore::kNoNode) {
        EXPECT_EQ(walk.read(), walk.total());
    }
    return walk.hit();
}

class ItemSearchTest : public ::testing::Test {
  protected:
    void SetUp() override { d_.load_text(kDump); }
    // Every item a forward walk from the start stops at, in order.
    std::vector<NodeId> hits(std::string_view query) const {
        std::vector<NodeId> out;
        const ItemSearch s(query);
        for (NodeId id = 0; id < d_.size(); ++id)
            if (s.matches(d_, id)) out.push_back(id);
        return out;
    }
    DumpStore d_;
};

TEST_F(ItemSearchTest, FindsTextInLabelsAndValueLines) {
    struct Case {
        std::string_view query;
        std::vector<NodeId> expected;
    };
    const std::vector<Case> cases = {
        {"sequence", {0}},
        {"  commonname  ", {1}},  // blanks around trimmed, case ignored
        {"X.520", {1}},           // a note line
        {"2 5 4 3", {1, 2, 3}},   // blank-separated arcs are plain text
        {"65537", {5}},
        {"sample \xc3\xa9T\xc3\xa9", {6}},  // UTF-8 beyond ASCII compares exactly
        {"00:55", {7}},
        {"8a 93", {8}},       // part of a hex row
        {"31 8B CE", {8}},    // at the end of a row
        {"bit string", {8}},  // "_" and a blank are the same
        {"context 0", {9}},
        {"zero length", {8}},  // diagnostics are lines too
        {"CE 65", {}},         // no match across two lines
        {"absent", {}},
        {"   ", {}},  // an empty query matches nothing
    };
    for (const Case &c : cases) EXPECT_EQ(hits(c.query), c.expected) << c.query;
}

TEST_F(ItemSearchTest, DottedArcsFindWholeLeadingArcs) {
    struct Case {
        std::string_view query;
        std::vector<NodeId> expected;
    };
    const std::vector<Case> cases = {
        {"2.5.4.3", {1}},                     // not 2.5.4.30, not 1.2.5.4.3
        {"2.5.4", {1, 2}},                    // leading arcs of both
        {"2.5.4.30", {2}}, {"1.2.3.4", {4}},  // an unnamed OID's arcs start the line
        {"1.2.3", {4}},    {"2.3.4", {}},     // inside, not leading
        {"5.4.3", {}},     {"2..5", {}},      // not arcs, and not in the text
        {"2.5.", {}},
    };
    for (const Case &c : cases) EXPECT_EQ(hits(c.query), c.expected) << c.query;
    // The dotted text itself still matches where the dump has it.
    DumpStore d;
    d.load_text("^0 0 2 7 : IA5String\nv2.5.4.3\n");
    EXPECT_TRUE(ItemSearch("2.5.4.3").matches(d, 0));
}

TEST_F(ItemSearchTest, NextAndPreviousWrapAroundAndEndOnTheStart) {
    const ItemSearch s("2 5 4");  // items 1, 2, 3
    struct Case {
        NodeId from;
        bool forward;
        NodeId expected;
    };
    const Case cases[] = {
        {kNone, true, 1}, {kNone, false, 3},                // no current item: from either end
        {0, true, 1},     {1, true, 2},      {3, true, 1},  // wraps
        {9, true, 1},     {1, false, 3},                    // wraps back
        {3, false, 2},    {6, false, 3},     {1000, true, 1},
        {1000, false, 3},  // an id beyond the store: no current item
    };
    for (const Case &c : cases)
        EXPECT_EQ(s.find(d_, c.from, c.forward), c.expected)
            << "from " << c.from << (c.forward ? " forward" : " backward");

    // A lone match is found again from itself, in both directions.
    const ItemSearch lone("65537");
    EXPECT_EQ(lone.find(d_, 5, true), 5u);
    EXPECT_EQ(lone.find(d_, 5, false), 5u);
    EXPECT_EQ(ItemSearch("absent").find(d_, 5, true), kNone);
    EXPECT_EQ(ItemSearch("").find(d_, kNone, true), kNone);
    EXPECT_EQ(ItemSearch("x").find(DumpStore(), kNone, true), kNone);
}

TEST_F(ItemSearchTest, SlicedWalksFindWhatOneCallFinds) {
    // Every start (none, each item, beyond the store), both directions,
    // slices down to one item.
    for (std::string_view query : {"2 5 4", "65537", "object identifier", "sequence", "absent"}) {
        const ItemSearch search(query);
        const std::vector<NodeId> matches = hits(query);
        for (NodeId from = 0; from <= d_.size() + 1; ++from) {
            const NodeId start = from > d_.size() ? kNone : from;
            for (bool forward : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << query << " from " << start << (forward ? " forward" : " backward"));
                const auto want = expected_hit<NodeId>(
                    matches, start == kNone ? (forward ? 0 : d_.size()) : start, forward,
                    start == kNone);
                const NodeId one_call = search.find(d_, start, forward);
                EXPECT_EQ(one_call, want.value_or(kNone));
                for (std::size_t slice : {1, 2, 3, 7})
                    EXPECT_EQ(walked(search, d_, start, forward, slice), one_call) << slice;
            }
        }
    }
    // Nothing to walk: over at once.
    ItemSearch::Walk empty_query(ItemSearch(" "), d_, kNone, true);
    EXPECT_TRUE(empty_query.done());
    const DumpStore none;
    ItemSearch::Walk empty_store(ItemSearch("x"), none, kNone, true);
    EXPECT_TRUE(empty_store.step(1));
    EXPECT_EQ(empty_store.hit(), kNone);
}

TEST(HexQuery, ParsesPairsOfDigits) {
    EXPECT_EQ(parse_hex_query("30 82 01 0A"), std::string("\x30\x82\x01\x0A", 4));
    EXPECT_EQ(parse_hex_query("3082010a"), std::string("\x30\x82\x01\x0A", 4));
    EXPECT_EQ(parse_hex_query("00"), std::string(1, '\0'));
    for (std::string_view bad : {"", " ", "308", "3 0", "zz", "0x30"})
        EXPECT_FALSE(parse_hex_query(bad).has_value()) << bad;
}

TEST(FindBytes, ForwardAndBackwardWrapping) {
    //                            0   2   4   6   8
    const std::string data("\x30\x82\x00\x30\x82\x01\x30\x82\x05\x30", 10);
    const std::string needle("\x30\x82", 2);  // at 0, 3 and 6
    struct Case {
        std::uint64_t from;
        bool forward;
        std::optional<std::uint64_t> expected;
    };
    const Case cases[] = {
        {0, true, 0},   {1, true, 3},
        {3, true, 3},   {7, true, 0},  // wraps to the first
        {100, true, 0},                // past the end: from the start
        {6, false, 6},  {5, false, 3},
        {2, false, 0},  {100, false, 6},  // past the end: the last one
        {8, false, 6},                    // an occurrence must start at or before from
    };
    for (const Case &c : cases)
        EXPECT_EQ(find_bytes(data, needle, c.from, c.forward), c.expected)
            << "from " << c.from << (c.forward ? " forward" : " backward");
    // A lone occurrence at the very end, and none at all.
    EXPECT_EQ(find_bytes(data, std::string("\x05\x30", 2), 0, false), 8u);
    EXPECT_EQ(find_bytes(data, std::string("\x05\x30", 2), 9, true), 8u);
    EXPECT_FALSE(find_bytes(data, "\x31", 0, true).has_value());
    EXPECT_FALSE(find_bytes(data, "", 0, true).has_value());
    EXPECT_FALSE(find_bytes("ab", "abc", 0, false).has_value());
}

TEST(FindBytes, SlicedSearchesFindWhatOneCallFinds) {
    // Occurrences at both ends, overlapping ones, and needles longer than a
    // slice, from every start and past the end.
    const std::string data("abcabXabcaaabcab", 16);
    for (std::string_view needle : {"ab", "abcab", "a", "aa", "b", "abcabXabcaaabcab", "zz"}) {
        std::vector<std::uint64_t> at;
        for (std::size_t p = data.find(needle); p != std::string::npos;
             p = data.find(needle, p + 1))
            at.push_back(p);
        for (std::uint64_t from = 0; from <= data.size() + 1; ++from) {
            for (bool forward : {true, false}) {
                SCOPED_TRACE(testing::Message()
                             << needle << " from " << from << (forward ? " forward" : " backward"));
                const auto one_call = find_bytes(data, needle, from, forward);
                EXPECT_EQ(one_call, expected_hit(at, from, forward, true));
                for (std::size_t slice : {1, 2, 3, 5}) {
                    ByteSearch search(data, needle, from, forward);
                    while (!search.step(slice)) EXPECT_FALSE(search.hit().has_value());
                    EXPECT_EQ(search.hit(), one_call) << slice;
                    EXPECT_LE(search.read(), search.total());
                    if (!one_call) {
                        EXPECT_EQ(search.read(), search.total());
                    }
                }
            }
        }
    }
}

}  // namespace
}  // namespace varnel
