// Our default configuration file: read without a message, well-formed, and
// holding the identifiers a user meets first.
#include <cstdlib>
#include <set>
#include <sstream>
#include <string>

#include "config_fixture.h"

namespace quodex::test {
namespace {

const std::string default_file = VARNEL_SOURCE_DIR "/oidconfig/Varnel.cfg";

#ifdef _WIN32
#define QUODEX_NULL_DEVICE "nul"
#else
#define QUODEX_NULL_DEVICE "/dev/null"
#endif

std::string slurp(const std::string &path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

TEST_F(ConfigTest, DefaultFileReadsWithoutAMessage) {
    // Explicit and default, as the viewer's runs read it: every entry twice.
    ReadResult r = read_path(default_file, config_explicit);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out, "");
    const OidEntry *last_of_first = oid_table;
    while (last_of_first->next) last_of_first = last_of_first->next;
    r = read_path(default_file, config_default);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(errors_, 0);

    // Every entry described and commented, and no identifier twice in one copy.
    std::set<std::string> seen;
    for (const OidEntry *e = oid_table; e != last_of_first->next; e = e->next) {
        ASSERT_NE(e->description, nullptr) << hex_of(e->encoding, e->encoding_length);
        EXPECT_NE(e->comment, nullptr) << e->description;
        EXPECT_TRUE(seen.insert(hex_of(e->encoding, e->encoding_length)).second) << e->description;
    }
    EXPECT_GT(seen.size(), 3000u);
}

TEST_F(ConfigTest, DefaultFileHoldsTheRequiredEntries) {
    ASSERT_EQ(read_path(default_file, config_default).out, "");
    const struct {
        std::vector<unsigned char> content;
        const char *description;
        int warning;
    } required[] = {
        {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x01}, "rsaEncryption", 0},
        {{0x55, 0x04, 0x03}, "commonName", 0},
        {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x07, 0x07}, "dataWithAttributes", 1},
        {{0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B}, "sha256WithRSAEncryption", 0},
        {{0x55, 0x1D, 0x13}, "basicConstraints", 0},
    };
    for (const auto &r : required) {
        const OidEntry *e = find_oid_entry(r.content.data(), static_cast<int>(r.content.size()));
        ASSERT_NE(e, nullptr) << r.description;
        EXPECT_STREQ(e->description, r.description);
        EXPECT_EQ(e->warning, r.warning) << r.description;
    }

    // The five identity extensions close the file, in order.
    std::vector<std::string> tail;
    for (const OidEntry *e = oid_table; e != nullptr; e = e->next) {
        tail.push_back(hex_of(e->encoding, e->encoding_length) + " " + e->description);
    }
    ASSERT_GE(tail.size(), 5u);
    EXPECT_EQ(std::vector<std::string>(tail.end() - 5, tail.end()),
              (std::vector<std::string>{
                  "06 08 2A 81 1C D0 14 04 01 01 identifyCode",
                  "06 08 2A 81 1C D0 14 04 01 02 insuranceNumber",
                  "06 08 2A 81 1C D0 14 04 01 03 ICRegistrationNumber",
                  "06 08 2A 81 1C D0 14 04 01 04 organizationCode",
                  "06 08 2A 81 1C D0 14 04 01 05 taxationNumber",
              }));
}

// The octets themselves: ASCII, CR LF line ends only, no tabs, entries laid
// out line by line, and a comment line with its line end last.
TEST(DefaultFileText, Layout) {
    const std::string text = slurp(default_file);
    ASSERT_FALSE(text.empty());
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); i++) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at " << i;
            lines.push_back(text.substr(start, i - start));
            start = ++i + 1;
        } else {
            ASSERT_TRUE(c >= 0x20 && c <= 0x7E) << "octet " << int(c) << " at " << i;
        }
    }
    ASSERT_EQ(start, text.size()) << "the last line has no line end";
    ASSERT_EQ(lines.back().substr(0, 1), "#");

    const char *order[] = {"OID = ", "Comment = ", "Description = "};
    for (std::size_t i = 0; i < lines.size(); i++) {
        if (lines[i].rfind("OID = ", 0) != 0) continue;
        ASSERT_LT(i + 3, lines.size());
        for (int k = 0; k < 3; k++) EXPECT_EQ(lines[i + k].rfind(order[k], 0), 0u) << lines[i];
        const std::size_t end = lines[i + 3] == "Warning" ? i + 4 : i + 3;
        EXPECT_EQ(lines[end], "") << lines[i];
    }
}

// The committed file is what the generator makes from the committed facts
// table: an edit of either alone fails here.
TEST_F(ConfigTest, DefaultFileIsRegeneratedByteForByte) {
    if (std::system("python3 --version > " QUODEX_NULL_DEVICE " 2>&1") != 0)
        GTEST_SKIP() << "no python3";
    const std::string source = VARNEL_SOURCE_DIR "/oidconfig/";
    const std::string output = (dir_ / "Varnel.cfg").string();
    const std::string command = "python3 \"" + source + "gen_config.py\" \"" + source +
                                "oid-facts.tsv\" \"" + output + "\" 2> " QUODEX_NULL_DEVICE;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string regenerated = slurp(output);
    EXPECT_FALSE(regenerated.empty());
    EXPECT_TRUE(regenerated == slurp(default_file));
}

}  // namespace
}  // namespace quodex::test
