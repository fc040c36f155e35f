// A plain sentence on what each of the engine's diagnostics means and what
// usually causes it, shown beside the message in the details pane and as
// the problems list's tooltip. No windows.
#pragma once

#include <QString>
#include <string_view>

namespace varnel {

// True when `message` (a diagnostic's text, its full stop optional) is what
// the printf `format` writes for some arguments: %s stands for any text, %d
// for a decimal number, %X for hex digits.
bool message_matches(std::string_view format, std::string_view message);

// The explanation of the engine diagnostic `format` (one of the formats in
// engine/diagnostics.h, compared by address), in the window language; empty
// for any other text.
QString explanation_of_format(const char *format);

// The explanation of a diagnostic's message as the dump holds it; empty
// when the message is none of the engine's.
QString problem_explanation(std::string_view message);

}  // namespace varnel
