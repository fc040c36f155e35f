// Small helpers shared by the document tests.
#pragma once

#include <QByteArray>
#include <fstream>
#include <sstream>
#include <string>

#include "model/dump_store.h"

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

// The item at a path of child indices from the first top-level item ("" is
// that item, "0.1" its first child's second child); kNoNode when the path
// leads nowhere.
inline DumpStore::NodeId item_at(const DumpStore &store, const std::string &path) {
    DumpStore::NodeId id = store.top_level_count() > 0 ? store.top_level(0) : DumpStore::kNoNode;
    std::size_t pos = 0;
    while (pos < path.size() && id != DumpStore::kNoNode) {
        const std::size_t dot = path.find('.', pos);
        const std::size_t k = std::stoul(path.substr(pos, dot - pos));
        id = k < store.child_count(id) ? store.child(id, k) : DumpStore::kNoNode;
        pos = dot == std::string::npos ? path.size() : dot + 1;
    }
    return id;
}

}  // namespace varnel::test
