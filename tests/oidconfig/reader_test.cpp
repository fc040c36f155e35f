// Reading configuration files: messages, line handling and the table built.
#include <string>

#include "config_fixture.h"

namespace quodex::test {
namespace {

using namespace std::string_literals;

std::string repeat(const std::string &s, int n) {
    std::string r;
    while (n-- > 0) r += s;
    return r;
}

struct MessageCase {
    const char *fault;
    std::string bytes;
    std::string message;
};

// Each file stops the read with one message; the error count stays as it was.
TEST_F(ConfigTest, EachFaultGivesItsMessageAndStopsTheRun) {
    const std::string ok = "OID = 2 5 4 3\r\nDescription = cn\r\n";
    const MessageCase cases[] = {
        {"tab between words", ok + "Comment = a\tb\r\n",
         "Bad character '\t' in config file line 3.\n"},
        {"zero octet", "OID = 2 5 4 3\nDescription = a"s + '\0' + "b\n",
         "Bad character '\0' in config file line 2.\n"s},
        {"octet above 0x7E", "\xE4\n", "Bad character '\xE4' in config file line 1.\n"},
        {"escape in an OID line", "OID = 2 5\x1B 4\n",
         "Bad character '\x1B' in config file line 1.\n"},
        {"512 characters", ok + "Description = " + std::string(498, 'x') + "\n",
         "Config file line 3 too long.\n"},
        {"512 characters, trailing blanks count", "   Comment = " + std::string(499, 'x') + "   \n",
         "Config file line 1 too long.\n"},
        {"OID without its blank", "OID =\n", "Unrecognised attribute 'OID =', line 1.\n"},
        {"case matters", ok + "description = cn\n",
         "Unrecognised attribute 'description = cn', line 3.\n"},
        {"entry without description", "# c\nOID = 2 5 4 3\nComment = c\n\nOID = 2 5 4 4\n",
         "OID ending on config file line 4 has no description attribute.\n"},
        {"second description", ok + "Description = cn\n",
         "Duplicate OID description in config file line 3.\n"},
        {"second comment", ok + "Comment = a\nComment = b\n",
         "Duplicate OID comment in config file line 4.\n"},
        {"second warning", ok + "Warning\nWarning again\n",
         "Duplicate OID warning in config file line 4.\n"},
        {"description before any entry", "Description = cn\n",
         "Duplicate OID description in config file line 1.\n"},
        {"comment before any entry", "\n\nComment = c\n",
         "Duplicate OID comment in config file line 3.\n"},
        {"warning before any entry", "Warning\n", "Duplicate OID warning in config file line 1.\n"},
        {"first arc 3", "OID = 3 1\n", "Invalid value in config file line 1.\n"},
        {"arc with nine digits", "OID = 1 2 123456789\n", "Invalid value in config file line 1.\n"},
        {"minus sign", "OID = 1 2 -5\n", "Invalid value in config file line 1.\n"},
        {"plus sign", "OID = 1 2 +5\n", "Invalid OID string in config file line 1.\n"},
        {"letter behind an arc", "OID = 1 2 5x\n", "Invalid OID string in config file line 1.\n"},
        {"twelve three-octet arcs", "OID = 1 2" + repeat(" 16384", 12) + "\n",
         "Excessively long OID in config file line 1.\n"},
        {"hex octet not hex", "OID = 06 zz\n", "Invalid hex value in config file line 1.\n"},
        {"hex octet above 255", "OID = 06 100\n", "Invalid hex value in config file line 1.\n"},
        {"hex octet of one digit", "OID = 06 3 55\n",
         "Invalid hex string in config file line 1.\n"},
        {"hex octets joined by a dash", "OID = 06-03\n",
         "Invalid hex string in config file line 1.\n"},
        {"39 hex octets", "OID = 06" + repeat(" 2A", 38) + "\nDescription = x\n",
         "OID value in config file line 1 too long.\n"},
    };
    for (const MessageCase &c : cases) {
        SCOPED_TRACE(c.fault);
        free_oid_table();
        const ReadResult r = read_text(c.bytes);
        EXPECT_EQ(r.result, 0);
        EXPECT_EQ(r.out, c.message);
        EXPECT_EQ(errors_, 0);
    }
}

TEST_F(ConfigTest, FilesThatCannotBeOpened) {
    const std::string missing = (dir_ / "missing.cfg").string();
    ReadResult r = read_path(missing, config_explicit);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.out, "Cannot open config file '" + missing + "'.\n");
    EXPECT_EQ(errors_, 1);

    // A directory opens on some systems but cannot be read: treated alike.
    r = read_path(dir_.string(), config_explicit);
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.out, "Cannot open config file '" + dir_.string() + "'.\n");
    EXPECT_EQ(errors_, 2);

    // The default file is optional: a notice, and the run goes on.
    r = read_path(missing, config_default);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out,
              "Cannot open config file 'Varnel.cfg', which should be in the same\n"
              "directory as the quodex program, a standard system directory, or\n"
              "in a location pointed to by the QUODEX_PATH environment variable.\n"
              "Operation will continue without the ability to display Object \n"
              "Identifier information.\n"
              "\n"
              "If the config file is located elsewhere, you can set the environment\n"
              "variable QUODEX_PATH to the path to the file.\n");
    EXPECT_EQ(errors_, 2);
    EXPECT_EQ(oid_table, nullptr);
}

struct TableCase {
    const char *what;
    std::string bytes;
    std::vector<std::string> rows;  // table_rows() after reading
};

// Files read without a message, and the entries they leave.
TEST_F(ConfigTest, LineHandling) {
    const std::string cn = "06 03 55 04 03";
    const TableCase cases[] = {
        {"mixed line ends, leading blanks and tabs, trailing blanks, comments",
         "  # heading\r\n\t OID = 2 5 4 3  \rComment = PKCS #1\n\n\t#\tcomment with a tab\r\n"
         "Description = common  name   \r\nWarnings are marked\n",
         {cn + "|common  name|PKCS #1|1"}},
        {"final line without a line end is dropped",
         "OID = 2 5 4 3\nDescription = cn\nWarning",
         {cn + "|cn|-|0"}},
        {"final line ended by a lone carriage return counts",
         "OID = 2 5 4 3\rDescription = cn\rWarning\r",
         {cn + "|cn|-|1"}},
        {"Ctrl-Z at the start of a line ends the file",
         "OID = 2 5 4 3\nDescription = cn\n  \x1A"
         "Description = junk\n\x80\x80\n",
         {cn + "|cn|-|0"}},
        {"Ctrl-Z in a comment line ends the file",
         "OID = 2 5 4 3\nDescription = cn\n# note \x1A\nOID = junk\n",
         {cn + "|cn|-|0"}},
        {"Ctrl-Z after text only ends the line",
         "OID = 2 5 4 3\x1A"
         "Description = cn\x1A\n",
         {cn + "|cn|-|0"}},
        {"comment lines are not checked",
         "# \x01\x80\xFF\t\nOID = 2 5 4 3\nDescription = cn\n",
         {cn + "|cn|-|0"}},
        {"511 characters",
         "OID = 2 5 4 3\n   Description = " + std::string(497, 'x') + "\n",
         {cn + "|" + std::string(497, 'x') + "|-|0"}},
        {"attributes in any order, entries in reading order",
         "OID = 2 5 4 3\nWarning\nDescription = cn\nOID = 1 2 840 113549 1 1 1\n"
         "Description = rsa\nComment = PKCS #1\n",
         {cn + "|cn|-|1", "06 09 2A 86 48 86 F7 0D 01 01 01|rsa|PKCS #1|0"}},
    };
    for (const TableCase &c : cases) {
        SCOPED_TRACE(c.what);
        free_oid_table();
        const ReadResult r = read_text(c.bytes);
        EXPECT_EQ(r.result, 1);
        EXPECT_EQ(r.out, "");
        EXPECT_EQ(table_rows(), c.rows);
    }
}

TEST_F(ConfigTest, OldStyleHexIsTheSameIdentifierAndWarnsOncePerFile) {
    const ReadResult r = read_text(
        "OID = 06 03 55 04 03\nDescription = cn\nOID = 06 03 55 04 04\nDescription = sn\n");
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out,
              "\nWarning: Use of old-style hex OIDs detected in configuration file, please\n"
              "         update your quodex configuration file.\n\n");
    const unsigned char cn[] = {0x55, 0x04, 0x03};
    const OidEntry *e = find_oid_entry(cn, 3);
    ASSERT_NE(e, nullptr);
    EXPECT_STREQ(e->description, "cn");
    EXPECT_EQ(hex_of(e->encoding, 40), "06 03 55 04 03" + repeat(" 00", 35));
    EXPECT_EQ(read_text("OID = 2 5 4 5\nDescription = serialNumber\n").out, "");
}

// Later files extend the table; the first copy of an identifier wins.
TEST_F(ConfigTest, SecondFileAppendsAndEarlierEntriesWin) {
    ASSERT_EQ(read_text("OID = 2 5 4 3\nDescription = first\nOID = 2 5 4 4\n").result, 1);
    const unsigned char sn[] = {0x55, 0x04, 0x04};
    EXPECT_EQ(find_oid_entry(sn, 3), nullptr) << "an entry without a description is not found";

    // The second file's leading attribute lines complete the first file's last entry.
    const ReadResult r = read_text(
        "Description = surname\nOID = 2 5 4 3\nDescription = second\nOID = 2 5 4 6\n"
        "Description = c\n",
        config_default);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.out, "");
    const unsigned char cn[] = {0x55, 0x04, 0x03}, c[] = {0x55, 0x04, 0x06};
    EXPECT_STREQ(find_oid_entry(cn, 3)->description, "first");
    EXPECT_STREQ(find_oid_entry(sn, 3)->description, "surname");
    EXPECT_STREQ(find_oid_entry(c, 3)->description, "c");
    EXPECT_EQ(table_rows().size(), 4u);

    // ... but not an attribute the entry already holds.
    EXPECT_EQ(read_text("Description = again\n").out,
              "Duplicate OID description in config file line 1.\n");
}

}  // namespace
}  // namespace quodex::test
