// Lookup by content octets: the index must give what a walk of the list gives.
#include <cstring>
#include <random>
#include <string>

#include "config_fixture.h"

namespace quodex::test {
namespace {

// The first described entry of the list with these content octets.
const OidEntry *walk_table(const unsigned char *content, int n) {
    for (const OidEntry *e = oid_table; e != nullptr; e = e->next) {
        if (e->encoding_length - 2 == n && std::memcmp(e->encoding + 2, content, n) == 0 &&
            e->description != nullptr) {
            return e;
        }
    }
    return nullptr;
}

TEST_F(ConfigTest, IndexAgreesWithAWalkOfTheList) {
    // Many identifiers sharing prefixes and lengths, some repeated within and
    // across files, some without a description at the end of a file.
    std::mt19937 rng(12345);
    std::string files[2];
    for (std::string &f : files) {
        for (int i = 0; i < 3000; i++) {
            f += "OID = 1 2 " + std::to_string(rng() % 50) + " " + std::to_string(rng() % 300);
            if (rng() % 3 == 0) f += " " + std::to_string(rng() % 20000);
            f += "\nDescription = d" + std::to_string(i) + "\n";
        }
        f += "OID = 1 2 3 4 5 6\n";  // described only by the next file, or not at all
    }
    files[1] = "Description = late\n" + files[1];
    ASSERT_EQ(read_text(files[0]).result, 1);
    ASSERT_EQ(read_text(files[1], config_default).result, 1);

    int found = 0;
    for (const OidEntry *e = oid_table; e != nullptr; e = e->next) {
        const int n = e->encoding_length - 2;
        const OidEntry *want = walk_table(e->encoding + 2, n);
        ASSERT_EQ(find_oid_entry(e->encoding + 2, n), want) << hex_of(e->encoding, n + 2);
        found += want == e;
    }
    EXPECT_GT(found, 1000);
    const unsigned char absent[] = {0x2A, 0x33, 0x01}, prefix[] = {0x2A},
                        longer[] = {0x2A, 0x03, 0x04, 0x00};
    EXPECT_EQ(find_oid_entry(absent, 3), nullptr);
    EXPECT_EQ(find_oid_entry(prefix, 1), nullptr);
    EXPECT_EQ(find_oid_entry(longer, 4), nullptr);
    EXPECT_EQ(find_oid_entry(longer, 0), nullptr);
    const unsigned char late[] = {0x2A, 0x03, 0x04, 0x05, 0x06};
    ASSERT_NE(find_oid_entry(late, 5), nullptr);
    EXPECT_STREQ(find_oid_entry(late, 5)->description, "late");

    free_oid_table();
    EXPECT_EQ(oid_table, nullptr);
    EXPECT_EQ(find_oid_entry(late, 5), nullptr);
}

// Entries linked into the list by hand are found too, and a new list never
// yields entries of the one it replaced.
TEST_F(ConfigTest, HandBuiltListsAreIndexed) {
    char name_a[] = "a", name_b[] = "b";
    OidEntry a, b;
    ASSERT_EQ(encode_oid_text(a, "2 5 4 3"), 1);
    ASSERT_EQ(encode_oid_text(b, "2 5 4 3"), 1);
    a.description = name_a;
    b.description = name_b;
    const unsigned char cn[] = {0x55, 0x04, 0x03};

    oid_table = &a;
    EXPECT_EQ(find_oid_entry(cn, 3), &a);
    a.next = &b;  // appended later: the earlier entry still wins
    EXPECT_EQ(find_oid_entry(cn, 3), &a);
    oid_table = &b;
    EXPECT_EQ(find_oid_entry(cn, 3), &b);
    oid_table = nullptr;
    EXPECT_EQ(find_oid_entry(cn, 3), nullptr);
    a.next = nullptr;
}

}  // namespace
}  // namespace quodex::test
