// Meanings: the notations on their own (tables of octets and texts), then
// files openssl made, loaded as the viewer loads them: key sizes and
// addresses in the value column, fingerprints against openssl's, a
// certificate's validity against a fixed clock.
#include "model/meanings.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <string>

#include "model/detail_text.h"
#include "model/document.h"
#include "model/item_export.h"

namespace varnel {
namespace {

std::string octets(std::initializer_list<int> values) {
    std::string out;
    for (int v : values) out += static_cast<char>(v);
    return out;
}

TEST(Meanings, DottedOids) {
    struct Case {
        std::string content;
        const char *dotted;  // "" for content that is not an OID
    };
    const Case cases[] = {
        {octets({0x55, 0x04, 0x03}), "2.5.4.3"},
        {octets({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B}), "1.2.840.113549.1.1.11"},
        {octets({0x00}), "0.0"},
        {octets({0x88, 0x37, 0x03}), "2.999.3"},  // a first arc of 2 takes the rest of 999 + 80
        // An arc of 128 bits (a UUID arc under 2.25), beyond any machine word.
        {octets({0x69, 0x83, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
                 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}),
         "2.25.340282366920938463463374607431768211455"},
        {"", ""},
        {octets({0x55, 0x84}), ""},        // the last subidentifier goes on
        {octets({0x55, 0x80, 0x03}), ""},  // a subidentifier with leading zero bits
        // Hostile sizes: an arc of 65 octets, and a megabyte of arcs.
        {std::string(64, '\xFF') + '\x7F', ""},
        {std::string(1 << 20, '\x01'), ""},
    };
    for (const Case &c : cases) EXPECT_EQ(dotted_oid(c.content), c.dotted) << c.dotted;
}

TEST(Meanings, Addresses) {
    struct Case {
        std::string octets;
        const char *text;
    };
    const std::string v6_doc = octets({0x20, 1, 0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1});
    const Case cases[] = {
        {octets({192, 0, 2, 1}), "192.0.2.1"},
        {v6_doc, "2001:db8::1"},
        {std::string(16, '\0'), "::"},
        // Equal runs of zeros: the first is shortened; one zero group never is.
        {octets({0x20, 1, 0x0D, 0xB8, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1}), "2001:db8::1:0:0:1"},
        {octets({0x20, 1, 0x0D, 0xB8, 0, 0, 0, 1, 0, 1, 0, 1, 0, 1, 0, 1}), "2001:db8:0:1:1:1:1:1"},
        {octets({0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xFF, 0xFF, 198, 51, 100, 7}),
         "::ffff:198.51.100.7"},
        // Name constraints: an address and its mask.
        {octets({192, 0, 2, 0, 255, 255, 255, 0}), "192.0.2.0/24"},
        {octets({10, 0, 0, 0, 255, 0, 255, 0}), "10.0.0.0/255.0.255.0"},
        {octets({0x20, 1,    0x0D, 0xB8, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}),
         "2001:db8::/32"},
        {octets({1, 2, 3}), ""},
    };
    for (const Case &c : cases) EXPECT_EQ(ip_address_text(c.octets), c.text) << c.text;
}

TEST(Meanings, TimesInUtcAndInAZone) {
    struct Case {
        const char *content;
        bool generalized;
        const char *utc;  // "" when no instant is named
    };
    const Case cases[] = {
        {"261213093710Z", false, "2026-12-13T09:37:10Z"},
        {"500101000000Z", false, "1950-01-01T00:00:00Z"},  // years 50-99 are 19xx
        {"491231235959Z", false, "2049-12-31T23:59:59Z"},
        {"2612130937Z", false, "2026-12-13T09:37:00Z"},
        {"20261213093710.5Z", true, "2026-12-13T09:37:10.500Z"},
        {"20261213093710+0130", true, "2026-12-13T08:07:10Z"},
        {"261213093710-0500", false, "2026-12-13T14:37:10Z"},
        {"20261213093710", true, ""},  // local time: no instant
        {"261313093710Z", false, ""},  // month 13
        {"2612130937101Z", false, ""},
        {"", true, ""},
    };
    for (const Case &c : cases) {
        const auto t = asn1_time(c.content, c.generalized);
        EXPECT_EQ(t ? iso_utc(*t) : QString(), QString::fromLatin1(c.utc)) << c.content;
    }
    const QDateTime t = *asn1_time("261213233000Z", false);
    EXPECT_EQ(iso_in_zone(t, QTimeZone(8 * 3600)), QStringLiteral("2026-12-14T07:30:00+08:00"));
    EXPECT_EQ(iso_in_zone(t, QTimeZone(-(3 * 3600 + 1800))),
              QStringLiteral("2026-12-13T20:00:00-03:30"));
}

TEST(Meanings, ValidityAgainstAClock) {
    const Validity v{*asn1_time("260101000000Z", false), *asn1_time("261231000000Z", false)};
    struct Case {
        const char *now;
        ValidityStatus::State state;
        qint64 days;
    };
    using S = ValidityStatus::State;
    const Case cases[] = {
        {"251229120000Z", S::not_yet_valid, 2}, {"251231230000Z", S::not_yet_valid, 0},
        {"260101000000Z", S::valid, 364},  // the first second counts
        {"261230120000Z", S::valid, 0},         {"261231000000Z", S::valid, 0},  // so does the last
        {"270103000001Z", S::expired, 3},
    };
    for (const Case &c : cases) {
        const ValidityStatus s = validity_status(v, *asn1_time(c.now, false));
        EXPECT_EQ(s.state, c.state) << c.now;
        EXPECT_EQ(s.days, c.days) << c.now;
    }
}

QString fixture(const char *name) {
    return QStringLiteral(VARNEL_SOURCE_DIR "/tests/fixtures/meanings/") +
           QString::fromLatin1(name);
}

// Every value column text of a loaded file.
QStringList values_of(const Document &doc) {
    QStringList out;
    for (DumpStore::NodeId id = 0; id < doc.store().size(); ++id)
        out << QString::fromStdString(doc.field_names().valueFor(id));
    return out;
}

TEST(Meanings, KeysAndAddressesOfRealFiles) {
    struct Case {
        const char *file;
        std::vector<const char *> values;  // each shown by some item
    };
    const Case cases[] = {
        {"rsa-cert.der", {"RSA 2048 bits", "192.0.2.1", "2001:db8::1"}},
        {"ec-cert.der",
         {"EC P-384", "::ffff:198.51.100.7", "2001:db8::1:0:0:1", "192.0.2.0/24", "2001:db8::/32",
          "10.0.0.0/255.0.255.0"}},
        {"rsa-key.der", {"RSA 2048 bits"}},
        {"ec-key.der", {"EC P-384"}},
        {"ed25519-key.der", {"Ed25519"}},
        {"dsa-pub.der", {"DSA 2048 bits"}},
    };
    for (const Case &c : cases) {
        Document doc;
        doc.load(fixture(c.file), true);
        ASSERT_TRUE(doc.outcome().shown()) << c.file;
        const QStringList values = values_of(doc);
        for (const char *v : c.values)
            EXPECT_TRUE(values.contains(QString::fromLatin1(v))) << c.file << ": " << v;
    }
}

// The engine's arcs stay; the dotted form goes beside them.
TEST(Meanings, OidsAndTimesInTheValueColumn) {
    Document doc;
    doc.load(fixture("rsa-cert.der"), false);
    const QStringList values = values_of(doc);
    EXPECT_TRUE(values.contains(QStringLiteral("commonName (2 5 4 3) [2.5.4.3]")));
    EXPECT_TRUE(values
                    .filter(QRegularExpression(
                        QStringLiteral("^20[0-9][0-9]-[01][0-9]-[0-3][0-9]T[0-9:]{8}Z$")))
                    .size() == 2);
}

TEST(Meanings, FingerprintsAndValidityInTheDetails) {
    for (const char *name : {"rsa-cert", "ec-cert"}) {
        Document doc;
        doc.load(fixture((std::string(name) + ".der").c_str()), false);
        const DumpStore::NodeId root = doc.first_top_level();
        QFile f(fixture((std::string(name) + ".fingerprints").c_str()));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromLatin1(f.readAll()).split(QLatin1Char('\n'));
        ASSERT_GE(lines.size(), 2);
        const QString sha1 = lines[0].section(QLatin1Char('='), 1);
        const QString sha256 = lines[1].section(QLatin1Char('='), 1);

        const Validity v = *certificate_validity(item_bytes(doc.store(), root, doc.bytes()).bytes);
        const QString details = meaning_lines(doc.store(), doc.field_names(), root,
                                              v.not_after.addDays(3), QTimeZone(0));
        EXPECT_TRUE(
            details.contains(QStringLiteral("SHA-1     :  ") + sha1 + QStringLiteral("\r\n")))
            << name;
        EXPECT_TRUE(
            details.contains(QStringLiteral("SHA-256   :  ") + sha256 + QStringLiteral("\r\n")))
            << name;
        EXPECT_TRUE(details.contains(QStringLiteral(u"已过期（3 天前）"))) << name;
        // The validity of the tbsCertificate is its certificate's.
        const DumpStore::NodeId tbs = doc.store().child(root, 0);
        EXPECT_TRUE(meaning_lines(doc.store(), doc.field_names(), tbs, v.not_before.addDays(10),
                                  QTimeZone(0))
                        .contains(QStringLiteral(u"有效（还有 %1 天）")
                                      .arg(v.not_before.daysTo(v.not_after) - 10)))
            << name;
    }
}

}  // namespace
}  // namespace varnel
