// The user's own ASN.1 modules: a module of the tests' own names a file of its
// type (with a type it imports from the built-in ones), a module that fails
// keeps the loaded ones and says where, and "decode as" names an item the
// guess leaves unnamed, or says where a type stops fitting.
#include "model/user_definitions.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QString>
#include <string>

#include "model/document.h"
#include "tests/model/test_files.h"

namespace varnel {
namespace {

using test::item_at;

QString module_file(const char *name) {
    return QStringLiteral(VARNEL_SOURCE_DIR "/tests/fixtures/modules/") + QString::fromLatin1(name);
}

std::string label(const Document &doc, const std::string &path) {
    return doc.field_names().labelFor(item_at(doc.store(), path));
}

std::string value(const Document &doc, const std::string &path) {
    return doc.field_names().valueFor(item_at(doc.store(), path));
}

std::string from_hex(const char *hex) {
    return QByteArray::fromHex(hex).toStdString();
}

TEST(UserDefinitions, LoadedModuleNamesItsFileAndTheDocumentFollowsChanges) {
    UserDefinitions defs;
    const auto outcome = defs.add(module_file("token.asn1"));
    ASSERT_TRUE(outcome.ok) << outcome.text().toStdString();

    // Only the PDU is guessed for a whole file: its parts are referred to.
    const Definitions &d = *defs.definitions();
    ASSERT_FALSE(d.top_level.empty());
    EXPECT_EQ(d.schema->type(d.top_level.front()).name, "Token");
    for (const schema::TypeId id : d.top_level)
        EXPECT_NE(d.schema->type(id).name, "Grant") << "a part is no top-level type";

    Document doc;
    doc.load(module_file("token.der"), false);
    ASSERT_TRUE(doc.outcome().shown());
    EXPECT_EQ(label(doc, "1"), "INTEGER") << "built-in definitions: no names for a token";

    int changes = 0;
    QObject::connect(&doc, &Document::namesChanged, [&] { ++changes; });
    doc.set_definitions(defs.definitions());
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(doc.field_names().fieldLine(item_at(doc.store(), "")), "Token");
    const struct {
        const char *path, *label, *value;
    } names[] = {
        {"0", "version INTEGER", "v2"},  // a DEFAULT component present
        {"1", "serial INTEGER", "4660"},
        {"2.0.0.0", "type OBJECT_IDENTIFIER", ""},  // inside the imported Name
        {"3", "holder [CONTEXT 0]", ""},
        {"3.0", "UTF8String", "alice"},
        {"4.1.1", "rights BIT_STRING", "admin"},
        {"5", "validUntil GeneralizedTime", ""},  // OPTIONAL, present
        {"6.0", "algorithm OBJECT_IDENTIFIER", ""},
        {"7", "seal BIT_STRING", ""},
    };
    for (const auto &n : names) {
        EXPECT_EQ(label(doc, n.path), n.label) << n.path;
        if (*n.value) {
            EXPECT_NE(value(doc, n.path).find(n.value), std::string::npos) << n.path;
        }
    }
    // The CHOICE's alternative, on its explicit tag.
    EXPECT_EQ(doc.field_names().fieldLine(item_at(doc.store(), "3")), "holder: Holder (userName)");

    // Kept across a reload; the built-in definitions back, the names go.
    doc.reload();
    EXPECT_EQ(label(doc, "1"), "serial INTEGER");
    doc.set_definitions(nullptr);
    EXPECT_EQ(changes, 2);
    EXPECT_EQ(label(doc, "1"), "INTEGER");
}

TEST(UserDefinitions, AModuleThatFailsLeavesTheLoadedOnesAndSaysWhere) {
    UserDefinitions defs;
    ASSERT_TRUE(defs.add(module_file("token.asn1")).ok);
    const auto before = defs.definitions();

    const QString broken = module_file("broken.asn1");
    const struct {
        QString path;
        std::string text;
        const char *says;  // in the outcome's text
    } failures[] = {
        {broken, "", "broken.asn1:6:8: "},                    // a type nobody defines
        {module_file("missing.asn1"), "", "missing.asn1: "},  // no such file
        {QStringLiteral("twice.asn1"),                        // a module name taken
         "Token-Format DEFINITIONS ::= BEGIN X ::= INTEGER END", "twice.asn1:1:1: "},
    };
    for (const auto &f : failures) {
        const auto outcome = f.text.empty() ? defs.add(f.path) : defs.add_text(f.path, f.text);
        EXPECT_FALSE(outcome.ok) << f.says;
        EXPECT_NE(outcome.text().toStdString().find(f.says), std::string::npos)
            << outcome.text().toStdString();
        EXPECT_EQ(defs.paths(), QStringList{module_file("token.asn1")});
        EXPECT_EQ(defs.definitions(), before);
    }

    // add_all keeps what reads and collects the reasons of what does not.
    UserDefinitions fresh;
    const auto all = fresh.add_all({broken, module_file("token.asn1")});
    EXPECT_FALSE(all.ok);
    EXPECT_EQ(fresh.paths(), QStringList{module_file("token.asn1")});

    // A module another one imports from stays until that one goes.
    ASSERT_TRUE(defs.add_text(QStringLiteral("user.asn1"),
                              "User DEFINITIONS ::= BEGIN IMPORTS Grant FROM Token-Format; "
                              "Grants ::= SET OF Grant END")
                    .ok);
    EXPECT_FALSE(defs.remove(module_file("token.asn1")).ok);
    EXPECT_EQ(defs.paths().size(), 2);
    EXPECT_TRUE(defs.remove(QStringLiteral("user.asn1")).ok);
    EXPECT_TRUE(defs.remove(module_file("token.asn1")).ok);
    EXPECT_TRUE(defs.empty());
    EXPECT_EQ(defs.definitions(), builtin_definitions());
}

TEST(UserDefinitions, DecodeAsNamesAnItemOrSaysWhereTheTypeStops) {
    UserDefinitions defs;
    ASSERT_TRUE(defs.add(module_file("token.asn1")).ok);
    const schema::Schema &s = *defs.definitions()->schema;
    const schema::TypeId grant = s.find_type("Token-Format.Grant");
    const schema::TypeId token = s.find_type("Token-Format.Token");
    ASSERT_NE(grant, schema::no_type);

    // A Grant alone: not a type tried for a whole file, so it stays unnamed
    // until the user says what it is.
    Document doc;
    doc.set_definitions(defs.definitions());
    doc.load_bytes(QStringLiteral("grant"),
                   from_hex("300b1606"
                            "2f66696c6573"
                            "030206c0"),
                   false);
    ASSERT_TRUE(doc.outcome().shown());
    const DumpStore::NodeId root = item_at(doc.store(), "");
    EXPECT_EQ(label(doc, "0"), "IA5String");

    schema::Fit fit = doc.decode_as(root, grant);
    EXPECT_TRUE(fit.fits());
    EXPECT_EQ(fit.unmatched, 0u);
    EXPECT_EQ(doc.field_names().decodedAs(root), grant);
    EXPECT_EQ(doc.field_names().fieldLine(root), "Grant");
    EXPECT_EQ(label(doc, "0"), "resource IA5String");
    EXPECT_EQ(value(doc, "1"), "read, write");

    // As a Token the SEQUENCE fits and its first item does not: the fit
    // says where it stopped, and what fits is named.
    fit = doc.decode_as(root, token);
    EXPECT_TRUE(fit.fits());
    EXPECT_GT(fit.unmatched, 0u);
    ASSERT_TRUE(fit.has_unmatched);
    EXPECT_EQ(fit.first_unmatched, item_at(doc.store(), "0"));
    EXPECT_EQ(doc.field_names().fieldLine(root), "Token");

    // A type whose tag the item does not have changes nothing.
    fit = doc.decode_as(item_at(doc.store(), "0"), grant);
    EXPECT_FALSE(fit.fits());
    EXPECT_EQ(doc.field_names().decodedAs(item_at(doc.store(), "0")), schema::no_type);

    // Inside a named file, an item given another type keeps its field name
    // and its items follow; no_type gives the usual names back.
    Document tok;
    tok.set_definitions(defs.definitions());
    tok.load(module_file("token.der"), false);
    const DumpStore::NodeId issuer = item_at(tok.store(), "2");
    EXPECT_TRUE(tok.decode_as(issuer, s.find_type("Varnel-PKIX.RDNSequence")).fits());
    EXPECT_EQ(label(tok, "2"), "issuer SEQUENCE");
    EXPECT_EQ(tok.field_names().fieldLine(issuer), "issuer: RDNSequence");
    EXPECT_EQ(label(tok, "2.0.0.1"), "value UTF8String");
    tok.decode_as(issuer, schema::no_type);
    EXPECT_EQ(tok.field_names().fieldLine(issuer), "issuer: Name (rdnSequence)");
}

}  // namespace
}  // namespace varnel
