// The viewer's DER checks: tiny hand-built encodings, one fault each, and
// real files that must stay clean.
#include "model/der_rules.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <string>
#include <vector>

#include "model/document.h"
#include "model/field_names.h"
#include "model/schema/schema.h"

namespace varnel {
namespace {

std::string tlv(int tag, const std::string &content) {
    std::string out(1, static_cast<char>(tag));
    const std::size_t n = content.size();
    if (n < 0x80) {
        out += static_cast<char>(n);
    } else {
        out += static_cast<char>(0x82);
        out += static_cast<char>(n >> 8);
        out += static_cast<char>(n & 0xFF);
    }
    return out + content;
}
std::string indefinite(int tag, const std::string &content) {
    return std::string(1, static_cast<char>(tag)) + '\x80' + content + std::string(2, '\0');
}
std::string raw(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}
std::string seq(const std::string &c) {
    return tlv(0x30, c);
}
std::string set(const std::string &c) {
    return tlv(0x31, c);
}
std::string common_name(const std::string &value, int string_tag = 0x0C) {
    return seq(tlv(0x06, raw({0x55, 0x04, 0x03})) + tlv(string_tag, value));
}

// A certificate, small but complete, with its parts replaceable.
struct Cert {
    std::string version;  // [0] or nothing
    std::string issuer = seq(set(common_name("CA")));
    std::string subject = seq(set(common_name("leaf")));
    std::string encode() const {
        const std::string algorithm =
            seq(tlv(0x06, raw({0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x04, 0x03, 0x02})));
        const std::string validity = seq(tlv(0x17, "260101000000Z") + tlv(0x17, "270101000000Z"));
        const std::string key =
            seq(seq(tlv(0x06, raw({0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x02, 0x01})) +
                    tlv(0x06, raw({0x2A, 0x86, 0x48, 0xCE, 0x3D, 0x03, 0x01, 0x07}))) +
                tlv(0x03, std::string(1, '\0') + '\x04' + std::string(64, '\x11')));
        const std::string tbs =
            seq(version + tlv(0x02, raw({0x01})) + algorithm + issuer + validity + subject + key);
        return seq(tbs + algorithm + tlv(0x03, std::string(1, '\0') + std::string(8, '\x22')));
    }
};

std::vector<DerRule> rules_of(const DumpStore &store, const FieldNames &names) {
    std::vector<DerRule> out;
    for (const DerFinding &f : check_der_rules(store, names)) out.push_back(f.rule);
    return out;
}

TEST(DerRules, OneFaultEach) {
    struct Case {
        const char *fault;
        std::string der;
        std::vector<DerRule> rules;
    };
    Cert clean;
    Cert v1;  // version DEFAULT v1, written out
    v1.version = tlv(0xA0, tlv(0x02, raw({0x00})));
    Cert v3;
    v3.version = tlv(0xA0, tlv(0x02, raw({0x02})));
    Cert unsorted;  // "B" before "A" in one RDN
    unsorted.issuer = seq(set(common_name("B") + common_name("A")));
    Cert sorted;
    sorted.issuer = seq(set(common_name("A") + common_name("B")));
    Cert open_ended;  // the subject with an indefinite length
    open_ended.subject = indefinite(0x30, set(common_name("leaf")));
    Cert pieces;  // the subject's name as a constructed UTF8String
    pieces.subject = seq(set(
        seq(tlv(0x06, raw({0x55, 0x04, 0x03})) + tlv(0x2C, tlv(0x0C, "le") + tlv(0x0C, "af")))));
    const Case cases[] = {
        {"clean", clean.encode(), {}},
        {"version v3 written", v3.encode(), {}},
        {"DEFAULT value encoded", v1.encode(), {DerRule::default_encoded}},
        {"SET OF in order", sorted.encode(), {}},
        {"SET OF out of order", unsorted.encode(), {DerRule::set_of_order}},
        {"indefinite length", open_ended.encode(), {DerRule::indefinite_length}},
        {"constructed string", pieces.encode(), {DerRule::constructed_string}},
        // A Name on its own need not be DER: its length may be indefinite.
        {"indefinite outside a signed value", indefinite(0x30, set(common_name("x"))), {}},
    };
    for (const Case &c : cases) {
        Document doc;
        doc.load_bytes(QString::fromLatin1(c.fault), c.der, false);
        ASSERT_TRUE(doc.outcome().shown()) << c.fault;
        EXPECT_EQ(rules_of(doc.store(), doc.field_names()), c.rules) << c.fault;
    }
}

// No built-in type is a SET: a module of the test's own has one.
TEST(DerRules, SetComponentsInTagOrder) {
    const schema::BuildResult built = schema::build_schema(
        {{"pair.asn1",
          "Pair DEFINITIONS IMPLICIT TAGS ::= BEGIN\n"
          "Pair ::= SET { a [0] INTEGER, b [1] INTEGER, c [APPLICATION 2] INTEGER OPTIONAL }\n"
          "END\n"}});
    ASSERT_TRUE(built.schema);
    struct Case {
        const char *fault;
        std::string der;
        std::vector<DerRule> rules;
    };
    const std::string a = tlv(0x80, raw({7})), b = tlv(0x81, raw({5})), c = tlv(0x42, raw({1}));
    const Case cases[] = {
        {"in order", set(a + b), {}},
        {"application before context", set(c + a + b), {}},
        {"context before application", set(a + b + c), {DerRule::set_order}},
        {"[1] before [0]", set(b + a), {DerRule::set_order}},
    };
    for (const Case &k : cases) {
        Document doc;
        doc.load_bytes(QString::fromLatin1(k.fault), k.der, false);
        ASSERT_TRUE(doc.outcome().shown()) << k.fault;
        auto pair = std::make_shared<Definitions>();
        pair->schema = built.schema;
        pair->top_level = {built.schema->find_type("Pair")};
        const FieldNames names(doc.store(), doc.bytes(), pair);
        EXPECT_EQ(rules_of(doc.store(), names), k.rules) << k.fault;
    }
}

// What openssl writes is DER: nothing to report.
TEST(DerRules, RealFilesAreClean) {
    const QString root = QStringLiteral(VARNEL_SOURCE_DIR "/tests/fixtures/");
    for (const QString &dir : {QStringLiteral("inputs"), QStringLiteral("meanings")}) {
        for (const QString &name : QDir(root + dir).entryList({QStringLiteral("*.der")})) {
            Document doc;
            doc.load(root + dir + QLatin1Char('/') + name, true);
            ASSERT_TRUE(doc.outcome().shown()) << name.toStdString();
            EXPECT_TRUE(check_der_rules(doc.store(), doc.field_names()).empty())
                << name.toStdString();
        }
    }
}

// The worker's findings arrive on the thread that asked, once.
TEST(DerRules, ChecksRunOffTheCallingThread) {
    int argc = 0;
    QCoreApplication app(argc, nullptr);
    Cert v1;
    v1.version = tlv(0xA0, tlv(0x02, raw({0x00})));
    Document doc;
    int emitted = 0;
    bool on_calling_thread = false;
    QEventLoop loop;
    QObject::connect(&doc, &Document::derChecksFinished, &loop, [&] {
        ++emitted;
        on_calling_thread = QThread::currentThread() == app.thread();
        loop.quit();
    });
    doc.load_bytes(QStringLiteral("v1"), v1.encode(), false);
    QTimer::singleShot(10000, &loop, &QEventLoop::quit);
    loop.exec();
    QCoreApplication::processEvents();  // a second report would be queued by now
    EXPECT_EQ(emitted, 1);
    EXPECT_TRUE(on_calling_thread);
    ASSERT_EQ(doc.der_findings().size(), 1u);
    EXPECT_EQ(doc.der_findings()[0].rule, DerRule::default_encoded);
}

}  // namespace
}  // namespace varnel
