// Fuzz target: preparation of a user's file for the engine (PEM armour,
// base64 classification and decoding).
//
// Besides running the code under the sanitizers, the target holds it to a
// plain model of the same rules and to a re-encoding round trip.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "model/input_prep.h"
#include "fuzz/property_check.h"

namespace {

signed char model_class(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return static_cast<signed char>(c - 'A');
    if (c >= 'a' && c <= 'z') return static_cast<signed char>(c - 'a' + 26);
    if (c >= '0' && c <= '9') return static_cast<signed char>(c - '0' + 52);
    if (c == '+') return 62;
    if (c == '/') return 63;
    if (c == '=') return varnel::kBase64End;
    if (c == '\t' || c == '\n' || c == '\r') return varnel::kBase64Skip;
    return varnel::kBase64Invalid;
}

// Start of the first PEM block's body: past the opening run of "-" and the
// octet after it, past the label up to the next "-", past that run and the
// octet after it, and past line ends.
std::size_t model_body_start(std::string_view f) {
    std::size_t i = 0;
    while (i < f.size() && f[i] == '-') ++i;
    if (i < f.size()) ++i;
    while (i < f.size() && f[i] != '-') ++i;
    while (i < f.size() && f[i] == '-') ++i;
    if (i < f.size()) ++i;
    while (i < f.size() && (f[i] == '\r' || f[i] == '\n')) ++i;
    return i;
}

std::string model_decode(std::string_view body) {
    std::string out;
    std::uint32_t acc = 1;
    for (unsigned char c : body) {
        const signed char v = model_class(c);
        if (v == varnel::kBase64Skip) continue;
        if (v < 0) break;  // "=" ends the data (other octets never reach here)
        acc = acc * 64 + static_cast<std::uint32_t>(v);
        if (acc >= (1u << 24)) {
            out.push_back(static_cast<char>(acc >> 16));
            out.push_back(static_cast<char>(acc >> 8));
            out.push_back(static_cast<char>(acc));
            acc = 1;
        }
    }
    if (acc >= (1u << 18)) {
        out.push_back(static_cast<char>(acc >> 10));
        out.push_back(static_cast<char>(acc >> 2));
    } else if (acc >= (1u << 12)) {
        out.push_back(static_cast<char>(acc >> 4));
    }
    return out;
}

std::string encode(std::string_view bytes) {
    static const char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16 |
                                static_cast<unsigned char>(bytes[i + 1]) << 8 |
                                static_cast<unsigned char>(bytes[i + 2]);
        for (int shift = 18; shift >= 0; shift -= 6) out.push_back(alphabet[(v >> shift) & 63]);
    }
    const std::size_t rest = bytes.size() - i;
    if (rest > 0) {
        std::uint32_t v = static_cast<unsigned char>(bytes[i]) << 16;
        if (rest == 2) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        out.push_back(alphabet[(v >> 18) & 63]);
        out.push_back(alphabet[(v >> 12) & 63]);
        if (rest == 2) out.push_back(alphabet[(v >> 6) & 63]);
        out.append(rest == 1 ? "==" : "=");
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    const std::string file(reinterpret_cast<const char *>(data), size);
    const std::string_view view(file);

    for (unsigned char c : file) check(varnel::base64_class(c) == model_class(c));

    // The body lies inside the file; an armoured file's body starts where the
    // armour ends and stops at the next "-" when there is one.
    const std::string_view body = varnel::pem_body(view);
    check(body.data() >= view.data() && body.data() + body.size() <= view.data() + view.size());
    if (!file.empty() && file[0] == '-') {
        const std::size_t start = model_body_start(view);
        const std::size_t dash = view.find('-', start);
        if (dash != std::string_view::npos) {
            check(static_cast<std::size_t>(body.data() - view.data()) == start);
            check(body.size() == dash - start);
        }
    } else {
        check(body.data() == view.data() && body.size() == view.size());
    }

    bool all_base64 = true;
    for (unsigned char c : body)
        all_base64 = all_base64 && model_class(c) != varnel::kBase64Invalid;
    check(varnel::is_base64_body(body) == all_base64);

    const std::string decoded = varnel::decode_base64_body(body);
    check(decoded.size() <= body.size());
    if (all_base64) check(decoded == model_decode(body));

    // Decoding the canonical encoding of any octets gives them back.
    check(varnel::decode_base64_body(encode(decoded)) == decoded);

    const varnel::PreparedInput prepared = varnel::prepare_input(file);
    if (file.empty()) {
        check(prepared.text && prepared.bytes.empty());
    } else if (all_base64) {
        check(prepared.text && prepared.bytes == decoded);
    } else {
        check(!prepared.text && prepared.bytes == file);
    }
    return 0;
}
