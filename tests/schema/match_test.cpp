// Field names, type names and named values found in real files made by
// openssl (tests/schema/make_fixtures.sh), through the built-in definitions.
#include <gtest/gtest.h>

#include "model/schema/builtin.h"
#include "tests/schema/der_tree.h"

namespace varnel::schema::test {
namespace {

const Matcher &builtin_matcher() {
    static const Matcher m(builtin_schema());
    return m;
}

struct FileCase {
    const char *file;
    const char *top;  // the type guessed for the whole file
};

class TopLevel : public ::testing::TestWithParam<FileCase> {};

TEST_P(TopLevel, GuessedByStructureAndEveryItemBound) {
    const Matcher &m = builtin_matcher();
    DerTree tree(fixture(GetParam().file));
    ASSERT_TRUE(tree.ok());
    Fit fit = m.guess(tree, DerTree::root, m.types_named(builtin_top_level_types()));
    ASSERT_NE(fit.type, no_type);
    EXPECT_EQ(m.schema().display_name(fit.type), GetParam().top);
    EXPECT_EQ(fit.unmatched, 0u);
    std::map<std::string, Named> names;
    name_all(m, tree, DerTree::root, m.bind(tree, DerTree::root, fit.type), "", names);
    for (const auto &[path, n] : names) EXPECT_TRUE(n.bound) << GetParam().file << " at " << path;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, TopLevel,
    ::testing::Values(
        FileCase{"cert.der", "Certificate"}, FileCase{"crl.der", "CertificateList"},
        FileCase{"csr.der", "CertificationRequest"}, FileCase{"rsa-pkcs1.der", "RSAPrivateKey"},
        FileCase{"rsa-pkcs8.der", "PrivateKeyInfo"},
        FileCase{"rsa-pkcs8-encrypted.der", "EncryptedPrivateKeyInfo"},
        FileCase{"rsa-spki.der", "SubjectPublicKeyInfo"}, FileCase{"ec-sec1.der", "ECPrivateKey"},
        FileCase{"ec-pkcs8.der", "PrivateKeyInfo"}, FileCase{"ed25519-pkcs8.der", "PrivateKeyInfo"},
        FileCase{"x25519-pkcs8.der", "PrivateKeyInfo"},
        FileCase{"ed448-spki.der", "SubjectPublicKeyInfo"},
        FileCase{"dsa-private.der", "DSAPrivateKey"},
        FileCase{"dsa-spki.der", "SubjectPublicKeyInfo"}, FileCase{"cms-signed.der", "ContentInfo"},
        FileCase{"cms-enveloped.der", "ContentInfo"}, FileCase{"cms-password.der", "ContentInfo"},
        FileCase{"bundle.p12", "PFX"}, FileCase{"ocsp-request.der", "OCSPRequest"},
        FileCase{"ocsp-response.der", "OCSPResponse"}, FileCase{"ts-request.der", "TimeStampReq"},
        FileCase{"ts-response.der", "TimeStampResp"}));

struct ItemCase {
    const char *file;
    const char *path;  // child indices from the root; contained encodings are children
    const char *field;
    const char *alternative;
    const char *type;
    const char *value;  // named number or named bits
};

class Names : public ::testing::TestWithParam<ItemCase> {};

TEST_P(Names, AtChosenItems) {
    const ItemCase &c = GetParam();
    const Matcher &m = builtin_matcher();
    DerTree tree(fixture(c.file));
    ASSERT_TRUE(tree.ok());
    Fit fit = m.guess(tree, DerTree::root, m.types_named(builtin_top_level_types()));
    std::map<std::string, Named> names;
    name_all(m, tree, DerTree::root, m.bind(tree, DerTree::root, fit.type), "", names);
    auto it = names.find(c.path);
    ASSERT_NE(it, names.end()) << c.file << " has no item at " << c.path;
    EXPECT_EQ(it->second.field, c.field) << c.file << " " << c.path;
    EXPECT_EQ(it->second.alternative, c.alternative) << c.file << " " << c.path;
    EXPECT_EQ(it->second.type, c.type) << c.file << " " << c.path;
    EXPECT_EQ(it->second.value, c.value) << c.file << " " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, Names,
    ::testing::Values(
        // certificate: explicit version, named number, CHOICE, contained key and extensions
        ItemCase{"cert.der", "0", "tbsCertificate", "", "TBSCertificate", ""},
        ItemCase{"cert.der", "0.0", "version", "", "Version", ""},
        ItemCase{"cert.der", "0.0.0", "", "", "Version", "v3"},
        ItemCase{"cert.der", "0.1", "serialNumber", "", "CertificateSerialNumber", ""},
        ItemCase{"cert.der", "0.3", "issuer", "rdnSequence", "Name", ""},
        ItemCase{"cert.der", "0.3.1.0.1", "value", "utf8String", "DirectoryString", ""},
        ItemCase{"cert.der", "0.4.1", "notAfter", "utcTime", "Time", ""},
        ItemCase{"cert.der", "0.6.0.1", "parameters", "", "NULL", ""},
        ItemCase{"cert.der", "0.6.1.0", "", "", "RSAPublicKey", ""},
        ItemCase{"cert.der", "0.6.1.0.0", "modulus", "", "INTEGER", ""},
        ItemCase{"cert.der", "0.7", "extensions", "", "Extensions", ""},
        ItemCase{"cert.der", "0.7.0.1.1", "critical", "", "BOOLEAN", ""},
        ItemCase{"cert.der", "0.7.0.1.2", "extnValue", "", "OCTET STRING", ""},
        ItemCase{"cert.der", "0.7.0.1.2.0", "", "", "KeyUsage",
                 "digitalSignature, keyEncipherment"},
        ItemCase{"cert.der", "0.7.0.4.1.0.0", "keyIdentifier", "", "KeyIdentifier", ""},
        ItemCase{"cert.der", "0.7.0.5.1.0.0", "", "dNSName", "GeneralName", ""},
        ItemCase{"cert.der", "0.7.0.5.1.0.1", "", "rfc822Name", "GeneralName", ""},
        ItemCase{"cert.der", "0.7.0.5.1.0.2", "", "uniformResourceIdentifier", "GeneralName", ""},
        ItemCase{"cert.der", "0.7.0.5.1.0.4", "", "iPAddress", "GeneralName", ""},
        ItemCase{"cert.der", "0.7.0.5.1.0.5", "", "registeredID", "GeneralName", ""},
        ItemCase{"cert.der", "0.7.0.5.1.0.6.0", "", "rdnSequence", "Name", ""},
        ItemCase{"cert.der", "0.7.0.5.1.0.7", "", "otherName", "GeneralName", ""},
        ItemCase{"cert.der", "0.7.0.5.1.0.7.1", "value", "", "UTF8String", ""},
        ItemCase{"cert.der", "0.7.0.7.1.0.0.0.0", "", "fullName", "DistributionPointName", ""},
        ItemCase{"cert.der", "0.7.0.8.1.0.1.1", "accessLocation", "uniformResourceIdentifier",
                 "GeneralName", ""},
        ItemCase{"cert.der", "0.7.0.9.1.0.0.1.0.1", "qualifier", "", "CPSuri", ""},
        ItemCase{"cert.der", "0.7.0.9.1.0.0.1.1.1.0.1", "noticeNumbers", "", "SEQUENCE OF", ""},
        ItemCase{"cert.der", "0.7.0.10.1.0", "", "", "Features", ""},
        ItemCase{"cert.der", "2.0.1", "s", "", "INTEGER", ""},
        // CRL: reasons, invalidity date, CRL number
        ItemCase{"crl.der", "0.0", "version", "", "Version", "v2"},
        ItemCase{"crl.der", "0.5.0.0", "userCertificate", "", "CertificateSerialNumber", ""},
        ItemCase{"crl.der", "0.5.0.2.0.1.0", "", "", "CRLReason", "keyCompromise"},
        ItemCase{"crl.der", "0.5.1.2.0.1.0", "", "", "CRLReason", "superseded"},
        ItemCase{"crl.der", "0.5.2.2.1.1.0", "", "", "GeneralizedTime", ""},
        ItemCase{"crl.der", "0.6.0.1.1.0", "", "", "CRLNumber", ""},
        // CSR: attributes with an extension request
        ItemCase{"csr.der", "0.0", "version", "", "INTEGER", "v1"},
        ItemCase{"csr.der", "0.3", "attributes", "", "AttributeSet", ""},
        ItemCase{"csr.der", "0.3.0.1.0", "", "utf8String", "DirectoryString", ""},
        ItemCase{"csr.der", "0.3.1.1.0.1.1.0", "", "", "KeyUsage", "digitalSignature"},
        // keys
        ItemCase{"rsa-pkcs1.der", "0", "version", "", "INTEGER", "two-prime"},
        ItemCase{"rsa-pkcs1.der", "8", "coefficient", "", "INTEGER", ""},
        ItemCase{"rsa-pkcs8.der", "2.0.3", "privateExponent", "", "INTEGER", ""},
        ItemCase{"rsa-pkcs8-encrypted.der", "0.1.0.1", "parameters", "", "PBKDF2-params", ""},
        ItemCase{"rsa-pkcs8-encrypted.der", "0.1.0.1.0", "salt", "specified", "OCTET STRING", ""},
        ItemCase{"ec-sec1.der", "2.0", "", "namedCurve", "ECParameters", ""},
        ItemCase{"ec-sec1.der", "3", "publicKey", "", "BIT STRING", ""},
        ItemCase{"ec-pkcs8.der", "1.1", "parameters", "namedCurve", "ECParameters", ""},
        ItemCase{"ec-pkcs8.der", "2.0.0", "version", "", "INTEGER", "ecPrivkeyVer1"},
        ItemCase{"ed25519-pkcs8.der", "2.0", "", "", "CurvePrivateKey", ""},
        ItemCase{"dsa-private.der", "5", "x", "", "INTEGER", ""},
        ItemCase{"dsa-spki.der", "0.1.2", "g", "", "INTEGER", ""},
        ItemCase{"dsa-spki.der", "1.0", "", "", "DSAPublicKey", ""},
        // CMS
        ItemCase{"cms-signed.der", "1", "content", "", "SignedData", ""},
        ItemCase{"cms-signed.der", "1.0.3.1", "", "certificate", "CertificateChoices", ""},
        ItemCase{"cms-signed.der", "1.0.4.0.1", "sid", "issuerAndSerialNumber", "SignerIdentifier",
                 ""},
        ItemCase{"cms-signed.der", "1.0.4.0.3", "signedAttrs", "", "SignedAttributes", ""},
        ItemCase{"cms-signed.der", "1.0.4.0.3.1.1.0", "", "utcTime", "Time", ""},
        ItemCase{"cms-signed.der", "1.0.4.0.3.3.1.0", "", "", "SMIMECapabilities", ""},
        ItemCase{"cms-enveloped.der", "1.0.1.0", "", "ktri", "RecipientInfo", ""},
        ItemCase{"cms-enveloped.der", "1.0.1.1", "", "kari", "RecipientInfo", ""},
        ItemCase{"cms-enveloped.der", "1.0.1.1.1.0", "", "originatorKey",
                 "OriginatorIdentifierOrKey", ""},
        ItemCase{"cms-enveloped.der", "1.0.2.2", "encryptedContent", "", "OCTET STRING", ""},
        ItemCase{"cms-password.der", "1.0.1.0", "", "pwri", "RecipientInfo", ""},
        // PKCS #12: plain certificate bag, shrouded key bag, MAC
        ItemCase{"bundle.p12", "0", "version", "", "INTEGER", "v3"},
        ItemCase{"bundle.p12", "1.1.0.0", "", "", "AuthenticatedSafe", ""},
        ItemCase{"bundle.p12", "1.1.0.0.0.1.0.0.0.1", "bagValue", "", "CertBag", ""},
        ItemCase{"bundle.p12", "1.1.0.0.0.1.0.0.0.1.0.1.0.0", "", "", "Certificate", ""},
        ItemCase{"bundle.p12", "1.1.0.0.1.1.0.0.0.1", "bagValue", "", "EncryptedPrivateKeyInfo",
                 ""},
        ItemCase{"bundle.p12", "1.1.0.0.1.1.0.0.0.2.1.1.0", "", "", "BMPString", ""},
        ItemCase{"bundle.p12", "2", "macData", "", "MacData", ""},
        // OCSP
        ItemCase{"ocsp-request.der", "0.0.0.0", "reqCert", "", "CertID", ""},
        ItemCase{"ocsp-request.der", "0.1.0.0.1.0", "", "", "OCTET STRING", ""},
        ItemCase{"ocsp-response.der", "0", "responseStatus", "", "OCSPResponseStatus",
                 "successful"},
        ItemCase{"ocsp-response.der", "1.0.1.0", "", "", "BasicOCSPResponse", ""},
        ItemCase{"ocsp-response.der", "1.0.1.0.0.0", "responderID", "byName", "ResponderID", ""},
        ItemCase{"ocsp-response.der", "1.0.1.0.0.2.0.1", "certStatus", "revoked", "CertStatus", ""},
        ItemCase{"ocsp-response.der", "1.0.1.0.0.2.0.1.1.0", "", "", "CRLReason", "keyCompromise"},
        // time stamps
        ItemCase{"ts-request.der", "3", "certReq", "", "BOOLEAN", ""},
        ItemCase{"ts-response.der", "0.0", "status", "", "PKIStatus", "granted"},
        ItemCase{"ts-response.der", "1.1.0.2.1.0.0", "", "", "TSTInfo", ""},
        ItemCase{"ts-response.der", "1.1.0.2.1.0.0.5.1", "millis", "", "INTEGER", ""},
        ItemCase{"ts-response.der", "1.1.0.2.1.0.0.8.0", "", "directoryName", "GeneralName", ""},
        ItemCase{"ts-response.der", "1.1.0.4.0.3.3.1.0", "", "", "SigningCertificateV2", ""}));

}  // namespace
}  // namespace varnel::schema::test
