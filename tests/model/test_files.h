// Small helpers shared by the document tests.
#pragma once

#include <fstream>
#include <sstream>
#include <string>

namespace varnel::test {

inline std::string read_file(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

inline std::string sample(const std::string &name) {
    return read_file(std::string(VARNEL_SOURCE_DIR) + "/samples/" + name);
}

// Line ends of the text replaced by `eol`.
inline std::string with_line_ends(const std::string &text, const std::string &eol) {
    std::string out;
    for (char c : text) {
        if (c == '\r') continue;
        if (c == '\n')
            out += eol;
        else
            out += c;
    }
    return out;
}

// A plain base64 encoder, independent of the decoder under test.
inline std::string encode_base64(const std::string &bytes) {
    static const char digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        if (i + 1 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size()) v |= static_cast<unsigned char>(bytes[i + 2]);
        out += digits[v >> 18 & 63];
        out += digits[v >> 12 & 63];
        out += i + 1 < bytes.size() ? digits[v >> 6 & 63] : '=';
        out += i + 2 < bytes.size() ? digits[v & 63] : '=';
    }
    return out;
}

}  // namespace varnel::test
