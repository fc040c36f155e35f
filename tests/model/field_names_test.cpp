// Field names through the document: real files loaded as the viewer loads
// them, the names expected at chosen items in the tree label, the details and
// the value column, search by field name, and a reload dropping the names.
#include "model/field_names.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <string>

#include "model/detail_text.h"
#include "model/document.h"
#include "model/item_search.h"
#include "tests/model/test_files.h"

namespace varnel {
namespace {

using test::item_at;

QString fixture(const char *name) {
    return QStringLiteral(VARNEL_SOURCE_DIR "/tests/schema/files/") + QString::fromLatin1(name);
}

struct Case {
    const char *file;
    bool encapsulation_on;
    const char *path;   // item_at
    const char *label;  // tree label
    const char *field;  // the details' field line ("" for none)
    const char *value;  // the value column
};

// The encapsulation switch governs the engine's dump only: with it on, the
// extension values the engine dumped are named from the definitions too.
const Case kCases[] = {
    {"cert.der", false, "", "SEQUENCE", "Certificate", ""},
    {"cert.der", false, "0", "tbsCertificate SEQUENCE", "tbsCertificate: TBSCertificate", ""},
    {"cert.der", false, "0.0", "version [CONTEXT 0]", "version: Version", ""},
    {"cert.der", false, "0.0.0", "INTEGER", "Version", "v3"},
    {"cert.der", false, "0.1", "serialNumber INTEGER", "serialNumber: CertificateSerialNumber",
     "4096"},
    {"cert.der", false, "0.4.1", "notAfter UTCTime", "notAfter: Time (utcTime)",
     "2036-12-10T09:45:04Z"},
    {"cert.der", false, "0.7.0.5.0", "extnID OBJECT_IDENTIFIER", "extnID: OBJECT IDENTIFIER",
     "subjectAltName (2 5 29 17) [2.5.29.17]"},
    {"cert.der", true, "0.7.0.1.2.0", "BIT_STRING", "KeyUsage",
     "digitalSignature, keyEncipherment"},
    {"cert.der", true, "0.7.0.5.1.0.0", "dNSName [CONTEXT 2]", "dNSName: GeneralName",
     "www.example.test"},
    {"crl.der", false, "0.0", "version INTEGER", "version: Version", "v2"},
    {"crl.der", false, "0.5.2.0", "userCertificate INTEGER",
     "userCertificate: CertificateSerialNumber", "8003"},
    {"crl.der", true, "0.5.0.2.0.1.0", "ENUMERATED", "CRLReason", "keyCompromise"},
    {"csr.der", false, "0.0", "version INTEGER", "version: INTEGER", "v1"},
    {"ocsp-response.der", false, "0", "responseStatus ENUMERATED",
     "responseStatus: OCSPResponseStatus", "successful"},
    {"ec-sec1.der", false, "2.0", "namedCurve OBJECT_IDENTIFIER", "namedCurve: ECParameters",
     "secp256r1 (1 2 840 10045 3 1 7) [1.2.840.10045.3.1.7]"},
    {"rsa-pkcs8.der", false, "2", "privateKey OCTET_STRING", "privateKey: OCTET STRING",
     "30 82 04 A3 02 01 00 02 82 01 01 00 9E A3 17 BD…"},
    {"cms-signed.der", false, "1.0.4.0.1", "sid SEQUENCE",
     "sid: SignerIdentifier (issuerAndSerialNumber)", ""},
    {"bundle.p12", false, "2.2", "iterations INTEGER", "iterations: INTEGER", "2048"},
    {"ts-response.der", false, "0.0", "status INTEGER", "status: PKIStatus", "granted"},
};

TEST(FieldNames, NamesAtChosenItemsOfRealFiles) {
    for (const Case &c : kCases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.path);
        Document doc;
        doc.load(fixture(c.file), c.encapsulation_on);
        ASSERT_TRUE(doc.outcome().shown());
        const DumpStore::NodeId id = item_at(doc.store(), c.path);
        ASSERT_NE(id, DumpStore::kNoNode);
        const FieldNames &names = doc.field_names();
        EXPECT_EQ(names.labelFor(id), c.label);
        EXPECT_EQ(names.fieldLine(id), c.field);
        EXPECT_EQ(names.valueFor(id), c.value);
        const QString details = detail_text(doc.store(), id, names);
        if (*c.field)
            EXPECT_TRUE(details.contains(QStringLiteral(u"字段      :  ") +
                                         QString::fromUtf8(c.field) + QStringLiteral("\r\n")))
                << details.toStdString();
        else
            EXPECT_FALSE(details.contains(QStringLiteral(u"字段")));
    }
}

TEST(FieldNames, UnreadableBytesAndItemsOutsideTheStoreStayUnnamed) {
    DumpStore store;
    // A SEQUENCE whose only child lies past the bytes (too little fits to
    // guess a type), and an item whose identifier octets run off the end in
    // the high-tag-number form.
    store.load_text("^0 0 2 1 : SEQUENCE\n^1 9 2 0 : INTEGER\n^0 3 2 0 : [CONTEXT 40]\n");
    const std::string bytes("\x30\x03\x02\x9F", 4);
    const FieldNames names(store, bytes);
    for (DumpStore::NodeId id : {0u, 1u, 2u, 3u, DumpStore::kNoNode}) {
        EXPECT_EQ(names.fieldName(id), "");
        EXPECT_EQ(names.fieldLine(id), "");
    }
    EXPECT_EQ(names.labelFor(1), "INTEGER");
}

TEST(FieldNames, SearchFindsItemsByFieldName) {
    Document doc;
    doc.load(fixture("cert.der"), false);
    const DumpStore &store = doc.store();
    const FieldNames &names = doc.field_names();
    const struct {
        const char *query, *path;
    } finds[] = {{"notAfter", "0.4.1"},
                 {"subjectpublickeyinfo", "0.6"},
                 {"TBSCertificate", "0"},
                 {"subjectAltName", "0.7.0.5.0"}};  // the OID's name in the dump
    for (const auto &f : finds) {
        SCOPED_TRACE(f.query);
        const ItemSearch search(f.query);
        const DumpStore::NodeId hit = search.find(store, DumpStore::kNoNode, true, &names);
        EXPECT_EQ(hit, item_at(store, f.path));
        EXPECT_TRUE(search.matches(store, hit, names));
        // Backwards from the end, the same item is the last match.
        EXPECT_EQ(search.find(store, DumpStore::kNoNode, false, &names), hit);
        // Names bound along a walk in slices, from anywhere: the same hit.
        for (DumpStore::NodeId from : {DumpStore::NodeId(0), hit, DumpStore::NodeId(hit + 1)}) {
            for (bool forward : {true, false}) {
                ItemSearch::Walk walk(search, store, from, forward, &names);
                while (!walk.step(3)) {
                }
                EXPECT_EQ(walk.hit(), search.find(store, from, forward, &names));
                EXPECT_EQ(walk.hit(), hit) << from << forward;
            }
        }
    }
    // Without the names only the dump's text is searched.
    EXPECT_EQ(ItemSearch("notAfter").find(store, DumpStore::kNoNode, true), DumpStore::kNoNode);
    EXPECT_EQ(ItemSearch("serialNumberX").find(store, DumpStore::kNoNode, true, &names),
              DumpStore::kNoNode);
}

TEST(FieldNames, ReloadDropsTheOldNames) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("input"));
    ASSERT_TRUE(QFile::copy(fixture("cert.der"), path));
    Document doc;
    doc.load(path, false);
    const DumpStore::NodeId serial = item_at(doc.store(), "0.1");
    EXPECT_EQ(doc.field_names().labelFor(serial), "serialNumber INTEGER");
    // The same path now holds a CRL: nothing of the certificate's names stays.
    ASSERT_TRUE(QFile::remove(path));
    ASSERT_TRUE(QFile::copy(fixture("crl.der"), path));
    doc.reload();
    EXPECT_EQ(doc.field_names().labelFor(item_at(doc.store(), "0.0")), "version INTEGER");
    EXPECT_EQ(doc.field_names().labelFor(item_at(doc.store(), "0.1")), "signature SEQUENCE");
    EXPECT_EQ(doc.field_names().labelFor(serial), "algorithm OBJECT_IDENTIFIER");
    EXPECT_EQ(doc.field_names().fieldLine(0), "CertificateList");
}

}  // namespace
}  // namespace varnel
