// The matcher on small modules of the tests' own: tags, SET order, what does
// not fit, named values, contained encodings, and the work it does on a
// list of a million elements.
#include <gtest/gtest.h>

#include "model/schema/matcher.h"
#include "tests/schema/der_tree.h"

namespace varnel::schema::test {
namespace {

const char *const module_text = R"(
T DEFINITIONS IMPLICIT TAGS ::= BEGIN
  Rec ::= SEQUENCE {
    id     INTEGER { minusOne(-1), big(300) },
    name   [0] UTF8String OPTIONAL,
    alt    [1] Choice OPTIONAL,
    flags  [2] BIT STRING { a(0), b(1), c(9) } OPTIONAL,
    ...
  }
  Choice ::= CHOICE { n INTEGER, s [3] IA5String }
  Unordered ::= SET { x [0] INTEGER, y [1] BOOLEAN, z [2] NULL OPTIONAL }
  Wrapped ::= SEQUENCE { data OCTET STRING (CONTAINING Rec) }
  Level ::= ENUMERATED { low, high }
  Entries ::= SEQUENCE OF Entry
  Entry ::= SEQUENCE { serial INTEGER, date UTCTime }
END)";

std::shared_ptr<const Schema> test_schema() {
    static const std::shared_ptr<const Schema> s = [] {
        BuildResult r = build_schema({{"t.asn1", module_text}});
        EXPECT_NE(r.schema, nullptr);
        return r.schema;
    }();
    return s;
}

// A DER encoding: tag octet, short or long length, content.
std::string tlv(unsigned char tag, const std::string &content) {
    std::string out(1, static_cast<char>(tag));
    if (content.size() < 0x80) {
        out += static_cast<char>(content.size());
    } else {
        out += '\x82';
        out += static_cast<char>(content.size() >> 8);
        out += static_cast<char>(content.size() & 0xFF);
    }
    return out + content;
}

struct Fixture {
    Matcher m{test_schema()};
    TypeId type(const char *name) const { return m.schema().find_type(name); }
    std::map<std::string, Named> names(const std::string &der, const char *type_name) {
        DerTree tree(der);
        EXPECT_TRUE(tree.ok());
        std::map<std::string, Named> out;
        name_all(m, tree, DerTree::root, m.bind(tree, DerTree::root, type(type_name)), "", out);
        return out;
    }
};

TEST(Matcher, ImplicitAndExplicitTagsOptionalComponentsAndExtensions) {
    Fixture f;
    const std::string rec =
        tlv(0x30, tlv(0x02, "\x05") + tlv(0x80, "abc") + tlv(0xA1, tlv(0x02, "\x07")) +
                      tlv(0x82, std::string("\x06\xA0\x40", 3)) +
                      tlv(0x04, ""));  // an extension addition
    auto n = f.names(rec, "Rec");
    EXPECT_EQ(n["0"].field, "id");
    EXPECT_EQ(n["1"].field, "name");
    EXPECT_EQ(n["1"].type, "UTF8String");
    EXPECT_EQ(n["2"].field, "alt");  // explicit: the tag wraps the CHOICE
    EXPECT_EQ(n["2"].type, "Choice");
    EXPECT_EQ(n["2.0"].alternative, "n");
    EXPECT_EQ(n["3"].field, "flags");
    EXPECT_EQ(n["3"].value, "a, bit 2, c");
    EXPECT_FALSE(n["4"].bound);  // unknown to the definition: unnamed, not an error
    // optional components skipped
    n = f.names(tlv(0x30, tlv(0x02, "\x01") + tlv(0xA1, tlv(0x83, "x"))), "Rec");
    EXPECT_EQ(n["1"].field, "alt");
    EXPECT_EQ(n["1.0"].alternative, "s");
    EXPECT_EQ(n["1.0"].type, "Choice");
}

TEST(Matcher, WhatDoesNotFitStaysUnnamed) {
    Fixture f;
    // a mandatory component missing: the items from there on are unnamed
    auto n = f.names(tlv(0x30, tlv(0x80, "abc") + tlv(0x02, "\x01")), "Rec");
    EXPECT_TRUE(n[""].bound);
    EXPECT_FALSE(n["0"].bound);
    EXPECT_FALSE(n["1"].bound);
    // the wrong universal tag: the root itself does not fit
    n = f.names(tlv(0x31, tlv(0x02, "\x05")), "Rec");
    EXPECT_FALSE(n[""].bound);
    // an explicit tag around a primitive item
    n = f.names(tlv(0x30, tlv(0x02, "\x01") + tlv(0x81, "\x07")), "Rec");
    EXPECT_FALSE(n["1"].bound);
}

TEST(Matcher, SetComponentsInAnyOrder) {
    Fixture f;
    auto n = f.names(tlv(0x31, tlv(0x81, "\xFF") + tlv(0x80, "\x01")), "Unordered");
    EXPECT_EQ(n["0"].field, "y");
    EXPECT_EQ(n["1"].field, "x");
}

TEST(Matcher, NamedNumbersAndBits) {
    Fixture f;
    struct Case {
        std::string der;
        const char *type;
        const char *text;
    } cases[] = {
        {tlv(0x30, tlv(0x02, "\xFF")), "Rec", "minusOne"},
        {tlv(0x30, tlv(0x02, "\x01\x2C")), "Rec", "big"},
        {tlv(0x30, tlv(0x02, std::string("\x00\x01\x2C", 3))), "Rec",
         "big"},  // not minimal, same value
        {tlv(0x30, tlv(0x02, "\x02")), "Rec", ""},
    };
    for (const auto &c : cases) EXPECT_EQ(f.names(c.der, c.type)["0"].value, c.text);
    EXPECT_EQ(f.names(tlv(0x0A, "\x01"), "Level")[""].value, "high");
    const std::string rec = tlv(0x02, "\x01");
    // bit strings: unused bits counted; a bad count names nothing
    EXPECT_EQ(f.names(tlv(0x30, rec + tlv(0x82, std::string("\x07\x80", 2))), "Rec")["1"].value,
              "a");
    EXPECT_EQ(f.names(tlv(0x30, rec + tlv(0x82, std::string("\x08\x80", 2))), "Rec")["1"].value,
              "");
    EXPECT_EQ(f.names(tlv(0x30, rec + tlv(0x82, std::string("\x00", 1))), "Rec")["1"].value, "");
}

TEST(Matcher, ContainedEncodingIsBoundAsItsType) {
    Fixture f;
    const std::string inner = tlv(0x30, tlv(0x02, "\x05"));
    auto n = f.names(tlv(0x30, tlv(0x04, inner)), "Wrapped");
    EXPECT_EQ(n["0"].field, "data");
    EXPECT_EQ(n["0.0"].type, "Rec");
    EXPECT_EQ(n["0.0.0"].field, "id");
}

TEST(Matcher, GuessKeepsTheBestFit) {
    Fixture f;
    DerTree tree(tlv(0x30, tlv(0x02, "\x05") + tlv(0x80, "abc")));
    ASSERT_TRUE(tree.ok());
    Fit fit = f.m.guess(tree, DerTree::root,
                        {f.type("Entries"), f.type("Unordered"), f.type("Entry"), f.type("Rec")});
    EXPECT_EQ(fit.type, f.type("Rec"));
    EXPECT_EQ(fit.matched, 3u);
    // Entry binds the INTEGER too, but misses its date and the [0] item
    Fit entry = f.m.measure(tree, DerTree::root, f.type("Entry"));
    EXPECT_EQ(entry.matched, 2u);
    EXPECT_TRUE(entry.has_unmatched);
    EXPECT_EQ(entry.first_unmatched, tree.child(DerTree::root, 1));
    EXPECT_EQ(f.m.guess(tree, DerTree::root, {f.type("Unordered")}).type, no_type);
}

// A list of a million entries, made up on request, counting what the matcher reads.
class BigList : public ItemSource {
  public:
    explicit BigList(std::size_t n) : n_(n) {}
    mutable std::size_t reads = 0;
    ItemHeader header(ItemId id) const override {
        ++reads;
        ItemHeader h;
        if (id == 0 || id % 3 == 1) {
            h.number = universal::sequence;
            h.constructed = true;
        } else {
            h.number = id % 3 == 2 ? universal::integer : universal::utc_time;
        }
        return h;
    }
    std::size_t child_count(ItemId id) const override { return id == 0 ? n_ : id % 3 == 1 ? 2 : 0; }
    ItemId child(ItemId id, std::size_t i) const override {
        return id == 0 ? 1 + 3 * i : id + 1 + i;
    }
    std::string content(ItemId, std::size_t) const override { return "\x01"; }

  private:
    std::size_t n_;
};

TEST(Matcher, WorkOnAHugeListDoesNotGrowWithItsLength) {
    Fixture f;
    BigList list(1000000);
    Binding root = f.m.bind(list, 0, f.type("Entries"));
    ASSERT_TRUE(root.valid());
    list.reads = 0;
    Binding last = f.m.bind_child(list, 0, root, 999999);
    EXPECT_EQ(last.type_name, "Entry");
    EXPECT_LE(list.reads, 2u);
    list.reads = 0;
    std::vector<Binding> kids = f.m.bind_children(list, list.child(0, 999999), last);
    EXPECT_EQ(kids[1].field, "date");
    EXPECT_LE(list.reads, 8u);
    list.reads = 0;
    Fit fit = f.m.measure(list, 0, f.type("Entries"));
    EXPECT_EQ(fit.unmatched, 0u);
    EXPECT_LE(list.reads, 200u);
    // Measured as a SEQUENCE of two components, the million children are
    // all left over: counted, not bound one by one.
    list.reads = 0;
    Fit wrong = f.m.measure(list, 0, f.type("Entry"));
    EXPECT_EQ(wrong.unmatched, 2u + 1000000u);
    EXPECT_EQ(wrong.first_unmatched, list.child(0, 0));
    EXPECT_LE(list.reads, 200u);
}

}  // namespace
}  // namespace varnel::schema::test
