// Contained encodings: where the definitions say that an OCTET STRING or BIT
// STRING holds the encoding of a type, the document dumps those bytes and
// shows the items as the wrapper's children, with the switch off as well;
// the load's own dump, its problems and its counts never change.
#include <gtest/gtest.h>

#include <QString>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/dump_graft.h"
#include "model/field_names.h"
#include "tests/model/test_files.h"

namespace varnel {
namespace {

using test::item_at;

using NodeId = DumpStore::NodeId;
constexpr NodeId kNone = DumpStore::kNoNode;

QString fixture(const std::string &name) {
    return QString::fromStdString(std::string(VARNEL_SOURCE_DIR "/tests/") + name);
}

std::string path_of(const DumpStore &store, NodeId id) {
    std::string path;
    for (; store.parent(id) != kNone; id = store.parent(id))
        path = std::to_string(store.row(id)) + (path.empty() ? "" : ".") + path;
    return path;
}

struct Case {
    const char *file;
    const char *wrapper;  // item_at of the OCTET STRING or BIT STRING
    const char *path;     // an item grafted below it
    const char *label;
    const char *field;
    const char *value;
};

const Case kCases[] = {
    // An extension value: basic constraints of a CA.
    {"fixtures/inputs/ca.der", "0.7.0.2.2", "0.7.0.2.2.0.0", "cA BOOLEAN", "cA: BOOLEAN", "TRUE"},
    // Named bits in a key usage, general names in an alternative name.
    {"schema/files/cert.der", "0.7.0.1.2", "0.7.0.1.2.0", "BIT_STRING", "KeyUsage",
     "digitalSignature, keyEncipherment"},
    {"schema/files/cert.der", "0.7.0.5.1", "0.7.0.5.1.0.0", "dNSName [CONTEXT 2]",
     "dNSName: GeneralName", "www.example.test"},
    // A public key in a BIT STRING, a private key in an OCTET STRING.
    {"schema/files/cert.der", "0.6.1", "0.6.1.0.1", "publicExponent INTEGER",
     "publicExponent: INTEGER", "65537"},
    {"schema/files/rsa-pkcs8.der", "2", "2.0.0", "version INTEGER", "version: INTEGER",
     "two-prime"},
    // Signed content: the time-stamp token's TSTInfo.
    {"schema/files/ts-response.der", "1.1.0.2.1.0", "1.1.0.2.1.0.0.0", "version INTEGER",
     "version: INTEGER", "v1"},
    // A CRL entry's reason.
    {"schema/files/crl.der", "0.5.0.2.0.1", "0.5.0.2.0.1.0", "ENUMERATED", "CRLReason",
     "keyCompromise"},
};

TEST(Contained, NamesAtGraftedItemsOfRealFiles) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.path);
        Document doc;
        doc.load(fixture(c.file), false);
        ASSERT_TRUE(doc.outcome().shown());
        const DumpStore &store = doc.store();
        const NodeId wrapper = item_at(store, c.wrapper);
        ASSERT_NE(wrapper, kNone);
        EXPECT_EQ(store.child_count(wrapper), 0u);
        EXPECT_TRUE(doc.holds_contained(wrapper));
        const std::size_t before = store.size();
        EXPECT_GT(doc.expand_contained(wrapper), 0u);
        EXPECT_FALSE(doc.holds_contained(wrapper));  // tried once
        EXPECT_EQ(doc.expand_contained(wrapper), 0u);
        const NodeId id = item_at(store, c.path);
        ASSERT_NE(id, kNone);
        EXPECT_GE(id, before);
        const FieldNames &names = doc.field_names();
        EXPECT_EQ(names.labelFor(id), c.label);
        EXPECT_EQ(names.fieldLine(id), c.field);
        EXPECT_EQ(names.valueFor(id), c.value);
        // The grafted items lie inside the wrapper's content.
        const ItemRecord &w = store.record(wrapper);
        const ItemRecord &r = store.record(id);
        EXPECT_GE(r.offset, w.offset + w.header_length);
        EXPECT_LE(r.offset + r.header_length + r.content_length,
                  w.offset + w.header_length + w.content_length);
        EXPECT_EQ(store.find_innermost(store.top_level(0), std::uint32_t(r.offset)), id);
    }
}

// Every item grafted with the switch off is where the engine puts it with
// the switch on, with the same record, label and field name; the load's own
// items, problems and counts stay as they were.
TEST(Contained, GraftsMatchTheEnginesOwnDecodingAndChangeNoCounts) {
    for (const char *file : {"schema/files/cert.der", "schema/files/crl.der",
                             "schema/files/ts-response.der", "schema/files/bundle.p12",
                             "schema/files/ocsp-response.der", "schema/files/ec-pkcs8.der"}) {
        SCOPED_TRACE(file);
        Document off, on;
        off.load(fixture(file), false);
        on.load(fixture(file), true);
        ASSERT_TRUE(off.outcome().shown() && on.outcome().shown());
        const DumpStore &s = off.store();
        const std::size_t items = s.size();
        const long errors = off.outcome().errors, warnings = off.outcome().warnings;
        const std::size_t problems = off.problems().size();
        const std::size_t store_errors = s.total_errors(), store_warnings = s.total_warnings();
        EXPECT_GT(off.expand_all_contained(), 0u);
        EXPECT_EQ(s.dump_size(), items);
        EXPECT_EQ(off.outcome().errors, errors);
        EXPECT_EQ(off.outcome().warnings, warnings);
        EXPECT_EQ(off.problems().size(), problems);
        EXPECT_EQ(s.total_errors(), store_errors);
        EXPECT_EQ(s.total_warnings(), store_warnings);
        for (NodeId id = NodeId(items); id < s.size(); ++id) {
            const std::string path = path_of(s, id);
            SCOPED_TRACE(path);
            const NodeId same = item_at(on.store(), path);
            ASSERT_NE(same, kNone);
            EXPECT_EQ(on.store().record(same), s.record(id));
            EXPECT_EQ(on.store().label(same), s.label(id));
            EXPECT_EQ(on.field_names().labelFor(same), off.field_names().labelFor(id));
        }
    }
}

// What the definitions promise but the bytes do not hold: content that is
// no BER is left alone (no children, no error); BER of another type is
// shown unnamed.
TEST(Contained, ContentThatDoesNotFitStaysUnnamedAndIsNoError) {
    std::string bytes = test::read_file(VARNEL_SOURCE_DIR "/tests/schema/files/cert.der");
    // Basic constraints' value (two octets at 495): no BER at all. Key
    // usage's (four octets at 509): an INTEGER instead of a BIT STRING.
    ASSERT_EQ(bytes.substr(495, 2), std::string("\x30\x00", 2));
    bytes.replace(495, 2, "\xFF\xFF");
    ASSERT_EQ(bytes.substr(509, 2), "\x03\x02");
    bytes.replace(509, 4, "\x02\x02\x01\x00");
    Document doc;
    doc.load_bytes(QStringLiteral("patched"), bytes, false);
    ASSERT_TRUE(doc.outcome().shown());
    const DumpStore &s = doc.store();
    const long errors = doc.outcome().errors;
    const std::size_t problems = doc.problems().size();

    const NodeId broken = item_at(s, "0.7.0.0.1");
    ASSERT_TRUE(doc.holds_contained(broken));
    EXPECT_EQ(doc.expand_contained(broken), 0u);
    EXPECT_EQ(s.child_count(broken), 0u);
    EXPECT_FALSE(doc.holds_contained(broken));

    const NodeId other = item_at(s, "0.7.0.1.2");
    ASSERT_EQ(doc.expand_contained(other), 1u);
    const NodeId integer = s.child(other, 0);
    EXPECT_EQ(s.label(integer), "INTEGER");
    EXPECT_EQ(doc.field_names().labelFor(integer), "INTEGER");
    EXPECT_EQ(doc.field_names().fieldLine(integer), "");

    EXPECT_EQ(doc.outcome().errors, errors);
    EXPECT_EQ(doc.problems().size(), problems);
}

// With the switch on the engine's own children stay: nothing is grafted.
TEST(Contained, NothingIsGraftedWhereTheEngineDumpedTheContent) {
    Document doc;
    doc.load(fixture("schema/files/cert.der"), true);
    const NodeId key_usage = item_at(doc.store(), "0.7.0.1.2");
    ASSERT_EQ(doc.store().child_count(key_usage), 1u);
    EXPECT_FALSE(doc.holds_contained(key_usage));
    const std::size_t items = doc.store().size();
    EXPECT_EQ(doc.expand_all_contained(), 0u);
    EXPECT_EQ(doc.store().size(), items);
}

}  // namespace
}  // namespace varnel
