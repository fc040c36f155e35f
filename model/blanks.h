// Blank handling shared by the dump text readers. No windows.
#pragma once

#include <string_view>

namespace varnel {

// A blank: space, tab or a line end.
inline bool is_blank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// s without the blanks at either end.
inline std::string_view trimmed(std::string_view s) {
    while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
    return s;
}

}  // namespace varnel
