#include "model/engine_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "tests/model/test_files.h"

namespace varnel {
namespace {

using test::sample;

TEST(EngineArguments, HasTheLoadersShape) {
    EXPECT_EQ(engine_arguments(true, "/w/Varnel.cfg", "/w/temp", "/w/tempin"),
              (std::vector<std::string>{"", "-c/w/Varnel.cfg", "-f/w/temp", "/w/tempin"}));
    EXPECT_EQ(engine_arguments(false, "Varnel.cfg", "temp", "in.der"),
              (std::vector<std::string>{"", "-cVarnel.cfg", "-ftemp", "-e", "in.der"}));
}

// Every load runs with the system's temporary directory pointed at a
// directory of the test's own, so that left-over working files show.
class RunLoad : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(tmp_.isValid() && files_.isValid());
        saved_tmpdir_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_.path()));
        ASSERT_EQ(QDir::tempPath(), QDir(tmp_.path()).canonicalPath());
    }
    void TearDown() override {
        EXPECT_TRUE(QDir(tmp_.path()).isEmpty()) << "working files left behind";
        qputenv("TMPDIR", saved_tmpdir_);
    }

    QString write(const QString &name, const std::string &bytes) {
        const QString path = files_.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes.data(), static_cast<qint64>(bytes.size()));
        return path;
    }

    LoadResult load(const QString &path, bool encapsulation_on = false) {
        return run_load(path, encapsulation_on, config_, QByteArray());
    }

    static std::string first_line(const DumpStore &d, DumpStore::NodeId id) {
        return d.line_count(id) ? std::string(d.line(id, 0)) : std::string();
    }

    QTemporaryDir tmp_, files_;
    QByteArray saved_tmpdir_;
    QString config_ = QStringLiteral(VARNEL_SOURCE_DIR "/oidconfig/Varnel.cfg");
};

TEST_F(RunLoad, DerAndPemShowTheSameItems) {
    const std::string der = sample("sample-cert.der");
    const std::string pem = sample("sample-cert.pem");
    const LoadResult from_der = load(QStringLiteral(VARNEL_SOURCE_DIR "/samples/sample-cert.der"));
    ASSERT_EQ(from_der.status, LoadResult::ok);
    EXPECT_FALSE(from_der.text);
    EXPECT_EQ(from_der.bytes, der);
    EXPECT_EQ(from_der.errors, 0);
    const DumpStore &d = from_der.dump;
    ASSERT_EQ(d.top_level_count(), 1u);
    const ItemRecord top = d.record(d.top_level(0));
    EXPECT_EQ(top.level, 0);
    EXPECT_EQ(top.offset, 0);
    EXPECT_EQ(top.header_length, 4);
    EXPECT_EQ(top.content_length, static_cast<int>(der.size()) - 4);
    EXPECT_EQ(d.label(d.top_level(0)), "SEQUENCE");
    EXPECT_EQ(d.child_count(d.top_level(0)), 3u);  // TBSCertificate, algorithm, signature

    for (const std::string &eol : {std::string("\r\n"), std::string("\n")}) {
        const LoadResult from_pem = load(write("cert.pem", test::with_line_ends(pem, eol)));
        ASSERT_EQ(from_pem.status, LoadResult::ok);
        EXPECT_TRUE(from_pem.text);
        EXPECT_EQ(from_pem.bytes, der);  // offsets refer to the decoded octets
        ASSERT_EQ(from_pem.dump.size(), d.size());
        for (DumpStore::NodeId id = 0; id < d.size(); ++id) {
            EXPECT_EQ(from_pem.dump.label(id), d.label(id));
            EXPECT_EQ(from_pem.dump.record(id).offset, d.record(id).offset);
        }
    }
}

TEST_F(RunLoad, ToggleDecidesWhetherEncapsulatedDataIsWalked) {
    // SEQUENCE { OCTET STRING holding INTEGER 5 }
    const QString path = write("wrapped.der", std::string("\x30\x05\x04\x03\x02\x01\x05", 7));
    const LoadResult off = load(path, false);
    const LoadResult on = load(path, true);
    ASSERT_EQ(off.status, LoadResult::ok);
    ASSERT_EQ(on.status, LoadResult::ok);
    EXPECT_EQ(off.dump.size(), 2u);
    ASSERT_EQ(on.dump.size(), 3u);
    EXPECT_EQ(on.dump.parent(2), 1u);
    EXPECT_EQ(on.dump.label(2), "INTEGER");
}

TEST_F(RunLoad, StructuralErrorsAreShownWithTheirItems) {
    // SEQUENCE claiming 6 content octets, of which 3 follow.
    const LoadResult r = load(write("short.der", std::string("\x30\x06\x02\x01\x05", 5)));
    ASSERT_EQ(r.status, LoadResult::ok);
    EXPECT_GT(r.errors, 0);
    EXPECT_GT(r.dump.total_errors(), 0u);
    bool marked = false;
    for (DumpStore::NodeId id = 0; id < r.dump.size(); ++id) marked |= r.dump.has_error(id);
    EXPECT_TRUE(marked);
}

TEST_F(RunLoad, EmbeddedConfigurationStandsInForAMissingOne) {
    // OBJECT IDENTIFIER 1.2.3.4, named only by the embedded configuration.
    const QString path = write("oid.der", std::string("\x06\x03\x2a\x03\x04", 5));
    const QByteArray embedded("OID = 1 2 3 4\nDescription = varnelTestName\n");
    const LoadResult r = run_load(path, false, files_.filePath("absent.cfg"), embedded);
    ASSERT_EQ(r.status, LoadResult::ok);
    EXPECT_TRUE(r.used_embedded_config);
    ASSERT_EQ(r.dump.size(), 1u);
    std::string text(r.dump.label(0));
    for (std::size_t k = 0; k < r.dump.line_count(0); ++k) text += r.dump.line(0, k);
    EXPECT_NE(text.find("varnelTestName"), std::string::npos) << text;

    const LoadResult own = run_load(path, false, config_, embedded);
    EXPECT_FALSE(own.used_embedded_config);
}

TEST_F(RunLoad, FailuresSayWhyNothingIsShown) {
    EXPECT_EQ(load(files_.filePath("no-such-file")).status, LoadResult::cannot_open_file);
    EXPECT_EQ(load(files_.path()).status, LoadResult::cannot_open_file);  // a directory

    // A configuration the reader refuses stops the run before any dump.
    const QString bad_config = write("bad.cfg", "Bogus line\n");
    const QString der = QStringLiteral(VARNEL_SOURCE_DIR "/samples/sample-cert.der");
    const LoadResult refused = run_load(der, false, bad_config, QByteArray());
    EXPECT_EQ(refused.status, LoadResult::no_dump);
    EXPECT_TRUE(refused.dump.empty());

    // An empty file is empty base64 text: the engine finds no item in it.
    const LoadResult empty = load(write("empty", ""));
    EXPECT_TRUE(empty.text);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(empty.status, LoadResult::no_items);
}

}  // namespace
}  // namespace varnel
