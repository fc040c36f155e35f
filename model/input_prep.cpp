#include "model/input_prep.h"

#include <array>
#include <cstdint>

namespace varnel {

namespace {

// Standard base64 alphabet (RFC 4648 section 4, not the URL-safe one).
constexpr std::array<signed char, 256> make_class_table() {
    std::array<signed char, 256> t{};
    for (auto &c : t) c = kBase64Invalid;
    for (int i = 0; i < 26; ++i) {
        t['A' + i] = static_cast<signed char>(i);
        t['a' + i] = static_cast<signed char>(26 + i);
    }
    for (int i = 0; i < 10; ++i) t['0' + i] = static_cast<signed char>(52 + i);
    t['+'] = 62;
    t['/'] = 63;
    t['='] = kBase64End;
    t['\t'] = kBase64Skip;
    t['\n'] = kBase64Skip;
    t['\r'] = kBase64Skip;
    return t;
}

constexpr std::array<signed char, 256> kClass = make_class_table();

}  // namespace

signed char base64_class(unsigned char octet) {
    return kClass[octet];
}

std::string_view pem_body(std::string_view file) {
    const std::size_t n = file.size();
    if (n == 0 || file[0] != '-') return file;
    std::size_t i = 0;
    auto skip_dashes = [&] {
        while (i < n && file[i] == '-') ++i;
    };
    auto skip_one = [&] {
        if (i < n) ++i;
    };
    // The run of "-" that opens the BEGIN line, and the octet after it.
    skip_dashes();
    skip_one();
    // Up to and including the "-" that closes the BEGIN line's text...
    while (i < n && file[i] != '-') ++i;
    skip_one();
    // ...the rest of that run, and the octet after it (usually CR or LF).
    skip_dashes();
    skip_one();
    while (i < n && (file[i] == '\r' || file[i] == '\n')) ++i;
    const std::size_t begin = i;
    std::size_t end = file.find('-', begin);
    if (end == std::string_view::npos) {
        // No END line: the last octet of the file is left out.
        end = n - 1;
        if (end < begin) end = begin;
    }
    return file.substr(begin, end - begin);
}

bool is_base64_body(std::string_view body) {
    for (unsigned char c : body)
        if (kClass[c] == kBase64Invalid) return false;
    return true;
}

std::string decode_base64_body(std::string_view body) {
    std::string out;
    out.reserve(body.size() / 4 * 3 + 3);
    std::uint32_t acc = 1;  // marker bit above the gathered 6-bit values
    for (unsigned char c : body) {
        const signed char v = kClass[c];
        if (v == kBase64Skip) continue;
        if (v < 0) break;  // "=" ends the data (invalid octets never get here)
        acc = acc << 6 | static_cast<std::uint32_t>(v);
        if (acc >= (1u << 24)) {
            out.push_back(static_cast<char>(acc >> 16 & 0xFF));
            out.push_back(static_cast<char>(acc >> 8 & 0xFF));
            out.push_back(static_cast<char>(acc & 0xFF));
            acc = 1;
        }
    }
    if (acc >= (1u << 18)) {  // three values: two octets
        out.push_back(static_cast<char>(acc >> 10 & 0xFF));
        out.push_back(static_cast<char>(acc >> 2 & 0xFF));
    } else if (acc >= (1u << 12)) {  // two values: one octet
        out.push_back(static_cast<char>(acc >> 4 & 0xFF));
    }
    return out;
}

PreparedInput prepare_input(std::string file_bytes) {
    PreparedInput p;
    const std::string_view body = pem_body(file_bytes);
    if (!is_base64_body(body)) {
        p.bytes = std::move(file_bytes);
        return p;
    }
    p.text = true;
    p.bytes = decode_base64_body(body);
    return p;
}

}  // namespace varnel
