// Dump bytes to display text.
#pragma once

#include <QString>
#include <string_view>

namespace varnel {

// Decodes UTF-8; every byte that is not part of a valid UTF-8 sequence shows
// as its Latin-1 character.
QString dump_text_to_qstring(std::string_view bytes);

}  // namespace varnel
