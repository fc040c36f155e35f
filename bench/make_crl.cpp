// Writes a large, realistic DER certificate revocation list for timing the
// dump engine: make_crl OUTPUT [ENTRIES]. The default of 1,000,000 revoked
// entries gives about 42 MB. The output is the same on every run.
//
// Each entry holds a 16-octet serial number and a revocation time; every
// second entry also carries a reason code extension. The list is streamed:
// one pass sums the entry sizes for the length fields, a second writes them.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using Octets = std::string;

Octets der_length(std::uint64_t n) {
    if (n < 0x80) return Octets(1, static_cast<char>(n));
    Octets value;
    for (; n != 0; n >>= 8) value.insert(value.begin(), static_cast<char>(n & 0xFF));
    return Octets(1, static_cast<char>(0x80 | value.size())) + value;
}

Octets tlv(unsigned char tag, const Octets &content) {
    return Octets(1, static_cast<char>(tag)) + der_length(content.size()) + content;
}

Octets raw(std::initializer_list<unsigned char> octets) {
    return Octets(octets.begin(), octets.end());
}

constexpr unsigned char INTEGER = 0x02, BIT_STRING = 0x03, OCTET_STRING = 0x04, NULL_TAG = 0x05,
                        OID = 0x06, ENUMERATED = 0x0A, UTF8_STRING = 0x0C, PRINTABLE_STRING = 0x13,
                        UTC_TIME = 0x17, SEQUENCE = 0x30, SET = 0x31, CONTEXT_0 = 0xA0,
                        CONTEXT_0_PRIMITIVE = 0x80;

// A fixed pseudo-random sequence, so the file is the same on every run.
std::uint64_t mix(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ULL;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    return x ^ (x >> 31);
}

Octets random_octets(std::uint64_t seed, int count) {
    Octets out;
    for (int i = 0; i < count; ++i) {
        if (i % 8 == 0) seed = mix(seed);
        out.push_back(static_cast<char>((seed >> (8 * (i % 8))) & 0xFF));
    }
    return out;
}

// "YYMMDDHHMMSSZ" for a number of seconds into 2026.
Octets utc_time_2026(std::uint64_t seconds) {
    static const int month_days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    int day = static_cast<int>(seconds / 86400 % 365);
    int month = 0;
    while (day >= month_days[month]) day -= month_days[month++];
    const int second_of_day = static_cast<int>(seconds % 86400);
    char text[32];
    std::snprintf(text, sizeof text, "26%02d%02d%02d%02d%02dZ", month + 1, day + 1,
                  second_of_day / 3600, second_of_day / 60 % 60, second_of_day % 60);
    return tlv(UTC_TIME, text);
}

Octets algorithm_sha256_rsa() {
    return tlv(SEQUENCE, tlv(OID, raw({0x2A, 0x86, 0x48, 0x86, 0xF7, 0x0D, 0x01, 0x01, 0x0B})) +
                             tlv(NULL_TAG, ""));
}

Octets name_attribute(unsigned char last_arc, unsigned char string_tag, const char *value) {
    return tlv(SET, tlv(SEQUENCE, tlv(OID, raw({0x55, 0x04, last_arc})) + tlv(string_tag, value)));
}

Octets revoked_entry(std::uint64_t index) {
    Octets serial = random_octets(index, 16);
    serial[0] = static_cast<char>((serial[0] & 0x3F) | 0x10);  // positive, no leading zero
    Octets entry = tlv(INTEGER, serial) + utc_time_2026(index * 29 + 3600);
    if (index % 2 == 0) {
        static const unsigned char reasons[] = {1, 3, 4, 5};
        const Octets reason = tlv(ENUMERATED, Octets(1, static_cast<char>(reasons[index / 2 % 4])));
        entry += tlv(SEQUENCE,
                     tlv(SEQUENCE, tlv(OID, raw({0x55, 0x1D, 0x15})) + tlv(OCTET_STRING, reason)));
    }
    return tlv(SEQUENCE, entry);
}

Octets crl_extensions() {
    const Octets key_id = tlv(SEQUENCE, tlv(CONTEXT_0_PRIMITIVE, random_octets(7, 20)));
    const Octets authority_key =
        tlv(SEQUENCE, tlv(OID, raw({0x55, 0x1D, 0x23})) + tlv(OCTET_STRING, key_id));
    const Octets crl_number = tlv(SEQUENCE, tlv(OID, raw({0x55, 0x1D, 0x14})) +
                                                tlv(OCTET_STRING, tlv(INTEGER, raw({0x12, 0x34}))));
    return tlv(CONTEXT_0, tlv(SEQUENCE, authority_key + crl_number));
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: make_crl OUTPUT [ENTRIES]\n");
        return 2;
    }
    const std::uint64_t entries = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1000000;
    std::FILE *out = std::fopen(argv[1], "wb");
    if (out == nullptr) {
        std::perror(argv[1]);
        return 1;
    }
    static char buffer[1 << 20];
    std::setvbuf(out, buffer, _IOFBF, sizeof buffer);

    std::uint64_t revoked_size = 0;
    for (std::uint64_t i = 0; i < entries; ++i) revoked_size += revoked_entry(i).size();

    const Octets revoked_header = Octets(1, static_cast<char>(SEQUENCE)) + der_length(revoked_size);
    const Octets before =
        tlv(INTEGER, raw({0x01})) + algorithm_sha256_rsa() +
        tlv(SEQUENCE, name_attribute(0x06, PRINTABLE_STRING, "XX") +
                          name_attribute(0x0A, UTF8_STRING, "Example Trust Services") +
                          name_attribute(0x03, UTF8_STRING, "Example Issuing CA 7")) +
        tlv(UTC_TIME, "261201000000Z") + tlv(UTC_TIME, "261208000000Z");
    const Octets after = crl_extensions();
    const std::uint64_t tbs_size =
        before.size() + revoked_header.size() + revoked_size + after.size();
    const Octets tbs_header = Octets(1, static_cast<char>(SEQUENCE)) + der_length(tbs_size);
    const Octets signature =
        algorithm_sha256_rsa() + tlv(BIT_STRING, Octets(1, '\0') + random_octets(11, 256));
    const std::uint64_t total = tbs_header.size() + tbs_size + signature.size();
    const Octets outer_header = Octets(1, static_cast<char>(SEQUENCE)) + der_length(total);

    for (const Octets *part : {&outer_header, &tbs_header, &before, &revoked_header})
        std::fwrite(part->data(), 1, part->size(), out);
    for (std::uint64_t i = 0; i < entries; ++i) {
        const Octets entry = revoked_entry(i);
        std::fwrite(entry.data(), 1, entry.size(), out);
    }
    std::fwrite(after.data(), 1, after.size(), out);
    std::fwrite(signature.data(), 1, signature.size(), out);
    if (std::fclose(out) != 0) {
        std::perror(argv[1]);
        return 1;
    }
    return 0;
}
