// `varnel --print`: the exact listing scripts rely on, and the exit status.
#include "model/print_text.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <cstdio>
#include <string>

namespace varnel {
namespace {

class PrintFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        old_cwd_ = QDir::currentPath();
        // The built-in configuration: no Varnel.cfg here.
        ASSERT_TRUE(QDir::setCurrent(dir_.path()));
    }
    void TearDown() override { QDir::setCurrent(old_cwd_); }

    QString write(const QString &name, const std::string &bytes) {
        const QString path = dir_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes.data(), qint64(bytes.size()));
        return path;
    }

    // Runs print_files; the listing and the messages come back in out and err.
    int print(const QStringList &paths, bool encapsulated = false,
              const QStringList &modules = {}) {
        std::FILE *o = std::tmpfile(), *e = std::tmpfile();
        const int status = print_files(paths, encapsulated, o, e, modules);
        out = read_back(o);
        err = read_back(e);
        return status;
    }
    static std::string read_back(std::FILE *f) {
        std::string text;
        std::rewind(f);
        for (int c; (c = std::fgetc(f)) != EOF;) text += char(c);
        std::fclose(f);
        return text;
    }

    QTemporaryDir dir_;
    QString old_cwd_;
    std::string out, err;
};

TEST_F(PrintFiles, ListsEveryItemAndProblemExactly) {
    // Two PEM blocks: SEQUENCE { NULL }, then SEQUENCE { OCTET STRING
    // holding INTEGER 5 } followed by two stray octets.
    const QString pem = write("two.pem",
                              "Bag Attributes\n-----BEGIN A-----\nMAIFAA==\n-----END A-----\n"
                              "-----BEGIN B-----\nMAUEAwIBBf//\n-----END B-----\n");
    EXPECT_EQ(print({pem}), 1);
    EXPECT_EQ(err, "");
    EXPECT_EQ(out, "file\tPEM\t2\t" + pem.toStdString() +
                       "\n"
                       "0\t0\t4\tA 1/2\t\n"
                       "  0\t2\t2\tSEQUENCE\t\n"
                       "    2\t2\t0\tNULL\t\n"
                       "4\t0\t9\tB 2/2\t\n"
                       "  4\t2\t5\tSEQUENCE\t\n"
                       "    6\t2\t3\tOCTET_STRING\t02 01 05\n"
                       "  11\t0\t2\ttrailing data\t\n"
                       "problem\terror\t11\ttrailing data\t2 octets after the last complete "
                       "item, at offset 11.\n");

    // Decoded as the menu switch does when on.
    EXPECT_EQ(print({pem}, true), 1);
    EXPECT_NE(out.find("      8\t2\t1\tINTEGER\t5\n"), std::string::npos) << out;
}

TEST_F(PrintFiles, ExitStatusSaysTheWorstOutcome) {
    const QString clean = write("clean.der", std::string("\x30\x02\x05\x00", 4));
    const QString faulty = write("faulty.der", std::string("\x30\x05\x02\x0a\x01\x02\x03", 7));
    const QString missing = dir_.filePath("missing.der");
    EXPECT_EQ(print({clean}), 0);
    EXPECT_EQ(
        out, "file\tDER\t1\t" + clean.toStdString() + "\n0\t2\t2\tSEQUENCE\t\n  2\t2\t0\tNULL\t\n");
    EXPECT_EQ(print({clean, faulty}), 1);
    EXPECT_NE(out.find("problem\terror\t"), std::string::npos);
    EXPECT_EQ(print({missing, clean}), 2);
    EXPECT_EQ(err, "varnel: " + missing.toStdString() + ": No such file or directory\n");
    EXPECT_EQ(out.rfind("file\tDER\t1\t", 0), 0u);  // the other files are still listed
    const QString prose = write("notes.txt", "Hello there\n");
    EXPECT_EQ(print({prose}), 2);
    EXPECT_EQ(err, "varnel: " + prose.toStdString() +
                       ": nothing recognised as ASN.1 (text: Hello there)\n");
}

TEST_F(PrintFiles, ItemsCarryTheirFieldNamesAndNamedValues) {
    const QString cert = QStringLiteral(VARNEL_SOURCE_DIR "/tests/schema/files/cert.der");
    EXPECT_EQ(print({cert}), 0);
    for (const char *line :
         {"  4\t4\t1147\ttbsCertificate SEQUENCE\t\n", "      10\t2\t1\tINTEGER\tv3\n",
          "    13\t2\t2\tserialNumber INTEGER\t4096\n",
          "      106\t2\t13\tnotAfter UTCTime\t2036-12-10T09:45:04Z\n"})
        EXPECT_NE(out.find(line), std::string::npos) << line << out;
    // Encodings held in an item's bytes are listed below it, the switch
    // off: a key usage in its extension value, a key in its BIT STRING.
    for (const char *below : {"          507\t2\t4\textnValue OCTET_STRING\t03 02 05 A0\n"
                              "            509\t2\t2\tBIT_STRING\tdigitalSignature, "
                              "keyEncipherment\n",
                              "B1 6F 38…\n        208\t4\t266\tSEQUENCE\tRSA 2048 bits\n"
                              "          212\t4\t257\tmodulus INTEGER\t"})
        EXPECT_NE(out.find(below), std::string::npos) << below << out;
    EXPECT_NE(out.find("          473\t2\t3\tpublicExponent INTEGER\t65537\n"), std::string::npos);
    EXPECT_EQ(out.find("problem"), std::string::npos);
}

TEST_F(PrintFiles, ModulesOfTheUsersOwnNameItemsAndOneThatFailsIsSaid) {
    const QString modules = QStringLiteral(VARNEL_SOURCE_DIR "/tests/fixtures/modules/");
    const QString token = modules + QStringLiteral("token.der");
    const std::string serial = "  5\t2\t2\tserial INTEGER\t4660\n";
    EXPECT_EQ(print({token}, false, {modules + QStringLiteral("token.asn1")}), 0);
    EXPECT_NE(out.find(serial), std::string::npos) << out;
    EXPECT_NE(out.find("    47\t2\t6\tresource IA5String\t/files\n"), std::string::npos) << out;
    EXPECT_EQ(err, "");

    // The broken module is said and left out; the token's names still come.
    EXPECT_EQ(
        print({token}, false,
              {modules + QStringLiteral("broken.asn1"), modules + QStringLiteral("token.asn1")}),
        2);
    EXPECT_NE(out.find(serial), std::string::npos) << out;
    EXPECT_EQ(
        err.rfind("varnel: " + (modules + QStringLiteral("broken.asn1:6:8: ")).toStdString(), 0),
        0u)
        << err;
}

// Meanings that hold whatever the clock and the zone: key sizes, addresses,
// dotted OIDs, UTC times, and the certificate's fingerprints as openssl
// gives them; then the viewer's own DER findings after the engine's.
TEST_F(PrintFiles, MeaningsFingerprintsAndTheViewersFindings) {
    const QString dir = QStringLiteral(VARNEL_SOURCE_DIR "/tests/fixtures/meanings/");
    EXPECT_EQ(print({dir + QStringLiteral("rsa-cert.der")}, true), 0);
    for (const char *text : {"\tRSA 2048 bits\n", "\t192.0.2.1\n", "\t2001:db8::1\n",
                             "\tcommonName (2 5 4 3) [2.5.4.3]\n"})
        EXPECT_NE(out.find(text), std::string::npos) << text << out;
    QFile f(dir + QStringLiteral("rsa-cert.fingerprints"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QList<QByteArray> prints = f.readAll().split('\n');
    ASSERT_GE(prints.size(), 2);
    EXPECT_NE(out.find("\nfingerprint\t0\tSHA-1\t" + prints[0].split('=').value(1).toStdString() +
                       "\nfingerprint\t0\tSHA-256\t" + prints[1].split('=').value(1).toStdString() +
                       "\n"),
              std::string::npos)
        << out;

    // A Name whose one RDN lists "B" before "A".
    const QString name = write(QStringLiteral("name.der"),
                               std::string("\x30\x16\x31\x14\x30\x08\x06\x03\x55\x04\x03\x0c\x01"
                                           "B\x30\x08\x06\x03\x55\x04\x03\x0c\x01"
                                           "A",
                                           24));
    EXPECT_EQ(print({name}), 0);
    EXPECT_NE(out.find("\nproblem\twarning\t2\tSET\t[viewer] SET OF elements out of order "
                       "(X.690 11.6).\n"),
              std::string::npos)
        << out;
}

#ifndef _WIN32
TEST_F(PrintFiles, AListingThatCannotBeWrittenFails) {
    const QString clean = write("clean.der", std::string("\x30\x02\x05\x00", 4));
    std::FILE *full = std::fopen("/dev/full", "w");
    if (!full) GTEST_SKIP() << "no /dev/full";
    std::FILE *e = std::tmpfile();
    EXPECT_EQ(print_files({clean}, false, full, e), 2);
    std::fclose(full);
    EXPECT_EQ(read_back(e), "varnel: cannot write the listing\n");
}
#endif

}  // namespace
}  // namespace varnel
