// Turning the identifier text of an "OID = " line into its encoding.
#include <string>

#include "config_fixture.h"

namespace quodex::test {
namespace {

struct EncodeCase {
    const char *text;
    const char *encoding;  // expected octets, or null when a message is due
    const char *message;   // expected message (line 7), or null
};

std::string run(int (*fn)(OidEntry &, const char *), const char *text, OidEntry &e) {
    config_line_number = 7;
    ::testing::internal::CaptureStdout();
    const int ok = fn(e, text);
    std::fflush(stdout);
    const std::string out = ::testing::internal::GetCapturedStdout();
    return (ok ? "ok:" : "fail:") + out;
}

void check(int (*fn)(OidEntry &, const char *), const EncodeCase &c) {
    SCOPED_TRACE(c.text);
    OidEntry e;
    const std::string out = run(fn, c.text, e);
    if (c.encoding != nullptr) {
        EXPECT_EQ(out, "ok:");
        EXPECT_EQ(hex_of(e.encoding, e.encoding_length), c.encoding);
        for (int i = e.encoding_length; i < 40; i++) EXPECT_EQ(e.encoding[i], 0) << i;
    } else {
        EXPECT_EQ(out, std::string("fail:") + c.message);
    }
}

TEST(EncodeOidText, ArcsBecomeDerOctets) {
    const EncodeCase cases[] = {
        {"2 5 4 3", "06 03 55 04 03", nullptr},
        {"1 2 840 113549 1 1 1", "06 09 2A 86 48 86 F7 0D 01 01 01", nullptr},
        {"1 2 156 10260 4 1 5", "06 08 2A 81 1C D0 14 04 01 05", nullptr},
        {"2", "06 01 00", nullptr},  // a lone arc leaves the first octet zero
        {"2 175", "06 01 FF", nullptr},
        {"0 39 127 128 16383 16384 2097151 2097152",
         "06 10 27 7F 81 00 FF 7F 81 80 00 FF FF 7F 81 80 80 00", nullptr},
        {"1 2 99999999", "06 05 2A AF D7 C1 7F", nullptr},  // largest eight-digit arc
        {"1 2 00000007", "06 02 2A 07", nullptr},
        {"2 5 4 3 ", "06 03 55 04 03", nullptr},  // one trailing blank ends the text
        // Eleven three-octet arcs fill the buffer up to the limit.
        {"1 2 16384 16384 16384 16384 16384 16384 16384 16384 16384 16384 16384",
         "06 22 2A 81 80 00 81 80 00 81 80 00 81 80 00 81 80 00 81 80 00 81 80 00 81 80 00 "
         "81 80 00 81 80 00 81 80 00",
         nullptr},
        {"1 2 16384 16384 16384 16384 16384 16384 16384 16384 16384 16384 16384 1", nullptr,
         "Excessively long OID in config file line 7.\n"},
        {"3 1", nullptr, "Invalid value in config file line 7.\n"},
        {"0 40", nullptr, "Invalid value in config file line 7.\n"},
        {"1 40", nullptr, "Invalid value in config file line 7.\n"},
        {"2 176", nullptr, "Invalid value in config file line 7.\n"},
        {"", nullptr, "Invalid value in config file line 7.\n"},
        {"1 2 -3", nullptr, "Invalid value in config file line 7.\n"},
        {"1 2 -", nullptr, "Invalid value in config file line 7.\n"},
        {"1 2 123456789", nullptr,
         "Invalid value in config file line 7.\n"},  // not cut to 8 digits
        {"1 2 99999999999999999999999999999", nullptr, "Invalid value in config file line 7.\n"},
        {"1 2 +3", nullptr, "Invalid OID string in config file line 7.\n"},
        {"1 2 3a", nullptr, "Invalid OID string in config file line 7.\n"},
        {"1.2.3", nullptr, "Invalid OID string in config file line 7.\n"},
        {"1  2", nullptr, "Invalid OID string in config file line 7.\n"},  // not read as "1 2 2"
        {" 1 2", nullptr, "Invalid OID string in config file line 7.\n"},
        {"1 2 -0", nullptr, "Invalid OID string in config file line 7.\n"},
    };
    for (const EncodeCase &c : cases) check(encode_oid_text, c);
}

TEST(DecodeOidHex, TwoDigitOctetsSeparatedByBlanks) {
    const EncodeCase cases[] = {
        {"06 03 55 04 03", "06 03 55 04 03", nullptr},
        {"06 05 55 04 03", "06 05 55 04 03", nullptr},  // the length octet is not checked
        {"06 03 55 04 03 ", "06 03 55 04 03", nullptr},
        {"06 03 55 04 0a", "06 03 55 04 0A", nullptr},
        {"06 24 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A "
         "2A 2A 2A 2A 2A 2A 2A 2A 2A",
         "06 24 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A "
         "2A 2A 2A 2A 2A 2A 2A 2A 2A",
         nullptr},  // 38 octets
        {"06 zz", nullptr, "Invalid hex value in config file line 7.\n"},
        {"06 03 100", nullptr, "Invalid hex value in config file line 7.\n"},
        {"06  03", nullptr, "Invalid hex value in config file line 7.\n"},
        {"06 3 55", nullptr, "Invalid hex string in config file line 7.\n"},
        {"06 03 5", nullptr,
         "Invalid hex string in config file line 7.\n"},  // no read past the end
        {"06 0FF", nullptr, "Invalid hex string in config file line 7.\n"},
        {"06-03", nullptr, "Invalid hex string in config file line 7.\n"},
        {"06 03x", nullptr, "Invalid hex string in config file line 7.\n"},
        {"06 26 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A 2A "
         "2A 2A 2A 2A 2A 2A 2A 2A 2A 2A",
         nullptr, "OID value in config file line 7 too long.\n"},  // 39 octets
    };
    for (const EncodeCase &c : cases) check(decode_oid_hex, c);
}

}  // namespace
}  // namespace quodex::test
