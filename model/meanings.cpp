/*
 * Derives readable meanings for single items of a DER dump: dotted OIDs, addresses with prefixes,
 * UTC instants from UTCTime and GeneralizedTime, key algorithms and sizes, certificate validity
 * windows and hex fingerprints. A small reader walks definite-length TLVs over an item's bytes,
 * taking views into them without copying. item_meaning first picks a kind from the item's own tag,
 * then from its schema binding in FieldNames. validity_of climbs at most two parents from inside a
 * certificate to the Certificate item and reads its two times.
 */
#include "model/meanings.h"

#include <algorithm>
#include <array>
#include <vector>

#include "model/field_names.h"
#include "model/item_export.h"

namespace varnel {

namespace {

// ---- Reading octets ----------------------------------------------------------

// One item of an encoding with a definite length (X.690 8.1).
struct Tlv {
    schema::TagClass cls = schema::TagClass::universal;
    bool constructed = false;
    std::uint32_t number = 0;
    // A view into the caller's bytes, valid only while those bytes are.
    std::string_view content;
};

// Reads the item at the start of `in` and moves past it; false for an
// indefinite length or an item running past the end.
bool read_tlv(std::string_view &in, Tlv &out) {
    std::size_t pos = 0;
    if (in.empty()) return false;
    const auto first = static_cast<unsigned char>(in[pos++]);
    // The top two bits give the class, bit 6 marks a constructed item, and the low five bits give
    // the number; 31 means the number follows in base-128 octets.
    out.cls = static_cast<schema::TagClass>(first >> 6);
    out.constructed = (first & 0x20) != 0;
    out.number = first & 0x1Fu;
    if (out.number == 0x1F) {
        out.number = 0;
        for (;;) {
            // Checking before the shift keeps the number within 32 bits, because a value above
            // 0x01FFFFFF would lose its high bits on the next 7-bit shift.
            if (pos >= in.size() || out.number > 0x01FFFFFF) return false;
            const auto b = static_cast<unsigned char>(in[pos++]);
            out.number = (out.number << 7) | (b & 0x7Fu);
            if (!(b & 0x80)) break;
        }
    }
    if (pos >= in.size()) return false;
    const auto l = static_cast<unsigned char>(in[pos++]);
    // A short-form length is the octet itself (0 to 127). In the long form the low seven bits
    // count the length octets, so 0x82 0x01 0x00 means 256.
    std::uint64_t length = l;
    if (l & 0x80) {
        const unsigned n = l & 0x7Fu;
        if (n == 0 || n > 8) return false;  // indefinite, or beyond any file
        length = 0;
        for (unsigned k = 0; k < n; ++k) {
            if (pos >= in.size()) return false;
            length = (length << 8) | static_cast<unsigned char>(in[pos++]);
        }
    }
    // Comparing with the remaining size, rather than adding the length to pos, cannot overflow
    // even for an eight-octet length.
    if (length > in.size() - pos) return false;
    out.content = in.substr(pos, static_cast<std::size_t>(length));
    // `in` moves only on success, so a failed read leaves the caller's view where it was.
    in.remove_prefix(pos + static_cast<std::size_t>(length));
    return true;
}

bool is_universal(const Tlv &t, std::uint32_t number) {
    return t.cls == schema::TagClass::universal && t.number == number;
}

// The children of a constructed item, up to `max`.
std::vector<Tlv> children(std::string_view content, std::size_t max = 16) {
    // The list stops at the first unreadable child, so a truncated or indefinite child shortens it
    // instead of failing it.
    std::vector<Tlv> out;
    Tlv t;
    while (out.size() < max && read_tlv(content, t)) out.push_back(t);
    return out;
}

// Significant bits of an unsigned big-endian INTEGER's content.
std::size_t integer_bits(std::string_view content) {
    std::size_t i = 0;
    while (i < content.size() && content[i] == 0) ++i;
    if (i == content.size()) return 0;
    // Leading zero octets, such as the sign padding of a positive INTEGER, are skipped. For 00 80
    // 00 this gives 8 bits for the last octet plus 8 for 0x80, so 16. Empty or all-zero content
    // gives 0.
    std::size_t bits = (content.size() - i - 1) * 8;
    for (auto b = static_cast<unsigned char>(content[i]); b; b >>= 1) ++bits;
    return bits;
}

// ---- OIDs ---------------------------------------------------------------------

// Beyond these an OID is garbage (the engine says so): no dotted form. A
// 128-bit arc (a UUID under 2.25) takes 19 octets.
constexpr std::size_t kMaxOidOctets = 4096;
// 64 octets carry at most 448 bits of arc.
constexpr std::size_t kMaxArcOctets = 64;

// A non-negative number of any size, base 10^9, least significant first.
using Big = std::vector<std::uint32_t>;

// Multiplies by 128 and adds the next seven bits, limb by limb. For example, {999999999} times 128
// plus 5 gives limbs {999999877, 127}, which is 127999999877.
void big_shift_add(Big &n, unsigned seven_bits) {
    std::uint64_t carry = seven_bits;
    for (std::uint32_t &d : n) {
        const std::uint64_t v = std::uint64_t(d) * 128 + carry;
        d = static_cast<std::uint32_t>(v % 1000000000u);
        carry = v / 1000000000u;
    }
    // The last carry becomes new high limbs. An empty number with zero bits added stays empty, and
    // big_text prints that as 0.
    while (carry) {
        n.push_back(static_cast<std::uint32_t>(carry % 1000000000u));
        carry /= 1000000000u;
    }
}

// n - small, where n >= small.
void big_subtract(Big &n, std::uint32_t small) {
    // Stops as soon as no borrow is left. Trailing zero limbs are trimmed, but one limb always
    // stays, so 40 minus 40 leaves {0}.
    std::int64_t borrow = small;
    for (std::uint32_t &d : n) {
        std::int64_t v = std::int64_t(d) - borrow;
        borrow = 0;
        if (v < 0) {
            v += 1000000000;
            borrow = 1;
        }
        d = static_cast<std::uint32_t>(v);
        if (!borrow) break;
    }
    while (n.size() > 1 && n.back() == 0) n.pop_back();
}

// Lower limbs are padded to nine digits, so {5, 12} prints as 12000000005.
std::string big_text(const Big &n) {
    if (n.empty()) return "0";
    std::string out = std::to_string(n.back());
    for (std::size_t k = n.size() - 1; k-- > 0;) {
        const std::string part = std::to_string(n[k]);
        out += std::string(9 - part.size(), '0') + part;
    }
    return out;
}

// True only for a number of at most one limb that is below `small`; an empty number counts as
// zero.
bool big_less(const Big &n, std::uint32_t small) {
    return n.size() <= 1 && (n.empty() ? 0 : n[0]) < small;
}

// ---- Addresses ------------------------------------------------------------------

std::string ipv4_text(std::string_view o) {
    // Needs at least four octets and prints each one in decimal.
    std::string out;
    for (std::size_t k = 0; k < 4; ++k) {
        if (k) out += '.';
        out += std::to_string(static_cast<unsigned char>(o[k]));
    }
    return out;
}

// RFC 5952 4: lower-case hex without leading zeros; the longest run of two
// or more zero groups (the first of equal runs) shortened to "::"; 5: an
// IPv4-mapped address ends in dotted form.
std::string ipv6_text(std::string_view o) {
    // Each group is a big-endian pair of octets, so sixteen octets are needed.
    std::array<unsigned, 8> g{};
    for (std::size_t k = 0; k < 8; ++k)
        g[k] = (unsigned(static_cast<unsigned char>(o[2 * k])) << 8) |
               static_cast<unsigned char>(o[2 * k + 1]);
    if (std::all_of(g.begin(), g.begin() + 5, [](unsigned v) { return v == 0; }) && g[5] == 0xFFFF)
        return "::ffff:" + ipv4_text(o.substr(12));
    // best_len starts at 1, so a lone zero group is never shortened. The strict comparison below
    // keeps the first of two equally long runs.
    int best = -1, best_len = 1;
    for (int k = 0; k < 8;) {
        if (g[std::size_t(k)] != 0) {
            ++k;
            continue;
        }
        int end = k;
        while (end < 8 && g[std::size_t(end)] == 0) ++end;
        if (end - k > best_len) {
            best = k;
            best_len = end - k;
        }
        k = end;
    }
    static const char *digits = "0123456789abcdef";
    auto hex = [](unsigned v) {
        std::string s;
        do {
            s.insert(s.begin(), digits[v & 15]);
            v >>= 4;
        } while (v);
        return s;
    };
    std::string out;
    for (int k = 0; k < 8; ++k) {
        if (k == best) {
            out += "::";
            // Skips the rest of the run. The next group then finds a trailing ':' and adds no
            // separator, giving for example 2001:db8::1.
            k += best_len - 1;
            continue;
        }
        if (!out.empty() && out.back() != ':') out += ':';
        out += hex(g[std::size_t(k)]);
    }
    return out;
}

// The prefix length of a mask of leading ones, or -1.
int prefix_length(std::string_view mask) {
    // Any one bit after a zero makes the mask non-contiguous. For example, ff ff ff 00 gives 24,
    // while ff 00 ff 00 gives -1.
    int ones = 0;
    bool zeros = false;
    for (char c : mask) {
        for (int bit = 7; bit >= 0; --bit) {
            const bool one = (static_cast<unsigned char>(c) >> bit) & 1;
            if (one && zeros) return -1;
            if (one)
                ++ones;
            else
                zeros = true;
        }
    }
    return ones;
}

// ---- Times ----------------------------------------------------------------------

bool digits_at(std::string_view s, std::size_t pos, std::size_t n, int &value) {
    // Reads exactly n ASCII digits at pos. `value` means something only when true is returned.
    if (pos + n > s.size()) return false;
    value = 0;
    for (std::size_t k = pos; k < pos + n; ++k) {
        if (s[k] < '0' || s[k] > '9') return false;
        value = value * 10 + (s[k] - '0');
    }
    return true;
}

// ---- Keys -------------------------------------------------------------------------

constexpr std::string_view kRsa = "1.2.840.113549.1.1.1";
constexpr std::string_view kRsaPss = "1.2.840.113549.1.1.10";
constexpr std::string_view kEcPublicKey = "1.2.840.10045.2.1";
constexpr std::string_view kDsa = "1.2.840.10040.4.1";

std::string curve_name(std::string_view dotted) {
    static const std::pair<std::string_view, std::string_view> kCurves[] = {
        {"1.2.840.10045.3.1.1", "P-192"},
        {"1.3.132.0.33", "P-224"},
        {"1.2.840.10045.3.1.7", "P-256"},
        {"1.3.132.0.34", "P-384"},
        {"1.3.132.0.35", "P-521"},
        {"1.3.132.0.10", "secp256k1"},
        {"1.3.36.3.3.2.8.1.1.7", "brainpoolP256r1"},
        {"1.3.36.3.3.2.8.1.1.11", "brainpoolP384r1"},
        {"1.3.36.3.3.2.8.1.1.13", "brainpoolP512r1"},
        {"1.2.156.10197.1.301", "SM2"},
    };
    for (const auto &[oid, name] : kCurves)
        if (oid == dotted) return std::string(name);
    // A curve not in the table is shown by its dotted OID.
    return std::string(dotted);
}

// For these algorithms the OID alone fixes the key size, so no key bytes are read. Any other OID
// gives empty text, which callers pass on as no meaning.
std::string_view curve_key_name(std::string_view dotted) {
    if (dotted == "1.3.101.110") return "X25519";
    if (dotted == "1.3.101.111") return "X448";
    if (dotted == "1.3.101.112") return "Ed25519";
    if (dotted == "1.3.101.113") return "Ed448";
    return {};
}

std::string rsa_text(std::string_view modulus) {
    const std::size_t bits = integer_bits(modulus);
    // Zero bits means an empty or all-zero modulus, which gives no text rather than "RSA 0 bits".
    return bits ? "RSA " + std::to_string(bits) + " bits" : std::string();
}

std::string dsa_text(std::string_view p) {
    const std::size_t bits = integer_bits(p);
    return bits ? "DSA " + std::to_string(bits) + " bits" : std::string();
}

// EC with the curve named by parameters (an OID); "EC" alone for explicit
// or missing parameters.
std::string ec_text(const Tlv *parameters) {
    if (parameters && is_universal(*parameters, schema::universal::object_identifier)) {
        const std::string oid = dotted_oid(parameters->content);
        // An OID that does not decode falls back to plain EC.
        if (!oid.empty()) return "EC " + curve_name(oid);
    }
    return "EC";
}

// The n-th INTEGER of a SEQUENCE's encoding.
std::string integer_in(std::string_view sequence, std::size_t n,
                       std::string (*text)(std::string_view)) {
    // Only n + 1 children are read. With n = 1 in an RSAPrivateKey this skips the version and
    // reaches the modulus.
    Tlv seq;
    if (!read_tlv(sequence, seq) || !seq.constructed) return {};
    const std::vector<Tlv> items = children(seq.content, n + 1);
    if (items.size() <= n || !is_universal(items[n], schema::universal::integer)) return {};
    return text(items[n].content);
}

std::string ec_private_text(std::string_view encoding, const Tlv *parameters) {
    Tlv seq;
    if (!read_tlv(encoding, seq) || !seq.constructed) return {};
    // Without outer parameters, the curve comes from the key's own [0] field, using the first item
    // inside it.
    if (!parameters)
        for (const Tlv &t : children(seq.content))
            if (t.cls == schema::TagClass::context && t.number == 0 && t.constructed) {
                std::string_view inner = t.content;
                Tlv p;
                if (read_tlv(inner, p)) return ec_text(&p);
            }
    // Outer parameters take precedence over any [0] field; with neither, the text is plain EC.
    return ec_text(parameters);
}

// Algorithm and parameters of an AlgorithmIdentifier.
bool algorithm(const Tlv &id, std::string &oid, std::optional<Tlv> &parameters) {
    // Parameters are optional. Only two children are read, and when the second is absent
    // `parameters` stays empty.
    const std::vector<Tlv> parts = children(id.content, 2);
    if (parts.empty() || !is_universal(parts[0], schema::universal::object_identifier))
        return false;
    oid = dotted_oid(parts[0].content);
    if (parts.size() > 1) parameters = parts[1];
    // An OID that does not decode fails the whole lookup.
    return !oid.empty();
}

// DSA's size is that of p, the first of the domain parameters (RFC 3279 2.3.2).
std::string dsa_parameters_text(const std::optional<Tlv> &parameters) {
    // Parameters that are absent or not constructed still name the algorithm, but without a size.
    if (!parameters || !parameters->constructed) return "DSA";
    const std::vector<Tlv> pqg = children(parameters->content, 1);
    return pqg.empty() ? std::string("DSA") : dsa_text(pqg[0].content);
}

std::string public_key_text(std::string_view encoding) {
    Tlv spki;
    if (!read_tlv(encoding, spki)) return {};
    const std::vector<Tlv> parts = children(spki.content, 2);
    if (parts.size() < 2 || !is_universal(parts[1], schema::universal::bit_string)) return {};
    std::string oid;
    std::optional<Tlv> parameters;
    if (!algorithm(parts[0], oid, parameters)) return {};
    // The BIT STRING's first content octet counts the unused bits, and the key proper follows it.
    const std::string_view key =
        parts[1].content.empty() ? std::string_view() : parts[1].content.substr(1);
    // An RSA public key inside the BIT STRING is an RSAPublicKey SEQUENCE whose first INTEGER is
    // the modulus.
    if (oid == kRsa || oid == kRsaPss) return integer_in(key, 0, rsa_text);
    if (oid == kEcPublicKey) return ec_text(parameters ? &*parameters : nullptr);
    if (oid == kDsa) return dsa_parameters_text(parameters);
    return std::string(curve_key_name(oid));
}

}  // namespace

std::string dotted_oid(std::string_view content) {
    // Content that is empty, too long, or ends in the middle of a subidentifier (high bit set on
    // the last octet) has no dotted form.
    if (content.empty() || content.size() > kMaxOidOctets ||
        (static_cast<unsigned char>(content.back()) & 0x80))
        return {};
    std::string out;
    bool first = true;
    Big arc;
    bool fresh = true;
    std::size_t arc_octets = 0;
    for (char ch : content) {
        const auto c = static_cast<unsigned char>(ch);
        if (fresh && c == 0x80) return {};  // leading zero bits in a subidentifier (8.19.2)
        fresh = false;
        // Each octet costs the arc's length so far: a bound keeps it linear.
        if (++arc_octets > kMaxArcOctets) return {};
        big_shift_add(arc, c & 0x7Fu);
        if (c & 0x80) continue;
        // The first subidentifier holds the first two arcs (8.19.4).
        if (first) {
            // For example, a first subidentifier of 42 gives 1.2, and 0x88 0x37 (1079) gives
            // 2.999.
            if (big_less(arc, 40)) {
                out = "0." + big_text(arc);
            } else if (big_less(arc, 80)) {
                big_subtract(arc, 40);
                out = "1." + big_text(arc);
            } else {
                big_subtract(arc, 80);
                out = "2." + big_text(arc);
            }
            first = false;
        } else {
            out += '.' + big_text(arc);
        }
        // Clearing starts the next arc from zero, and `fresh` turns the leading-0x80 check back
        // on.
        arc.clear();
        fresh = true;
        arc_octets = 0;
    }
    return out;
}

std::string ip_address_text(std::string_view o) {
    // The length decides the form: 4 or 16 octets are a bare address, and 8 or 32 are an address
    // followed by its mask, as RFC 5280 name constraints give them.
    switch (o.size()) {
        case 4:
            return ipv4_text(o);
        case 16:
            return ipv6_text(o);
        case 8:
        case 32: {
            const std::size_t half = o.size() / 2;
            const std::string_view address = o.substr(0, half), mask = o.substr(half);
            const std::string text = half == 4 ? ipv4_text(address) : ipv6_text(address);
            const int prefix = prefix_length(mask);
            if (prefix >= 0) return text + '/' + std::to_string(prefix);
            // A mask that is not contiguous ones is printed in full instead of as a prefix.
            return text + '/' + (half == 4 ? ipv4_text(mask) : ipv6_text(mask));
        }
        default:
            return {};
    }
}

std::optional<QDateTime> asn1_time(std::string_view s, bool generalized) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    std::size_t pos = 0;
    if (generalized) {
        if (!digits_at(s, 0, 4, year)) return std::nullopt;
        pos = 4;
    } else {
        if (!digits_at(s, 0, 2, year)) return std::nullopt;
        // In a UTCTime, 50 to 99 means 19xx and 00 to 49 means 20xx, so 49 gives 2049.
        year += year >= 50 ? 1900 : 2000;
        pos = 2;
    }
    if (!digits_at(s, pos, 2, month) || !digits_at(s, pos + 2, 2, day) ||
        !digits_at(s, pos + 4, 2, hour))
        return std::nullopt;
    pos += 6;
    // Minutes are mandatory in a UTCTime, seconds optional in both.
    if (digits_at(s, pos, 2, minute))
        pos += 2;
    else if (!generalized)
        return std::nullopt;
    if (digits_at(s, pos, 2, second)) pos += 2;
    if (generalized && pos < s.size() && (s[pos] == '.' || s[pos] == ',')) {
        // Only GeneralizedTime takes a fraction. Its first three digits become milliseconds and
        // any further digits are skipped, so .5 gives 500 and .1239 gives 123.
        std::size_t end = ++pos;
        while (end < s.size() && s[end] >= '0' && s[end] <= '9') ++end;
        // A decimal mark with no digits after it is rejected.
        if (end == pos) return std::nullopt;
        int scale = 100;
        for (std::size_t k = pos; k < end && scale; ++k, scale /= 10) msec += (s[k] - '0') * scale;
        pos = end;
    }
    int offset = 0;  // seconds east of UTC
    if (pos < s.size() && s[pos] == 'Z') {
        ++pos;
    } else if (pos < s.size() && (s[pos] == '+' || s[pos] == '-')) {
        int oh = 0, om = 0;
        if (!digits_at(s, pos + 1, 2, oh)) return std::nullopt;
        std::size_t end = pos + 3;
        // The offset's minutes are optional, so +01 alone means one hour.
        if (digits_at(s, end, 2, om)) end += 2;
        if (oh > 23 || om > 59) return std::nullopt;
        // For example, +0130 gives 5400 seconds; subtracting it below turns a local 12:00 into
        // 10:30 UTC.
        offset = (oh * 60 + om) * 60 * (s[pos] == '-' ? -1 : 1);
        pos = end;
    } else {
        return std::nullopt;  // local time: the instant is unknown
    }
    // Any trailing characters reject the whole value.
    if (pos != s.size()) return std::nullopt;
    const QDate date(year, month, day);
    // 24:00:00 and leap seconds are not taken.
    const QTime time(hour, minute, second, msec);
    // Out-of-range fields, such as month 13 or 31 February, are rejected here through Qt's
    // validity checks.
    if (!date.isValid() || !time.isValid()) return std::nullopt;
    return QDateTime(date, time, QTimeZone::utc()).addSecs(-offset);
}

QString iso_utc(const QDateTime &instant) {
    // Milliseconds are printed only when they are non-zero.
    const QDateTime utc = instant.toUTC();
    return utc.toString(utc.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ")
                                          : QStringLiteral("yyyy-MM-ddTHH:mm:ssZ"));
}

QString iso_in_zone(const QDateTime &instant, const QTimeZone &zone) {
    const QDateTime there = instant.toTimeZone(zone);
    const int offset = there.offsetFromUtc();
    // The offset is formatted by hand as ±HH:MM from its absolute minutes, so -19800 seconds gives
    // -05:30.
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    const QString sign = offset < 0 ? QStringLiteral("-") : QStringLiteral("+");
    // As in iso_utc, milliseconds are printed only when non-zero.
    return there.toString(there.time().msec() ? QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")
                                              : QStringLiteral("yyyy-MM-ddTHH:mm:ss")) +
           sign +
           QStringLiteral("%1:%2")
               .arg(minutes / 60, 2, 10, QLatin1Char('0'))
               .arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

// The schema type name decides which structure is parsed. RSAPublicKey has the modulus as its
// first INTEGER, while RSAPrivateKey and DSAPrivateKey have a version first, so index 1 reaches
// the modulus or p.
std::string key_size_text(std::string_view type_name, std::string_view encoding) {
    if (type_name == "SubjectPublicKeyInfo") return public_key_text(encoding);
    if (type_name == "RSAPublicKey") return integer_in(encoding, 0, rsa_text);
    if (type_name == "RSAPrivateKey") return integer_in(encoding, 1, rsa_text);
    if (type_name == "DSAPrivateKey") return integer_in(encoding, 1, dsa_text);
    if (type_name == "ECPrivateKey") return ec_private_text(encoding, nullptr);
    if (type_name != "PrivateKeyInfo" && type_name != "OneAsymmetricKey") return {};
    Tlv info;
    if (!read_tlv(encoding, info)) return {};
    // PKCS#8 forms hold the AlgorithmIdentifier as their second child and the inner key as an
    // OCTET STRING third.
    const std::vector<Tlv> parts = children(info.content, 3);
    if (parts.size() < 3 || !is_universal(parts[2], schema::universal::octet_string)) return {};
    std::string oid;
    std::optional<Tlv> parameters;
    if (!algorithm(parts[1], oid, parameters)) return {};
    const std::string_view key = parts[2].content;
    // Inside PKCS#8 an RSA key is an RSAPrivateKey, so its modulus is the second INTEGER.
    if (oid == kRsa || oid == kRsaPss) return integer_in(key, 1, rsa_text);
    // The outer AlgorithmIdentifier's parameters name the curve when present; otherwise the
    // ECPrivateKey's own [0] field does.
    if (oid == kEcPublicKey) return ec_private_text(key, parameters ? &*parameters : nullptr);
    if (oid == kDsa) return dsa_parameters_text(parameters);
    return std::string(curve_key_name(oid));
}

std::optional<Validity> certificate_validity(std::string_view certificate) {
    Tlv cert;
    if (!read_tlv(certificate, cert) || !cert.constructed) return std::nullopt;
    // Only the first child, the TBSCertificate, is read.
    const std::vector<Tlv> top = children(cert.content, 1);
    if (top.empty() || !top[0].constructed) return std::nullopt;
    // Six children reach validity even when the optional version is present.
    std::vector<Tlv> tbs = children(top[0].content, 6);
    // An explicit version first ([0]), then serialNumber, signature, issuer, validity.
    std::size_t at = !tbs.empty() && tbs[0].cls == schema::TagClass::context ? 4 : 3;
    if (tbs.size() <= at || !is_universal(tbs[at], schema::universal::sequence))
        return std::nullopt;
    const std::vector<Tlv> times = children(tbs[at].content, 2);
    if (times.size() != 2) return std::nullopt;
    // Both times must parse, as UTCTime or GeneralizedTime, or the certificate gives no validity
    // at all.
    std::optional<QDateTime> t[2];
    for (std::size_t k = 0; k < 2; ++k) {
        const bool generalized = is_universal(times[k], schema::universal::generalized_time);
        if (!generalized && !is_universal(times[k], schema::universal::utc_time))
            return std::nullopt;
        t[k] = asn1_time(times[k].content, generalized);
        if (!t[k]) return std::nullopt;
    }
    return Validity{*t[0], *t[1]};
}

ValidityStatus validity_status(const Validity &validity, const QDateTime &now) {
    ValidityStatus s;
    // Days are truncated to whole days, so 47 hours gives 1. A `now` exactly at either bound
    // counts as valid.
    auto whole_days = [](qint64 seconds) { return seconds / 86400; };
    if (now < validity.not_before) {
        s.state = ValidityStatus::State::not_yet_valid;
        s.days = whole_days(now.secsTo(validity.not_before));
    } else if (now > validity.not_after) {
        s.state = ValidityStatus::State::expired;
        s.days = whole_days(validity.not_after.secsTo(now));
    } else {
        s.state = ValidityStatus::State::valid;
        s.days = whole_days(now.secsTo(validity.not_after));
    }
    return s;
}

QString fingerprint(std::string_view octets, QCryptographicHash::Algorithm algorithm) {
    const QByteArray hash = QCryptographicHash::hash(
        QByteArrayView(octets.data(), qsizetype(octets.size())), algorithm);
    // The result is upper-case hex pairs joined by colons.
    return QString::fromLatin1(hash.toHex(':').toUpper());
}

ItemMeaning item_meaning(const DumpStore &store, std::string_view bytes, const FieldNames &names,
                         DumpStore::NodeId id) {
    // An id past the store gets an empty binding, and the other overload then returns no meaning
    // for it.
    return item_meaning(store, bytes, id < store.size() ? names.binding(id) : schema::Binding{},
                        id);
}

ItemMeaning item_meaning(const DumpStore &store, std::string_view bytes, const schema::Binding &b,
                         DumpStore::NodeId id) {
    ItemMeaning m;
    if (id >= store.size()) return m;
    const ItemBytes item = item_bytes(store, id, bytes);
    // An item whose bytes are not all present gives no meaning.
    if (!item.complete) return m;
    std::string_view in = item.bytes;
    Tlv t;
    if (!read_tlv(in, t)) return m;
    // OIDs and times are recognised by their own tag, with no binding needed. A primitive OID that
    // does not decode leaves the kind unset.
    if (is_universal(t, schema::universal::object_identifier) && !t.constructed) {
        m.text = QString::fromLatin1(dotted_oid(t.content));
        if (!m.text.isEmpty()) m.kind = ItemMeaning::Kind::oid;
        return m;
    }
    if ((is_universal(t, schema::universal::utc_time) ||
         is_universal(t, schema::universal::generalized_time)) &&
        !t.constructed) {
        const auto time = asn1_time(t.content, t.number == schema::universal::generalized_time);
        if (time) {
            m.kind = ItemMeaning::Kind::time;
            m.time = *time;
            m.text = iso_utc(*time);
        }
        return m;
    }
    // The rest depends on the schema: with no valid binding, or on a wrapper, nothing more is
    // said.
    if (!b.valid() || b.wrapper) return m;
    // An iPAddress is matched as a field or as a CHOICE alternative, and only its octet count
    // picks the form.
    if ((b.alternative == "iPAddress" || b.field == "iPAddress") && !t.constructed) {
        m.text = QString::fromLatin1(ip_address_text(t.content));
        if (!m.text.isEmpty()) m.kind = ItemMeaning::Kind::address;
        return m;
    }
    // Key structures are parsed from the item's whole encoding, tag included.
    const std::string key = key_size_text(b.type_name, item.bytes);
    if (!key.empty()) {
        m.kind = ItemMeaning::Kind::key;
        m.text = QString::fromLatin1(key);
    }
    return m;
}

std::optional<Validity> validity_of(const DumpStore &store, std::string_view bytes,
                                    const FieldNames &names, DumpStore::NodeId id) {
    if (id >= store.size()) return std::nullopt;
    DumpStore::NodeId cert = id;
    // Climbs toward the Certificate from the Certificate itself, from its TBSCertificate, or from
    // the validity field one level further down. Any other binding on the way ends the search.
    for (int up = 0; up < 3 && cert != DumpStore::kNoNode; ++up) {
        const schema::Binding b = names.binding(cert);
        if (!b.valid()) return std::nullopt;
        if (b.type_name == "Certificate") {
            const ItemBytes item = item_bytes(store, cert, bytes);
            // An incomplete certificate gives no validity.
            return item.complete ? certificate_validity(item.bytes) : std::nullopt;
        }
        const bool inside =
            (up == 0 && (b.type_name == "TBSCertificate" || b.field == "validity")) ||
            (up == 1 && b.type_name == "TBSCertificate");
        if (!inside) return std::nullopt;
        cert = store.parent(cert);
    }
    return std::nullopt;
}

}  // namespace varnel
