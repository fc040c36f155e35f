#include "model/item_export.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "model/engine_run.h"
#include "model/item_search.h"

namespace varnel {
namespace {

using NodeId = DumpStore::NodeId;

DumpStore from(std::string_view text) {
    DumpStore d;
    d.load_text(text);
    return d;
}

TEST(ItemBytes, RangeOfTheShownBytesClampedToThem) {
    const std::string shown = "0123456789";
    struct Case {
        ItemRecord record;
        std::uint64_t begin, end;
        std::string_view bytes;
        bool complete;
    };
    const Case cases[] = {
        {{0, 2, 2, 3}, 2, 7, "23456", true},
        {{0, 0, 4, 6}, 0, 10, "0123456789", true},           // the whole buffer
        {{0, 8, 2, 3}, 8, 13, "89", false},                  // reaches past the end
        {{0, 10, 2, 0}, 10, 12, "", false},                  // begins at the end
        {{0, 4, 2, -1}, 4, 5, "4", true},                    // a negative length shortens it
        {{0, 4, 2, -3}, 4, 4, "", false},                    // ... or leaves nothing
        {{0, -1, 2, 1}, 0xFFFFFFFF, 0xFFFFFFFF, "", false},  // the end wraps round 2^32
        {{0, 3, 0, 0}, 3, 3, "", false},                     // an empty range
    };
    for (const Case &c : cases) {
        const ItemRecord &r = c.record;
        const DumpStore d =
            from("^0 " + std::to_string(r.offset) + " " + std::to_string(r.header_length) + " " +
                 std::to_string(r.content_length) + " : X\n");
        const ItemBytes b = item_bytes(d, 0, shown);
        EXPECT_EQ(b.begin, c.begin) << r.offset;
        EXPECT_EQ(b.end, c.end) << r.offset;
        EXPECT_EQ(b.bytes, c.bytes) << r.offset;
        EXPECT_EQ(b.complete, c.complete) << r.offset;
        EXPECT_FALSE(b.indefinite);
    }
}

TEST(ItemBytes, IndefiniteLengthRunsThroughItsEndOfContents) {
    // 30 80 | 30 80 02 01 05 00 00 | 00 00, then a trailing byte.
    const std::string shown("\x30\x80\x30\x80\x02\x01\x05\x00\x00\x00\x00\xFF", 12);
    const DumpStore d = from(
        "^0 0 2 0 : SEQUENCE\n"
        "^1 2 2 0 : SEQUENCE\n"
        "^2 4 2 1 : INTEGER\n"
        "5\n"
        "^2 7 2 0 : \n"
        "^1 9 2 0 : \n");
    const ItemBytes outer = item_bytes(d, 0, shown);
    EXPECT_TRUE(outer.indefinite);
    EXPECT_TRUE(outer.complete);
    EXPECT_EQ(outer.bytes, shown.substr(0, 11));
    const ItemBytes inner = item_bytes(d, 1, shown);
    EXPECT_TRUE(inner.indefinite);
    EXPECT_EQ(inner.bytes, shown.substr(2, 7));
    // A definite item of length 0 is only its header.
    const ItemBytes eoc = item_bytes(d, 4, shown);
    EXPECT_FALSE(eoc.indefinite);
    EXPECT_EQ(eoc.bytes, shown.substr(7, 2));
}

TEST(ItemText, HexBase64AndPem) {
    const std::string seventeen(
        "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\xAF\xF0", 17);
    EXPECT_EQ(to_hex_text(seventeen),
              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E AF\n"
              "F0");
    EXPECT_EQ(to_hex_text(seventeen.substr(0, 16)),
              "00 01 02 03 04 05 06 07 08 09 0A 0B 0C 0D 0E AF");
    EXPECT_EQ(to_hex_text(seventeen.substr(13), 0), "0D 0E AF F0");
    EXPECT_EQ(to_hex_text(seventeen.substr(13), 2), "0D 0E\nAF F0");
    EXPECT_EQ(to_hex_text(""), "");

    const std::pair<std::string, std::string> base64[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
        {std::string("\xFB\xFF\x00", 3), "+/8A"},  // both ends of the alphabet, a zero byte
    };
    for (const auto &[bytes, text] : base64) EXPECT_EQ(to_base64(bytes), text) << bytes;

    // 48 bytes fill one line of 64 digits; one more starts a second line.
    const std::string body48(48, '\0');
    EXPECT_EQ(to_pem(body48, "X"),
              "-----BEGIN X-----\n" + std::string(64, 'A') + "\n-----END X-----\n");
    EXPECT_EQ(to_pem(body48 + '\0', "X"),
              "-----BEGIN X-----\n" + std::string(64, 'A') + "\nAA==\n-----END X-----\n");
    EXPECT_EQ(to_pem("", "ASN1 DATA"), "-----BEGIN ASN1 DATA-----\n-----END ASN1 DATA-----\n");
}

// A dump of bare labels at the levels given (numbers do not matter here).
std::string shape(const std::vector<std::pair<int, std::string>> &items) {
    std::string out;
    for (const auto &[level, label] : items)
        out += "^" + std::to_string(level) + " 0 2 0 : " + label + "\n";
    return out;
}

TEST(PemLabel, ChosenFromTheItemsShape) {
    using Items = std::vector<std::pair<int, std::string>>;
    const Items algorithm = {{2, "SEQUENCE"}, {3, "OBJECT_IDENTIFIER"}, {3, "NULL"}};
    // SEQUENCE { body, AlgorithmIdentifier, BIT_STRING } around the body's children.
    auto signed_item = [&](const Items &body) {
        Items out = {{0, "SEQUENCE"}, {1, "SEQUENCE"}};
        out.insert(out.end(), body.begin(), body.end());
        out.push_back({1, "SEQUENCE"});
        out.push_back({2, "OBJECT_IDENTIFIER"});
        out.push_back({1, "BIT_STRING"});
        return out;
    };
    const Items tbs_v1 = {{2, "INTEGER"},  {2, "SEQUENCE"},          {3, "OBJECT_IDENTIFIER"},
                          {2, "SEQUENCE"}, {2, "SEQUENCE"},          {3, "UTCTime"},
                          {3, "UTCTime"},  {2, "SEQUENCE"},          {2, "SEQUENCE"},
                          {3, "SEQUENCE"}, {4, "OBJECT_IDENTIFIER"}, {3, "BIT_STRING"}};
    Items tbs_v3 = {{2, "[CONTEXT 0]"}, {3, "INTEGER"}};
    tbs_v3.insert(tbs_v3.end(), tbs_v1.begin(), tbs_v1.end());
    tbs_v3.push_back({2, "[CONTEXT 3]"});
    const Items request = {{2, "INTEGER"}, {2, "SEQUENCE"}, {2, "SEQUENCE"}, {2, "[CONTEXT 0]"}};
    const Items crl_v2 = {{2, "INTEGER"}, {2, "SEQUENCE"}, {2, "SEQUENCE"},
                          {2, "UTCTime"}, {2, "UTCTime"},  {2, "SEQUENCE"}};
    const Items crl_v1 = {{2, "SEQUENCE"}, {2, "SEQUENCE"}, {2, "GeneralizedTime"}};
    Items wrong_signature = signed_item(tbs_v3);
    wrong_signature.back().second = "OCTET_STRING";
    Items extra = signed_item(tbs_v3);
    extra.push_back({1, "NULL"});
    Items request_plus = request;
    request_plus.push_back({2, "NULL"});
    Items no_oid = signed_item(tbs_v1);
    no_oid[no_oid.size() - 2].second = "INTEGER";
    Items private_key = {{0, "SEQUENCE"}, {1, "INTEGER"}};
    for (auto [level, label] : algorithm) private_key.push_back({level - 1, label});
    private_key.push_back({1, "OCTET_STRING"});
    private_key.push_back({2, "SEQUENCE"});  // encapsulated key

    struct Case {
        const char *what;
        Items items;
        NodeId id;
        std::string_view expected;
    };
    const std::vector<Case> cases = {
        {"certificate v3", signed_item(tbs_v3), 0, "CERTIFICATE"},
        {"certificate v1", signed_item(tbs_v1), 0, "CERTIFICATE"},
        {"its key info", signed_item(tbs_v1), 10, "PUBLIC KEY"},
        {"its body", signed_item(tbs_v1), 1, kNeutralPemLabel},
        {"request", signed_item(request), 0, "CERTIFICATE REQUEST"},
        {"revocation list v2", signed_item(crl_v2), 0, "X509 CRL"},
        {"revocation list v1", signed_item(crl_v1), 0, "X509 CRL"},
        {"private key", private_key, 0, "PRIVATE KEY"},
        {"signature not a bit string", wrong_signature, 0, kNeutralPemLabel},
        {"a fourth part", extra, 0, kNeutralPemLabel},
        {"request with a fifth part", signed_item(request_plus), 0, kNeutralPemLabel},
        {"algorithm without an OID", no_oid, 0, kNeutralPemLabel},
        {"body too short", signed_item({{2, "INTEGER"}, {2, "SEQUENCE"}, {2, "SEQUENCE"}}), 0,
         kNeutralPemLabel},
        {"a SET",
         {{0, "SET"}, {1, "SEQUENCE"}, {2, "OBJECT_IDENTIFIER"}, {1, "BIT_STRING"}},
         0,
         kNeutralPemLabel},
        {"no such item", signed_item(tbs_v1), 1000, kNeutralPemLabel},
    };
    for (const Case &c : cases) {
        const DumpStore d = from(shape(c.items));
        EXPECT_EQ(pem_label_for(d, c.id), c.expected) << c.what;
    }
}

TEST(SubtreeDumpText, RecordAndValueLinesOfTheSubtreeInDumpOrder) {
    const DumpStore d = from(
        "^0 0 2 9 : SEQUENCE\r\n"
        "^1 2 2 3 : SET\r\n"
        "^2 4 2 1 : INTEGER\r\n"
        "5\r\n"
        "\r\n"
        "Error: Something.\r\n"
        "^1 5 2 0 : \r\n"
        "^1 7 2 1 : BOOLEAN\n"
        "TRUE");
    EXPECT_EQ(dump_text_of_subtree(d, 1),
              "^1 2 2 3 : SET\n"
              "^2 4 2 1 : INTEGER\n"
              "5\n"
              "\n"
              "Error: Something.\n");
    EXPECT_EQ(dump_text_of_subtree(d, 3), "^1 5 2 0 : \n");
    EXPECT_EQ(dump_text_of_subtree(d, 0),
              "^0 0 2 9 : SEQUENCE\n"
              "^1 2 2 3 : SET\n"
              "^2 4 2 1 : INTEGER\n"
              "5\n"
              "\n"
              "Error: Something.\n"
              "^1 5 2 0 : \n"
              "^1 7 2 1 : BOOLEAN\n"
              "TRUE");
    EXPECT_EQ(dump_text_of_subtree(d, 99), "");
}

TEST(SubtreeDumpText, FollowsTheTreeWhereLevelsJump) {
    // Item 3 belongs under item 1 (the last one at level 1), past item 2.
    const DumpStore d = from("^0 0 2 9 : A\n^1 2 2 1 : B\n^0 5 2 0 : C\n^2 7 2 0 : D\n");
    ASSERT_EQ(d.parent(3), 1u);
    EXPECT_EQ(dump_text_of_subtree(d, 1), "^1 2 2 1 : B\n^2 7 2 0 : D\n");
}

TEST(SubtreeDumpText, ALongLineCutBeforeARecordStillEndsItsLine) {
    // The reader cuts the line after 511 bytes; what follows reads as a record.
    const std::string long_line(DumpStore::kPieceSize, 'A');
    const DumpStore d = from("^0 0 2 600 : IA5String\n" + long_line + "^1 9 2 0 : NULL\n");
    ASSERT_EQ(d.size(), 2u);
    const std::string text = dump_text_of_subtree(d, 0);
    EXPECT_EQ(text, "^0 0 2 600 : IA5String\n" + long_line + "\n^1 9 2 0 : NULL\n");
    const DumpStore again = from(text);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again.label(1), "NULL");
}

std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// The sample certificate loaded as PEM: the bytes the views show are the
// decoded octets, so an item's bytes are cut from those.
TEST(ItemExport, CertificateFromPemInput) {
    const std::string dir = VARNEL_SOURCE_DIR;
    const LoadResult r =
        run_load(QString::fromStdString(dir + "/samples/sample-cert.pem"), true,
                 QString::fromStdString(dir + "/oidconfig/Varnel.cfg"), QByteArray());
    ASSERT_EQ(r.status, LoadResult::ok);
    ASSERT_TRUE(r.text);
    const std::string der = read_file(dir + "/samples/sample-cert.der");
    const DumpStore &d = r.dump;

    const ItemBytes whole = item_bytes(d, 0, r.bytes);
    EXPECT_TRUE(whole.complete);
    EXPECT_EQ(whole.bytes, der);
    EXPECT_EQ(pem_label_for(d, 0), "CERTIFICATE");
    EXPECT_EQ(to_pem(whole.bytes, pem_label_for(d, 0)),
              read_file(dir + "/samples/sample-cert.pem"));

    // The subject's common name, found by its dotted OID; its value is the next item.
    const ItemSearch by_oid("2.5.4.3");
    const NodeId issuer_cn = by_oid.find(d, DumpStore::kNoNode, true);
    const NodeId subject_cn = by_oid.find(d, issuer_cn, true);
    ASSERT_NE(issuer_cn, DumpStore::kNoNode);
    ASSERT_LT(issuer_cn, subject_cn);
    EXPECT_EQ(by_oid.find(d, subject_cn, true), issuer_cn);
    const ItemRecord &oid = d.record(subject_cn);
    EXPECT_EQ(item_bytes(d, subject_cn, r.bytes).bytes,
              der.substr(static_cast<std::size_t>(oid.offset), 5));
    EXPECT_EQ(item_bytes(d, subject_cn, r.bytes).bytes, std::string("\x06\x03\x55\x04\x03", 5));

    // The subject public key info inside the certificate.
    // rsaEncryption, not sha256WithRSAEncryption (1 2 840 113549 1 1 11).
    const NodeId rsa = ItemSearch("1.2.840.113549.1.1.1").find(d, DumpStore::kNoNode, true);
    ASSERT_NE(rsa, DumpStore::kNoNode);
    const NodeId key_info = d.parent(d.parent(rsa));
    EXPECT_EQ(pem_label_for(d, key_info), "PUBLIC KEY");
    // Level 3: the PEM block is the top-level item, the certificate below it.
    EXPECT_EQ(dump_text_of_subtree(d, key_info).substr(0, 18), "^3 218 4 290 : SEQ");
}

}  // namespace
}  // namespace varnel
