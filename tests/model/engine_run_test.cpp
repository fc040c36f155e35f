#include "model/engine_run.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <future>

#ifndef _WIN32
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include "tests/model/test_files.h"

namespace varnel {
namespace {

using test::sample;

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

std::string fixture(const std::string &name) {
    return test::read_file(std::string(VARNEL_SOURCE_DIR) + "/tests/fixtures/inputs/" + name);
}

std::string hex_with(const std::string &bytes, const std::string &sep) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += sep;
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

std::vector<std::string> top_labels(const DumpStore &d) {
    std::vector<std::string> labels;
    for (std::size_t k = 0; k < d.top_level_count(); ++k)
        labels.emplace_back(d.label(d.top_level(k)));
    return labels;
}

// Every form a user's file comes in: what the hex pane gets (every block's
// octets one after the other), the top-level items, and whether the input
// itself had faults that show as problem rows.
TEST_F(RunLoad, EveryFormAndEveryBlockIsShown) {
    const std::string leaf = fixture("leaf.der"), ca = fixture("ca.der");
    const std::string key = fixture("leaf-key.der");
    const std::string cert_pem = sample("sample-cert.pem"), cert = sample("sample-cert.der");
    struct Case {
        const char *name;
        std::string file;
        InputForm form;
        std::string form_name;
        std::string bytes;  // empty: not compared
        std::vector<std::string> tops;
        long input_errors;  // problem rows the input makes (armour, trailing data)
    };
    using L = std::vector<std::string>;
    const std::string broken_end =
        "-----BEGIN CERTIFICATE-----\n" + test::encode_base64(leaf) + "\n";
    const std::string mismatch =
        "-----BEGIN CERTIFICATE-----\n" + test::encode_base64(leaf) + "\n-----END X509 CRL-----\n";
    const Case cases[] = {
        {"DER", leaf, InputForm::der, "DER", leaf, L{"SEQUENCE"}, 0},
        {"two DER items", leaf + ca, InputForm::der, "DER", leaf + ca, L{"SEQUENCE", "SEQUENCE"},
         0},
        {"DER and junk", leaf + "\xff\xff\xff", InputForm::der, "DER", leaf + "\xff\xff\xff",
         L{"SEQUENCE", "trailing data"}, 1},
        {"PEM, CRLF", test::with_line_ends(cert_pem, "\r\n"), InputForm::pem, "PEM, 1 block", cert,
         L{"CERTIFICATE 1/1"}, 0},
        {"chain", fixture("chain.pem"), InputForm::pem, "PEM, 2 blocks", leaf + ca,
         L{"CERTIFICATE 1/2", "CERTIFICATE 2/2"}, 0},
        {"key and certificate", fixture("key-and-cert.pem"), InputForm::pem, "PEM, 2 blocks",
         key + leaf, L{"PRIVATE KEY 1/2", "CERTIFICATE 2/2"}, 0},
        {"pkcs12 -nodes", fixture("pkcs12-nodes.pem"), InputForm::pem, "PEM, 3 blocks", "",
         L{"CERTIFICATE 1/3", "CERTIFICATE 2/3", "PRIVATE KEY 3/3"}, 0},
        {"x509 -text", fixture("x509-text.pem"), InputForm::pem, "PEM, 1 block", leaf,
         L{"CERTIFICATE 1/1"}, 0},
        {"encrypted legacy key", fixture("rsa-des3-legacy.pem"), InputForm::pem, "PEM, 1 block",
         fixture("rsa-des3-legacy.bin"), L{"RSA PRIVATE KEY 1/1 (encrypted)"}, 0},
        {"END line missing", broken_end, InputForm::pem, "PEM, 1 block", leaf, L{"CERTIFICATE 1/1"},
         1},
        {"END label differs", mismatch, InputForm::pem, "PEM, 1 block", leaf, L{"CERTIFICATE 1/1"},
         1},
        {"bare base64", test::encode_base64(ca) + "\n", InputForm::base64, "base64", ca,
         L{"SEQUENCE"}, 0},
        {"hex text with colons", hex_with(ca, ":"), InputForm::hex_text, "hex text", ca,
         L{"SEQUENCE"}, 0},
        {"hex text, odd digit", hex_with(ca, " ") + " 3", InputForm::hex_text, "hex text", ca,
         L{"SEQUENCE", "hex text"}, 1},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const LoadResult r = load(write("input", c.file));
        ASSERT_EQ(r.status, LoadResult::ok) << failure_text(r);
        EXPECT_EQ(r.form, c.form);
        EXPECT_EQ(r.form_name, c.form_name);
        if (!c.bytes.empty()) {
            EXPECT_EQ(r.bytes, c.bytes);
        }
        EXPECT_EQ(r.text, c.form != InputForm::der);
        EXPECT_EQ(r.text ? r.file_bytes : r.bytes, c.file);
        EXPECT_EQ(top_labels(r.dump), c.tops);
        EXPECT_EQ(static_cast<long>(r.dump.total_errors()), r.errors);
        EXPECT_EQ(r.errors, c.input_errors);

        // Each block's items lie inside the block's octets, and blocks
        // follow each other.
        std::uint64_t next = 0;
        for (const LoadedBlock &b : r.blocks) {
            EXPECT_EQ(b.base, next);
            next = b.base + b.size;
        }
        EXPECT_EQ(next, r.bytes.size());
        if (c.form == InputForm::pem) {
            ASSERT_EQ(r.dump.top_level_count(), r.blocks.size());
            for (std::size_t k = 0; k < r.blocks.size(); ++k) {
                const auto top = r.dump.top_level(k);
                EXPECT_EQ(std::uint64_t(r.dump.record(top).offset), r.blocks[k].base);
                EXPECT_EQ(std::uint64_t(r.dump.record(top).content_length), r.blocks[k].size);
                if (r.blocks[k].encrypted) {
                    EXPECT_EQ(r.dump.child_count(top), 0u);
                    EXPECT_EQ(first_line(r.dump, top), "Proc-Type: 4,ENCRYPTED\n");
                    continue;
                }
                ASSERT_GE(r.dump.child_count(top), 1u);
                const ItemRecord item = r.dump.record(r.dump.child(top, 0));
                EXPECT_EQ(item.level, 1);
                EXPECT_EQ(std::uint64_t(item.offset), r.blocks[k].base);
                EXPECT_EQ(std::uint64_t(item.header_length + item.content_length),
                          r.blocks[k].size);
            }
        }
    }
}

TEST_F(RunLoad, TrailingDataIsOneProblemRowWithItsOffsetAndCount) {
    const std::string leaf = fixture("leaf.der");
    // Two items, then the first 10 octets of a third (cut short).
    const LoadResult r = load(write("cut.der", leaf + leaf + leaf.substr(0, 10)));
    ASSERT_EQ(r.status, LoadResult::ok);
    ASSERT_EQ(r.dump.top_level_count(), 3u);
    const auto row = r.dump.top_level(2);
    EXPECT_EQ(r.dump.label(row), "trailing data");
    EXPECT_EQ(r.dump.record(row).offset, int(2 * leaf.size()));
    EXPECT_EQ(r.dump.record(row).content_length, 10);
    EXPECT_EQ(first_line(r.dump, row), "Error: 10 octets after the last complete item, at offset " +
                                           std::to_string(2 * leaf.size()) + ".\n");
    // The second item's offsets count in the whole file.
    EXPECT_EQ(r.dump.record(r.dump.top_level(1)).offset, int(leaf.size()));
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
    const LoadResult missing = load(files_.filePath("no-such-file"));
    EXPECT_EQ(missing.status, LoadResult::cannot_open_file);
    EXPECT_EQ(missing.system_error, ENOENT);
    const LoadResult directory = load(files_.path());
    EXPECT_EQ(directory.status, LoadResult::cannot_open_file);
    EXPECT_EQ(directory.system_error, EISDIR);

    // A configuration the reader refuses stops the run before any dump.
    const QString bad_config = write("bad.cfg", "Bogus line\n");
    const QString der = QStringLiteral(VARNEL_SOURCE_DIR "/samples/sample-cert.der");
    const LoadResult refused = run_load(der, false, bad_config, QByteArray());
    EXPECT_EQ(refused.status, LoadResult::no_dump);
    EXPECT_TRUE(refused.dump.empty());

    // An empty file goes to the engine, which finds no item in it.
    const LoadResult empty = load(write("empty", ""));
    EXPECT_EQ(empty.form, InputForm::empty);
    EXPECT_TRUE(empty.bytes.empty());
    EXPECT_EQ(empty.status, LoadResult::no_items);

    // Text that is none of the forms: its first line is the hint.
    const LoadResult prose = load(write("notes.txt", "\n  Dear reader,\nthis is no key.\n"));
    EXPECT_EQ(prose.status, LoadResult::not_asn1);
    EXPECT_EQ(failure_text(prose), "nothing recognised as ASN.1 (text: Dear reader,)");

    // Larger than the limit: refused from its size, never read (sparse here).
    const QString big = write("big", "");
    ASSERT_TRUE(QFile::resize(big, kMaxInputBytes + 1));
    const LoadResult too_large = load(big);
    EXPECT_EQ(too_large.status, LoadResult::too_large);
    EXPECT_EQ(too_large.file_size, kMaxInputBytes + 1);
    EXPECT_EQ(failure_text(too_large),
              "too large: 1073741825 bytes, the limit is 1073741824 bytes");
}

#ifndef _WIN32
// A FIFO blocks whoever opens it for reading until a writer comes; a device
// never ends. Both are refused from their type, at once.
TEST_F(RunLoad, SpecialFilesAreRefusedWithoutBlocking) {
    const QString fifo = files_.filePath("fifo");
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    auto pending = std::async(std::launch::async, [&] { return load(fifo).status; });
    ASSERT_EQ(pending.wait_for(std::chrono::seconds(10)), std::future_status::ready)
        << "the load blocked on the FIFO";
    EXPECT_EQ(pending.get(), LoadResult::not_regular_file);
    EXPECT_EQ(load(QStringLiteral("/dev/zero")).status, LoadResult::not_regular_file);
}
#endif

// A Varnel.cfg in the current directory whose last entry has no description
// is read once: a second reading (the default search ending at the same
// file) would fail on its first line and stop every load.
TEST_F(RunLoad, TheCurrentDirectoryConfigurationIsReadOnce) {
    const QString cfg =
        write("Varnel.cfg", "OID = 1 2 3 4\nDescription = varnelOnceName\n\nOID = 1 2 3 5\n");
    const QString old_cwd = QDir::currentPath();
    ASSERT_TRUE(QDir::setCurrent(files_.path()));
    const LoadResult r = run_load(write("oid.der", std::string("\x06\x03\x2a\x03\x04", 5)), false,
                                  cfg, QByteArray());
    QDir::setCurrent(old_cwd);
    ASSERT_EQ(r.status, LoadResult::ok) << failure_text(r);
    std::string text;
    for (std::size_t k = 0; k < r.dump.line_count(0); ++k) text += r.dump.line(0, k);
    EXPECT_NE(text.find("varnelOnceName"), std::string::npos) << text;
}

// A small input can make an enormous dump: the load stops at its bound,
// keeps what it has and says so.
TEST_F(RunLoad, ADumpOverItsBoundStopsTheLoadPartShown) {
    // A SEQUENCE of 2,000,000 NULLs: 4 MB in, over 100 MB of dump.
    std::string der = std::string("\x30\x84\x00\x3d\x09\x00", 6);
    for (int i = 0; i < 2000000; ++i) der += std::string("\x05\x00", 2);
    set_dump_bound_for_tests(1 << 20);
    const LoadResult r = load(write("nulls.der", der));
    set_dump_bound_for_tests(0);
    ASSERT_EQ(r.status, LoadResult::ok) << failure_text(r);
    EXPECT_TRUE(r.partial);
    EXPECT_GT(r.dump.size(), 1u);
    EXPECT_LT(r.dump.size(), 2000001u);
    EXPECT_EQ(r.stop_reason, "stopped after " + std::to_string(r.dump.size()) +
                                 " items: the dump reached its bound of 1048576 bytes");
    EXPECT_EQ(dump_bound(1000), (std::int64_t{64} << 20) + 64000);
}

// A full temporary directory cuts the dump short: the load fails with the
// reason instead of showing a cut-off tree as clean. Runs this test again
// inside a mount namespace of its own, with TMPDIR on a 1 MB file system.
TEST(RunLoadDiskFull, DumpWriteFailureFailsTheLoad) {
    const QString config = QStringLiteral(VARNEL_SOURCE_DIR "/oidconfig/Varnel.cfg");
    const QByteArray inner_input = qgetenv("VARNEL_TEST_FULL_INPUT");
    if (!inner_input.isEmpty()) {
        const LoadResult r = run_load(QString::fromLocal8Bit(inner_input), false, config, {});
        EXPECT_EQ(r.status, LoadResult::write_failed);
        EXPECT_EQ(r.system_error, ENOSPC);
        EXPECT_EQ(failure_text(r), "disk full while writing the dump");
        EXPECT_TRUE(r.dump.empty());
        EXPECT_TRUE(QDir(QDir::tempPath()).isEmpty()) << "working files left behind";
        return;
    }
#ifdef _WIN32
    GTEST_SKIP() << "needs a mount namespace";
#else
    // SEQUENCE of 100,000 NULLs: 200 KB in, several MB of dump out.
    QTemporaryDir files, mount_point;
    ASSERT_TRUE(files.isValid() && mount_point.isValid());
    std::string der = std::string("\x30\x83\x03\x0d\x40", 5);
    for (int i = 0; i < 100000; ++i) der += std::string("\x05\x00", 2);
    const QString input = files.filePath(QStringLiteral("nulls.der"));
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(der.data(), qint64(der.size()));
    }
    QProcess inner;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("VARNEL_TEST_FULL_INPUT"), input);
    inner.setProcessEnvironment(env);
    inner.setProcessChannelMode(QProcess::MergedChannels);
    inner.start(QStringLiteral("unshare"),
                {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
                 QStringLiteral("mount -t tmpfs -o size=1m tmpfs \"$2\" || exit 77; "
                                "TMPDIR=\"$2\" exec \"$1\" --gtest_filter='RunLoadDiskFull.*'"),
                 QStringLiteral("sh"), QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                 mount_point.path()});
    if (!inner.waitForStarted(10000)) GTEST_SKIP() << "unshare is not available";
    ASSERT_TRUE(inner.waitForFinished(120000));
    const QByteArray output = inner.readAll();
    if (inner.exitCode() == 77 || output.contains("unshare:"))
        GTEST_SKIP() << "no mount namespace here: " << output.constData();
    EXPECT_EQ(inner.exitCode(), 0) << output.constData();
#endif
}

#if defined(__SANITIZE_ADDRESS__)
#define VARNEL_ADDRESS_LIMIT_WORKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VARNEL_ADDRESS_LIMIT_WORKS 0
#endif
#endif
#ifndef VARNEL_ADDRESS_LIMIT_WORKS
#define VARNEL_ADDRESS_LIMIT_WORKS 1
#endif

// An allocation that fails during a load fails that load, not the program.
// A child process gets an address-space limit below what reading the file
// needs (its size over the memory in use now), so the test keeps its point
// however lean loads become.
TEST(RunLoadMemory, AllocationFailureFailsTheLoadOnly) {
#if defined(_WIN32) || !VARNEL_ADDRESS_LIMIT_WORKS || !defined(__linux__)
    GTEST_SKIP() << "needs an address-space limit (Linux, no address sanitizer)";
#else
    QTemporaryDir files;
    ASSERT_TRUE(files.isValid());
    const QString input = files.filePath(QStringLiteral("zeros.der"));
    constexpr qint64 kSize = qint64(64) << 20;  // sparse: no disk used
    {
        QFile f(input);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(kSize));
    }
    const QString config = QStringLiteral(VARNEL_SOURCE_DIR "/oidconfig/Varnel.cfg");
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        long pages = 0;
        std::FILE *statm = std::fopen("/proc/self/statm", "r");
        if (!statm || std::fscanf(statm, "%ld", &pages) != 1) ::_exit(3);
        std::fclose(statm);
        const rlim_t in_use = rlim_t(pages) * rlim_t(::sysconf(_SC_PAGESIZE));
        const struct rlimit limit = {in_use + rlim_t(kSize / 2), in_use + rlim_t(kSize / 2)};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(4);
        const LoadResult r = run_load(input, false, config, {});
        ::_exit(r.status == LoadResult::out_of_memory && failure_text(r) == "out of memory" ? 0
                                                                                            : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "the load ended the process";
    EXPECT_EQ(WEXITSTATUS(status), 0);
#endif
}

}  // namespace
}  // namespace varnel
