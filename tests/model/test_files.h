// Small helpers shared by the document tests.
#pragma once

#include <QByteArray>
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
    return QByteArray::fromStdString(bytes).toBase64().toStdString();
}

}  // namespace varnel::test
