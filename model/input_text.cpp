#include "model/input_text.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace varnel::input {

namespace {

// UTF-16 code units from two octets in the file's byte order.
std::string narrow_utf16(std::string_view units, bool big_endian) {
    std::string out;
    out.resize(units.size() / 2);
    for (std::size_t i = 0; i < out.size(); ++i) {
        const auto hi = static_cast<unsigned char>(units[2 * i + (big_endian ? 0 : 1)]);
        const auto lo = static_cast<unsigned char>(units[2 * i + (big_endian ? 1 : 0)]);
        out[i] = hi == 0 && lo < 0x80 ? static_cast<char>(lo) : '\x80';
    }
    return out;
}

// Values of base64 digits; the other entries tell what the octet is.
enum : signed char { kSkip = -1, kPad = -2, kBad = -3 };

constexpr std::array<signed char, 256> make_base64_table(bool url_safe) {
    std::array<signed char, 256> t{};
    for (auto &c : t) c = kBad;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = static_cast<signed char>(i);
        t['a' + i] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(52 + i);
    t[url_safe ? '-' : '+'] = 62;
    t[url_safe ? '_' : '/'] = 63;
    t['='] = kPad;
    for (char c : {' ', '\t', '\n', '\r', '\v', '\f'}) t[static_cast<unsigned char>(c)] = kSkip;
    return t;
}

constexpr std::array<signed char, 256> kStandard = make_base64_table(false);
constexpr std::array<signed char, 256> kUrlSafe = make_base64_table(true);

// Hex text octets: digit values 0..15, else what the octet is.
enum : signed char { kHexSeparator = -1, kHexOther = -2 };

constexpr std::array<signed char, 256> make_hex_table() {
    std::array<signed char, 256> t{};
    for (auto &c : t) c = kHexOther;
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(i);
    for (int i = 0; i < 6; ++i) {
        t['a' + i] = static_cast<signed char>(10 + i);
        t['A' + i] = static_cast<signed char>(10 + i);
    }
    for (char c : {' ', '\t', '\n', '\r', ':'}) t[static_cast<unsigned char>(c)] = kHexSeparator;
    return t;
}

constexpr std::array<signed char, 256> kHex = make_hex_table();

// Octets that are no text: controls other than tab to carriage return,
// Ctrl-Z and escape; DEL.
constexpr std::array<bool, 256> make_binary_table() {
    std::array<bool, 256> t{};
    for (int c = 0; c < 0x20; ++c) t[c] = !((c >= '\t' && c <= '\r') || c == 0x1A || c == 0x1B);
    t[0x7F] = true;
    return t;
}

constexpr std::array<bool, 256> kBinary = make_binary_table();

void append_utf8(std::string &out, std::uint32_t cp) {
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | cp >> 6);
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | cp >> 12);
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | cp >> 18);
        out += static_cast<char>(0x80 | (cp >> 12 & 0x3F));
        out += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Next code point of UTF-8 text at `i` (advanced past it); invalid or
// overlong sequences and surrogates give U+FFFD for their first octet.
std::uint32_t next_utf8(std::string_view s, std::size_t &i) {
    const auto b0 = static_cast<unsigned char>(s[i++]);
    if (b0 < 0x80) return b0;
    int more = b0 >= 0xF0 && b0 <= 0xF4 ? 3 : b0 >= 0xE0 ? 2 : b0 >= 0xC2 && b0 < 0xE0 ? 1 : -1;
    if (more < 0 || b0 > 0xF4) return kReplacement;
    std::uint32_t cp = b0 & (0x3F >> more);
    std::size_t j = i;
    for (int k = 0; k < more; ++k, ++j) {
        if (j >= s.size() || (static_cast<unsigned char>(s[j]) & 0xC0) != 0x80) return kReplacement;
        cp = cp << 6 | (static_cast<unsigned char>(s[j]) & 0x3F);
    }
    const std::uint32_t least[] = {0, 0x80, 0x800, 0x10000};
    if (cp < least[more] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)) return kReplacement;
    i = j;
    return cp;
}

// Next code point of UTF-16 units [i, end) of `units` (octet pairs).
std::uint32_t next_utf16(std::string_view units, bool big_endian, std::size_t &i, std::size_t end) {
    auto unit = [&](std::size_t k) {
        const auto a = static_cast<unsigned char>(units[2 * k]);
        const auto b = static_cast<unsigned char>(units[2 * k + 1]);
        return big_endian ? static_cast<std::uint32_t>(a << 8 | b)
                          : static_cast<std::uint32_t>(b << 8 | a);
    };
    const std::uint32_t u = unit(i++);
    if (u < 0xD800 || u >= 0xE000) return u;
    if (u < 0xDC00 && i < end) {
        const std::uint32_t low = unit(i);
        if (low >= 0xDC00 && low < 0xE000) {
            ++i;
            return 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
        }
    }
    return kReplacement;
}

}  // namespace

SourceText source_text(std::string_view file) {
    SourceText src;
    src.text = file;
    auto starts = [&](std::string_view bom) { return file.substr(0, bom.size()) == bom; };
    if (starts("\xEF\xBB\xBF")) {
        src.encoding = TextEncoding::utf8_bom;
        src.base = 3;
        src.text = file.substr(3);
    } else if (starts("\xFF\xFE") || starts("\xFE\xFF")) {
        const bool big_endian = file[0] == '\xFE';
        src.encoding = big_endian ? TextEncoding::utf16be : TextEncoding::utf16le;
        src.base = 2;
        src.scale = 2;
        src.narrowed = narrow_utf16(file.substr(2), big_endian);
        src.text = src.narrowed;
    }
    return src;
}

bool is_text(std::string_view s) {
    const auto *p = reinterpret_cast<const unsigned char *>(s.data());
    const std::size_t n = s.size();
    std::size_t i = 0;
    // Eight octets at a time: no octet below 0x20 (where the controls are)
    // and no DEL lets the whole word pass.
    constexpr std::uint64_t ones = 0x0101010101010101u, highs = 0x8080808080808080u;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t v;
        std::memcpy(&v, p + i, 8);
        const std::uint64_t below_space = (v - 0x20 * ones) & ~v & highs;
        const std::uint64_t del = v ^ (0x7F * ones);
        const std::uint64_t has_del = (del - ones) & ~del & highs;
        if ((below_space | has_del) == 0) continue;
        for (std::size_t k = i; k < i + 8; ++k)
            if (kBinary[p[k]]) return false;
    }
    for (; i < n; ++i)
        if (kBinary[p[i]]) return false;
    return true;
}

namespace {

// Header of the first item: identifier octets (X.690 8.1.2), length octets
// (8.1.3). Returns false when they are not well formed.
bool read_asn1_header(std::string_view b, std::size_t &header_size, bool &indefinite,
                      std::uint64_t &length) {
    std::size_t i = 0;
    if (b.empty() || b[0] == '\0') return false;  // end-of-contents cannot begin an item
    const auto id = static_cast<unsigned char>(b[i++]);
    const bool constructed = (id & 0x20) != 0;
    if ((id & 0x1F) == 0x1F) {
        // 8.1.2.4.2: subsequent octets, bit 8 set on all but the last; the
        // first one's bits 7 to 1 are not all zero.
        if (i >= b.size() || static_cast<unsigned char>(b[i]) == 0x80) return false;
        int octets = 0;
        while (i < b.size() && (static_cast<unsigned char>(b[i]) & 0x80)) {
            ++i;
            if (++octets >= 4) return false;
        }
        if (i >= b.size()) return false;
        ++i;
    }
    if (i >= b.size()) return false;
    const auto first = static_cast<unsigned char>(b[i++]);
    indefinite = false;
    length = 0;
    if (first < 0x80) {
        length = first;
    } else if (first == 0x80) {
        if (!constructed) return false;  // 8.1.3.2 a: indefinite form for constructed only
        indefinite = true;
    } else {
        const std::size_t n = first & 0x7F;
        if (first == 0xFF || n > 8 || b.size() - i < n) return false;  // 8.1.3.5 c: 0xFF reserved
        for (std::size_t k = 0; k < n; ++k)
            length = length << 8 | static_cast<unsigned char>(b[i++]);
    }
    header_size = i;
    return true;
}

}  // namespace

bool begins_whole_asn1_item(std::string_view bytes, std::size_t total) {
    std::size_t header = 0;
    bool indefinite = false;
    std::uint64_t length = 0;
    if (!read_asn1_header(bytes, header, indefinite, length)) return false;
    return indefinite || (header <= total && length <= total - header);
}

bool is_asn1_items(std::string_view bytes) {
    while (!bytes.empty()) {
        std::size_t header = 0;
        bool indefinite = false;
        std::uint64_t length = 0;
        if (!read_asn1_header(bytes, header, indefinite, length) || indefinite ||
            length > bytes.size() - header)
            return false;
        bytes.remove_prefix(header + static_cast<std::size_t>(length));
    }
    return true;
}

void Base64Decoder::feed(std::string_view piece, std::size_t pos) {
    const auto &table = url_safe_ ? kUrlSafe : kStandard;
    // Room for every octet the piece can give; cut back at the end.
    std::size_t size = out_.size();
    out_.resize(size + piece.size() / 4 * 3 + 3);
    char *out = out_.data();
    const auto *p = reinterpret_cast<const unsigned char *>(piece.data());
    const std::size_t n = piece.size();
    std::size_t k = 0;
    while (k < n) {
        // Whole groups of four digits: the usual case, three octets at once.
        if (acc_ == 1 && !closed_ && n - k >= 4) {
            const signed char a = table[p[k]], b = table[p[k + 1]], c = table[p[k + 2]],
                              d = table[p[k + 3]];
            if ((a | b | c | d) >= 0) {
                const std::uint32_t v =
                    static_cast<std::uint32_t>(a) << 18 | static_cast<std::uint32_t>(b) << 12 |
                    static_cast<std::uint32_t>(c) << 6 | static_cast<std::uint32_t>(d);
                out[size++] = static_cast<char>(v >> 16 & 0xFF);
                out[size++] = static_cast<char>(v >> 8 & 0xFF);
                out[size++] = static_cast<char>(v & 0xFF);
                digits += 4;
                last_digit = pos + k + 3;
                k += 4;
                continue;
            }
        }
        const signed char v = table[p[k]];
        if (v == kSkip) {
        } else if (v == kPad) {
            closed_ = true;
        } else if (v == kBad) {
            if (bad++ == 0) first_bad = pos + k;
        } else if (closed_) {
            if (after_padding++ == 0) first_after = pos + k;
        } else {
            ++digits;
            last_digit = pos + k;
            acc_ = acc_ << 6 | static_cast<std::uint32_t>(v);
            if (acc_ >= (1u << 24)) {
                out[size++] = static_cast<char>(acc_ >> 16 & 0xFF);
                out[size++] = static_cast<char>(acc_ >> 8 & 0xFF);
                out[size++] = static_cast<char>(acc_ & 0xFF);
                acc_ = 1;
            }
        }
        ++k;
    }
    out_.resize(size);
}

void Base64Decoder::finish() {
    if (acc_ >= (1u << 18)) {  // three digits: two octets
        out_.push_back(static_cast<char>(acc_ >> 10 & 0xFF));
        out_.push_back(static_cast<char>(acc_ >> 2 & 0xFF));
    } else if (acc_ >= (1u << 12)) {  // two digits: one octet
        out_.push_back(static_cast<char>(acc_ >> 4 & 0xFF));
    }
    acc_ = 1;
}

bool is_bare_base64(std::string_view text, bool &url_safe, std::size_t &digits) {
    bool standard_seen = false, url_seen = false, padded = false;
    std::size_t count = 0;
    for (char c : text) {
        const signed char v = kStandard[static_cast<unsigned char>(c)];
        if (v >= 0 && !padded) {
            ++count;
            if (v >= 62) standard_seen = true;  // "+" and "/"
            continue;
        }
        if (v == kSkip) continue;
        if (v == kPad) {
            padded = true;
            continue;
        }
        if (padded || (c != '-' && c != '_')) return false;  // "=" only at the end
        url_seen = true;
        ++count;
    }
    url_safe = url_seen;
    digits = count;
    return count > 0 && !(url_seen && standard_seen);
}

bool decode_hex_text(std::string_view text, std::string &out, std::size_t &digits,
                     std::size_t &last_digit) {
    // The buffer grows as octets come: text that is no hex fails at once,
    // before a buffer for all of it is made.
    out.clear();
    std::size_t size = 0, count = 0;
    int high = -1;  // first digit of a pair not yet written
    bool group_start = true;
    const auto *p = reinterpret_cast<const unsigned char *>(text.data());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const signed char v = kHex[p[i]];
        if (v >= 0) {
            if (group_start && p[i] == '0' && i + 1 < n && (p[i + 1] | 0x20) == 'x') {
                ++i;  // "0x" prefix
                group_start = false;
                continue;
            }
            group_start = false;
            ++count;
            last_digit = i;
            if (high < 0) {
                high = v;
            } else {
                if (size == out.size()) out.resize(std::min(n / 2 + 1, 2 * size + 4096));
                out[size++] = static_cast<char>(high << 4 | v);
                high = -1;
            }
            continue;
        }
        if (v == kHexOther) {
            out.clear();
            return false;
        }
        group_start = true;
    }
    out.resize(size);
    digits = count;
    return count > 0;
}

void trim_range(std::string_view text, std::size_t &begin, std::size_t &end) {
    begin = 0;
    end = text.size();
    while (begin < end && is_space(text[begin])) ++begin;
    while (end > begin && is_space(text[end - 1])) --end;
    if (begin == end) begin = end = 0;
}

std::string first_text_line(const SourceText &src, std::string_view file, std::size_t max_chars) {
    const std::string_view t = src.text;
    std::size_t i = 0;
    while (i < t.size() && is_space(t[i])) ++i;
    // Enough of the line for max_chars characters of up to four octets.
    const std::size_t limit = std::min(t.size(), i + 4 * max_chars + 4);
    std::size_t end = i;
    while (end < limit && !is_line_end(t[end])) ++end;
    while (end > i && is_space(t[end - 1])) --end;

    const bool utf16 = src.scale == 2;
    const bool big_endian = src.encoding == TextEncoding::utf16be;
    const std::string_view units = utf16 ? file.substr(src.base) : std::string_view();
    const std::string_view line = t.substr(0, end);
    std::string out;
    std::size_t chars = 0;
    while (i < end) {
        if (chars == max_chars) {
            out += "\u2026";
            break;
        }
        std::uint32_t cp = utf16 ? next_utf16(units, big_endian, i, end) : next_utf8(line, i);
        if (cp < 0x20 || (cp >= 0x7F && cp < 0xA0)) cp = ' ';  // C0, DEL, C1
        append_utf8(out, cp);
        ++chars;
    }
    return out;
}

}  // namespace varnel::input
