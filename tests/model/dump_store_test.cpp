#include "model/dump_store.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace varnel {
namespace {

using NodeId = DumpStore::NodeId;
constexpr NodeId kNone = DumpStore::kNoNode;

DumpStore from(std::string_view text) {
    DumpStore d;
    d.load_text(text);
    return d;
}

std::string rec(int level, int offset, int header, int content, const std::string &label) {
    return "^" + std::to_string(level) + " " + std::to_string(offset) + " " +
           std::to_string(header) + " " + std::to_string(content) + " : " + label + "\r\n";
}

// Parents of all nodes, in dump order.
std::vector<NodeId> parents(const DumpStore &d) {
    std::vector<NodeId> out;
    for (NodeId id = 0; id < d.size(); ++id) out.push_back(d.parent(id));
    return out;
}

TEST(DumpStore, ReadsRecordsLabelsAndLines) {
    const DumpStore d = from(
        "stray text before the first record\r\n"
        "^0 0 2 6 : SEQUENCE\r\n"
        "^1 2 2 1 : INTEGER\r\n"
        "5\r\n"
        "^1 5 2 1 :BOOLEAN\n"
        "TRUE\n"
        "\r\n"
        "^not a record\n"
        "last line without end");
    ASSERT_EQ(d.size(), 3u);
    EXPECT_EQ(parents(d), (std::vector<NodeId>{kNone, 0, 0}));
    EXPECT_EQ(d.label(0), "SEQUENCE");
    EXPECT_EQ(d.label(2), "BOOLEAN");
    const ItemRecord r = d.record(1);
    EXPECT_EQ(r.level, 1);
    EXPECT_EQ(r.offset, 2);
    EXPECT_EQ(r.header_length, 2);
    EXPECT_EQ(r.content_length, 1);
    EXPECT_EQ(d.line_count(0), 0u);
    EXPECT_EQ(d.lines(1), (std::vector<std::string_view>{"5\r\n"}));
    // An unreadable record line is neither an item nor a line of the one above.
    EXPECT_EQ(d.lines(2),
              (std::vector<std::string_view>{"TRUE\n", "\r\n", "last line without end"}));
}

TEST(DumpStore, RecordLineVariants) {
    struct Case {
        const char *line;
        ItemRecord record;
        const char *label;
    } cases[] = {
        {"^1 5 2 0 : \r\n", {1, 5, 2, 0}, ""},  // end-of-contents: empty label
        {"^1 5 2 0 :\n", {1, 5, 2, 0}, ""},
        {"^ 2  7 3 -1  :   [CONTEXT 0]  x\r\n", {2, 7, 3, -1}, "[CONTEXT 0]  x"},
        {"^0 1 2 3 : \t\tTAB\rrest\n", {0, 1, 2, 3}, "TAB"},
        {"^3\n", {3, 0, 0, 0}, ""},                  // level only
        {"^0 9 2 x : INTEGER\n", {0, 9, 2, 0}, ""},  // stops at the bad number
        {"^0 99999999999 2 2 : BIG\n", {0, 2147483647, 2, 2}, "BIG"},
        // Levels and header lengths beyond a byte, and around its limit.
        {"^254 4 254 0 : A\n", {254, 4, 254, 0}, "A"},
        {"^255 4 255 1 : B\n", {255, 4, 255, 1}, "B"},
        {"^70000 4 -3 1 : C\n", {70000, 4, -3, 1}, "C"},
        {"^1 4 99999999999 1 : D\n", {1, 4, 2147483647, 1}, "D"},
    };
    for (const Case &c : cases) {
        const DumpStore d = from(c.line);
        ASSERT_EQ(d.size(), 1u) << c.line;
        const ItemRecord r = d.record(0);
        EXPECT_EQ(r.level, c.record.level) << c.line;
        EXPECT_EQ(r.offset, c.record.offset) << c.line;
        EXPECT_EQ(r.header_length, c.record.header_length) << c.line;
        EXPECT_EQ(r.content_length, c.record.content_length) << c.line;
        EXPECT_EQ(d.label(0), c.label) << c.line;
    }
    // The same lines as one dump: each item keeps its own numbers.
    std::string all;
    for (const Case &c : cases) all += c.line;
    const DumpStore d = from(all);
    ASSERT_EQ(d.size(), std::size(cases));
    for (std::size_t i = 0; i < std::size(cases); ++i)
        EXPECT_EQ(d.record(NodeId(i)), cases[i].record) << cases[i].line;
    EXPECT_EQ(from("^x 1 2 3 : A\n^\n").size(), 0u);
}

TEST(DumpStore, ParentIsTheLastNodeOneLevelUp) {
    struct Case {
        const char *name;
        std::vector<int> levels;
        std::vector<NodeId> parents;
        bool in_id_order;  // depth-first order is id order
    } cases[] = {
        {"siblings", {0, 1, 2, 1, 2}, {kNone, 0, 1, 0, 3}, true},
        {"gap without level 2", {0, 1, 3}, {kNone, 0, kNone}, true},
        // The level-2 node of an earlier branch stays in the table.
        {"gap after level 2", {0, 1, 2, 1, 3}, {kNone, 0, 1, 0, 2}, false},
        {"second top level", {0, 1, 0, 1}, {kNone, 0, kNone, 2}, true},
        {"negative level", {0, -1, 1}, {kNone, kNone, 0}, false},
    };
    for (const Case &c : cases) {
        std::string text;
        for (int level : c.levels) text += rec(level, 0, 2, 0, "X");
        const DumpStore d = from(text);
        EXPECT_EQ(parents(d), c.parents) << c.name;
        EXPECT_EQ(d.in_id_order(), c.in_id_order) << c.name;
    }

    // Nesting as deep as the engine writes: every node under its real parent.
    std::string deep;
    for (int level = 0; level <= 80; ++level) deep += rec(level, 2 * level, 2, 0, "SET");
    deep += rec(80, 200, 2, 0, "NULL") + rec(12, 300, 2, 0, "NULL");
    const DumpStore d = from(deep);
    ASSERT_EQ(d.size(), 83u);
    for (NodeId id = 1; id <= 80; ++id) EXPECT_EQ(d.parent(id), id - 1);
    EXPECT_EQ(d.parent(81), 79u);
    EXPECT_EQ(d.parent(82), 11u);
}

TEST(DumpStore, SplitsLongLinesInto511BytePieces) {
    const std::string head = "^0 0 2 6 : ";
    const std::string label(DumpStore::kPieceSize - head.size(), 'L');
    const std::string value(1200, 'v');
    const DumpStore d = from(head + label + "MORE\r\n" + value + "\r\n");
    ASSERT_EQ(d.size(), 1u);
    EXPECT_EQ(d.label(0), label);  // a label filling its piece is kept whole
    ASSERT_EQ(d.line_count(0), 4u);
    EXPECT_EQ(d.line(0, 0), "MORE\r\n");
    EXPECT_EQ(d.line(0, 1), std::string(511, 'v'));
    EXPECT_EQ(d.line(0, 2), std::string(511, 'v'));
    EXPECT_EQ(d.line(0, 3), std::string(178, 'v') + "\r\n");
}

TEST(DumpStore, MarksDiagnostics) {
    const DumpStore d =
        from(rec(0, 0, 2, 3, "SEQUENCE") + "Error: Inconsistent object length.\r\n" +
             rec(1, 2, 2, 1, "INTEGER") + "  5\r\n" + rec(1, 5, 2, 0, "UTF8String") +
             "'Error: in a value'\r\n" + "Warning: Further data follows.\r\nError: a.\r\n");
    EXPECT_TRUE(d.has_error(0));
    EXPECT_FALSE(d.has_warning(0));
    EXPECT_FALSE(d.has_error(1));
    EXPECT_TRUE(d.has_error(2));
    EXPECT_TRUE(d.has_warning(2));
    EXPECT_EQ(d.total_errors(), 2u);
    EXPECT_EQ(d.total_warnings(), 1u);
}

// Children, rows, siblings and the top level agree with the parents.
void check_navigation(const DumpStore &d) {
    std::vector<std::vector<NodeId>> kids(d.size() + 1);  // last entry: the top level
    for (NodeId id = 0; id < d.size(); ++id)
        kids[d.parent(id) == kNone ? d.size() : d.parent(id)].push_back(id);
    ASSERT_EQ(d.top_level_count(), kids.back().size());
    for (std::size_t k = 0; k < kids.back().size(); ++k) EXPECT_EQ(d.top_level(k), kids.back()[k]);
    for (NodeId id = 0; id < d.size(); ++id) {
        ASSERT_EQ(d.child_count(id), kids[id].size());
        EXPECT_EQ(d.first_child(id), kids[id].empty() ? kNone : kids[id][0]);
        for (std::size_t k = 0; k < kids[id].size(); ++k) {
            const NodeId c = kids[id][k];
            EXPECT_EQ(d.child(id, k), c);
            EXPECT_EQ(d.row(c), k);
            EXPECT_EQ(d.next_sibling(c), k + 1 < kids[id].size() ? kids[id][k + 1] : kNone);
        }
    }
}

// Levels of a random walk: each step goes down at most `up` levels, or back
// up; large jumps down leave the dump out of id order.
std::string random_levels(unsigned seed, int items, int up, int back) {
    std::mt19937 rng(seed);
    std::string text;
    int level = 0;
    for (int i = 0; i < items; ++i) {
        text += rec(level, i, 2, 0, "N");
        level = std::max(0, level + static_cast<int>(rng() % (up + back + 1)) - back);
    }
    return text;
}

TEST(DumpStore, NavigationAgreesWithParents) {
    // Families of 32 and 33 children (walked and listed in an id-order dump)
    // and one of 1,000, each child with a child of its own.
    std::string families = rec(0, 0, 2, 0, "ROOT");
    for (int count : {32, 33, 1000}) {
        families += rec(1, 0, 2, 0, "SET");
        for (int k = 0; k < count; ++k) families += rec(2, k, 2, 0, "C") + rec(3, k, 2, 0, "D");
    }
    const struct {
        const char *name;
        std::string text;
        bool in_id_order;
    } cases[] = {
        {"levels jumping about", random_levels(7, 400, 3, 2) + random_levels(7, 400, 5, 2), false},
        {"levels one step down at a time", random_levels(3, 2000, 1, 3), true},
        {"large families", families, true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const DumpStore d = from(c.text);
        ASSERT_EQ(d.in_id_order(), c.in_id_order);
        check_navigation(d);
    }
}
// Reading a file in blocks must cut the same pieces as reading the text
// whole, also where a piece straddles two blocks.
TEST(DumpStore, FilesReadLikeText) {
    DumpStore d;
    EXPECT_FALSE(d.load_file("/nonexistent/dump"));
    EXPECT_TRUE(d.empty());

    std::mt19937 rng(99);
    std::string text = "preamble\n";
    for (int i = 0; text.size() < 3'500'000; ++i) {
        text += rec(static_cast<int>(rng() % 5), i, 2, 1, std::string(rng() % 600, 'L'));
        for (unsigned k = rng() % 3; k > 0; --k) text += std::string(rng() % 1500, 'v') + "\r\n";
    }
    text += "^1 2 3 4 : no line end";

    char name[] = "/tmp/dump_store_testXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(write(fd, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    close(fd);
    ASSERT_TRUE(d.load_file(name));
    std::remove(name);
    const DumpStore t = from(text);
    ASSERT_EQ(d.size(), t.size());
    EXPECT_EQ(d.label(d.size() - 1), "no line end");
    for (NodeId id = 0; id < t.size(); ++id) {
        ASSERT_EQ(d.label(id), t.label(id)) << id;
        ASSERT_EQ(d.lines(id), t.lines(id)) << id;
        ASSERT_EQ(d.parent(id), t.parent(id)) << id;
    }
    d.load_text("");
    EXPECT_TRUE(d.empty());
}

// Everything a reader can ask of an item, for comparing two stores.
void expect_same_store(const DumpStore &a, const DumpStore &b, const std::string &what) {
    ASSERT_EQ(a.size(), b.size()) << what;
    for (NodeId id = 0; id < a.size(); ++id) {
        ASSERT_EQ(a.record(id), b.record(id)) << what << " item " << id;
        ASSERT_EQ(a.label(id), b.label(id)) << what << " item " << id;
        ASSERT_EQ(a.lines(id), b.lines(id)) << what << " item " << id;
        ASSERT_EQ(a.parent(id), b.parent(id)) << what << " item " << id;
        ASSERT_EQ(a.has_error(id), b.has_error(id)) << what << " item " << id;
    }
    EXPECT_EQ(a.total_errors(), b.total_errors()) << what;
}

// A dump given in two parts reads as the dump given whole, wherever it is
// cut between lines: lines at the start of a part belong to the item
// before them, in whichever part that is.
TEST(DumpComposer, PartsReadAsTheWholeDump) {
    const std::vector<std::string> lines = {"^0 0 2 9 : SEQUENCE\n",
                                            "Error: Inconsistent object length.\n",
                                            "^1 2 2 1 : INTEGER\n",
                                            "5\n",
                                            "^not a record\n",
                                            "  Warning: Further data follows.\r\n",
                                            "^1 5 2 2 : OCTET STRING\n",
                                            "00 01\n",
                                            std::string(700, 'x') + "\n",
                                            "^-3 9 2 0 : NULL\n",
                                            "last line"};
    std::string whole;
    for (const std::string &l : lines) whole += l;
    const DumpStore expected = from(whole);
    ASSERT_EQ(expected.size(), 4u);
    for (std::size_t cut = 0; cut <= lines.size(); ++cut) {
        std::string first, second;
        for (std::size_t i = 0; i < lines.size(); ++i) (i < cut ? first : second) += lines[i];
        DumpStore d;
        DumpComposer c(d);
        c.add_text(first, 0, 0);
        c.add_text(second, 0, 0);
        c.finish();
        expect_same_store(d, expected, "cut before line " + std::to_string(cut));
    }
    // Lines asked for out of order, and across two stores, come out right.
    DumpStore other = from(whole);
    EXPECT_EQ(expected.line(1, 1), "  Warning: Further data follows.\r\n");
    EXPECT_EQ(other.line(1, 0), "5\n");
    EXPECT_EQ(expected.line(1, 0), "5\n");
    EXPECT_EQ(expected.line(2, 2), std::string(189, 'x') + "\n");
    EXPECT_EQ(expected.line(2, 1), std::string(511, 'x'));
    EXPECT_EQ(expected.line(2, 4), "");
}

// A dump file read while another thread writes it, in bursts that end
// anywhere in a line, gives the store the finished file gives.
TEST(DumpComposer, FollowsAFileWhileItIsWritten) {
    std::mt19937 rng(5);
    std::string text;
    for (int i = 0; text.size() < 1'500'000; ++i) {
        text += rec(static_cast<int>(rng() % 4), i, 2, 1, std::string(rng() % 40, 'L'));
        for (unsigned k = rng() % 3; k > 0; --k) text += std::string(rng() % 900, 'v') + "\n";
    }
    char name[] = "/tmp/dump_store_followXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    std::atomic<bool> done{false}, abandon{false};
    std::thread writer([&] {
        std::size_t p = 0;
        while (p < text.size()) {
            const std::size_t n = std::min<std::size_t>(text.size() - p, 1 + rng() % 70'000);
            if (write(fd, text.data() + p, n) != static_cast<ssize_t>(n)) break;
            p += n;
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        close(fd);
        done.store(true, std::memory_order_release);
    });
    DumpStore d;
    DumpComposer c(d);
    const bool ok = c.follow_file(name, 0, 0, done, abandon);
    writer.join();
    c.finish();
    std::remove(name);  // a mapped dump stays readable
    ASSERT_TRUE(ok);
    expect_same_store(d, from(text), "followed file");
}

// The walk the search must agree with: children first, in order, then the
// node itself.
NodeId reference_search(const DumpStore &d, NodeId id, std::uint64_t offset) {
    for (std::size_t k = 0; k < d.child_count(id); ++k)
        if (NodeId found = reference_search(d, d.child(id, k), offset); found != kNone)
            return found;
    return record_contains(d.record(id), offset) ? id : kNone;
}

TEST(FindInnermost, SelectsTheDeepestItemHoldingTheOffset) {
    // SEQUENCE { SEQUENCE { INTEGER, NULL }, OCTET STRING }, then a second top-level item.
    const DumpStore d = from(rec(0, 0, 2, 12, "SEQUENCE") + rec(1, 2, 2, 5, "SEQUENCE") +
                             rec(2, 4, 2, 1, "INTEGER") + rec(2, 7, 2, 0, "NULL") +
                             rec(1, 9, 2, 3, "OCTET STRING") + rec(0, 14, 2, 0, "NULL"));
    struct Case {
        std::uint64_t offset;
        NodeId found;
    } cases[] = {
        {0, 0},
        {1, 0},
        {2, 1},
        {3, 1},
        {4, 2},
        {6, 2},
        {7, 3},
        {8, 3},
        {9, 4},
        {13, 4},
        {14, kNone},  // the second top-level item is not searched
        {(std::uint64_t{1} << 32) + 4, kNone},
    };
    for (const Case &c : cases) EXPECT_EQ(d.find_innermost(0, c.offset), c.found) << c.offset;
    EXPECT_EQ(d.find_innermost(1, 0), kNone);
    EXPECT_EQ(d.find_innermost(5, 15), 5u);
    EXPECT_EQ(d.find_innermost(kNone, 0), kNone);
}

// Random dumps: nested well-formed layouts (with indefinite-length
// containers whose own range is the header only) and arbitrary records with
// overlaps, gaps, negative and wrapping lengths.
std::string random_dump(std::mt19937 &rng, bool well_formed) {
    std::string text;
    if (well_formed) {
        struct Open {
            int level, offset;
            std::size_t at;  // where its record goes in `text`
            bool indefinite;
        };
        int offset = 0, level = 0;
        std::vector<Open> open;
        std::vector<std::pair<std::size_t, std::string>> inserts;
        for (int i = 0; i < 300; ++i) {
            const int choice = static_cast<int>(rng() % 5);
            if (choice == 0 && level < 12) {  // open a container
                open.push_back({level, offset, text.size(), rng() % 4 == 0});
                text += '#';  // placeholder, replaced when it closes
                offset += 2;
                ++level;
            } else if (choice == 1 && !open.empty()) {  // close one
                const Open o = open.back();
                open.pop_back();
                if (o.indefinite) offset += 2;
                const int content = o.indefinite ? 0 : offset - o.offset - 2;
                inserts.push_back({o.at, rec(o.level, o.offset, 2, content, "C")});
                level = o.level;
            } else {
                const int content = static_cast<int>(rng() % 4);
                text += rec(level, offset, 2, content, "P");
                offset += 2 + content;
            }
        }
        while (!open.empty()) {
            const Open o = open.back();
            open.pop_back();
            inserts.push_back({o.at, rec(o.level, o.offset, 2, offset - o.offset - 2, "C")});
        }
        std::string out;
        std::size_t from = 0;
        std::sort(inserts.begin(), inserts.end());
        for (const auto &[at, line] : inserts) {
            out += text.substr(from, at - from) + line;
            from = at + 1;
        }
        return out + text.substr(from);
    }
    int level = 0;
    for (int i = 0; i < 200; ++i) {
        const int off = static_cast<int>(rng() % 60);
        int header = static_cast<int>(rng() % 4);
        int content = static_cast<int>(rng() % 12) - 2;
        if (rng() % 20 == 0) content = -2147483647;  // wraps below the offset
        if (rng() % 20 == 0) header = 2147483647;
        text += rec(level, off, header, content, "R");
        level = std::max(-1, level + static_cast<int>(rng() % 5) - 2);
    }
    return text;
}

TEST(FindInnermost, AgreesWithThePlainWalk) {
    std::mt19937 rng(2024);
    for (int round = 0; round < 40; ++round) {
        const bool well_formed = round % 2 == 0;
        const DumpStore d = from(random_dump(rng, well_formed));
        ASSERT_FALSE(d.empty());
        std::uint64_t limit = 0;
        for (NodeId id = 0; id < d.size(); ++id)
            limit = std::max<std::uint64_t>(limit, static_cast<std::uint32_t>(d.record(id).offset));
        for (NodeId root = 0; root < d.size(); root += 1 + static_cast<NodeId>(rng() % 7))
            for (std::uint64_t off = 0; off <= limit + 8; ++off)
                ASSERT_EQ(d.find_innermost(root, off), reference_search(d, root, off))
                    << "round " << round << " root " << root << " offset " << off;
    }
}

}  // namespace
}  // namespace varnel
