// Byte texts shared by the hex widget and the item tools: the character
// shown for a byte, the hex and character forms put on the clipboard (and
// the limit on their size), offset and byte-sequence input, and the
// byte-sequence search. Header-only, no Qt.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace hex {

// Printable ASCII as itself, everything else as '.'.
inline char displayChar(std::byte b) {
    auto c = static_cast<unsigned char>(b);
    return c >= 0x20 && c < 0x7F ? static_cast<char>(c) : '.';
}

inline constexpr char kHexDigits[] = "0123456789ABCDEF";

// Byte texts larger than this many bytes are not put on the clipboard (the
// text runs to several times the bytes); saving to a file has no limit.
inline constexpr std::uint64_t kMaxClipboardBytes = std::uint64_t{16} << 20;

// "30 82 01 0A": upper-case pairs separated by one blank; with perLine,
// that many pairs to a line, lines joined by line feeds (none after the
// last).
inline std::string formatHex(std::span<const std::byte> bytes, std::size_t perLine = 0) {
    std::string out;
    out.reserve(bytes.size() * 3);
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (i != 0) out += perLine != 0 && i % perLine == 0 ? '\n' : ' ';
        auto v = static_cast<unsigned char>(bytes[i]);
        out += kHexDigits[v >> 4];
        out += kHexDigits[v & 0xF];
    }
    return out;
}

// The character column's text of the bytes.
inline std::string formatText(std::span<const std::byte> bytes) {
    std::string out;
    out.reserve(bytes.size());
    for (std::byte b : bytes) out += displayChar(b);
    return out;
}

inline int hexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline std::string_view trimBlanks(std::string_view s) {
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!s.empty() && blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && blank(s.back())) s.remove_suffix(1);
    return s;
}

// An offset typed by the user: decimal digits, or hex digits after "0x".
// Nothing else is accepted (no sign, no inner blanks, no overflow).
inline std::optional<std::uint64_t> parseOffset(std::string_view text) {
    text = trimBlanks(text);
    unsigned base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int d = hexDigitValue(c);
        if (d < 0 || unsigned(d) >= base) return std::nullopt;
        if (value > (UINT64_MAX - unsigned(d)) / base) return std::nullopt;
        value = value * base + unsigned(d);
    }
    return value;
}

// A byte sequence typed as hex: pairs of digits, blanks allowed between
// pairs ("3082", "30 82", "30 8 2" is refused). Empty or odd input fails.
inline std::optional<std::vector<std::byte>> parseHexSequence(std::string_view text) {
    std::vector<std::byte> out;
    std::size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < text.size()) {
        if (blank(text[i])) {
            ++i;
            continue;
        }
        if (i + 1 >= text.size()) return std::nullopt;
        int hi = hexDigitValue(text[i]);
        int lo = hexDigitValue(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<std::byte>(hi << 4 | lo));
        i += 2;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// The first offset at or after from where needle occurs in data.
inline std::optional<std::uint64_t> findSequence(std::span<const std::byte> data,
                                                 std::span<const std::byte> needle,
                                                 std::uint64_t from) {
    if (needle.empty() || from >= data.size() || needle.size() > data.size() - from)
        return std::nullopt;
    auto first = data.begin() + static_cast<std::ptrdiff_t>(from);
    auto it = std::search(first, data.end(),
                          std::boyer_moore_horspool_searcher(needle.begin(), needle.end()));
    if (it == data.end()) return std::nullopt;
    return static_cast<std::uint64_t>(it - data.begin());
}

}  // namespace hex
