// PEM armour (RFC 7468, with RFC 1421 headers) found anywhere in a text.
// Internal to the input recogniser (input_prep.h is the API).
#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

#include "model/input_prep.h"
#include "model/input_text.h"

namespace varnel::input {

// A "-----BEGIN label-----" or "-----END label-----" marker; positions are
// characters of the text.
struct PemMarker {
    bool begin = false;
    std::size_t start = 0;  // first of its dashes
    std::size_t after = 0;  // past its closing dashes
    std::string_view label;
};

// The first marker at or after `from` (BEGIN markers only when
// `begin_only`); false when there is none.
bool find_pem_marker(std::string_view text, std::size_t from, bool begin_only, PemMarker &marker);

// Every block from the BEGIN marker `first` on, in text order, with index and
// count set and positions turned into file offsets.
std::vector<InputBlock> read_pem_blocks(const SourceText &src, const PemMarker &first);

}  // namespace varnel::input
