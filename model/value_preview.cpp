#include "model/value_preview.h"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "model/blanks.h"
#include "model/dump_text.h"
#include "model/problems.h"

namespace varnel {

namespace {

// A line that holds part of a value: not blank and not a diagnostic.
bool is_value_line(std::string_view line) {
    return !trimmed(line).empty() && !diagnostic_severity(line);
}

// The line after the first value line carries more of the same value.
bool goes_on(std::string_view next) {
    return is_value_line(next) && trimmed(next).front() != '(';
}

}  // namespace

QString value_preview(const DumpStore &store, DumpStore::NodeId id, int max_chars) {
    max_chars = std::max(max_chars, 1);
    const std::size_t n = store.line_count(id);
    std::size_t k = 0;
    while (k < n && !is_value_line(store.line(id, k))) ++k;
    if (k == n) return QString();

    // A line is at most one piece of the dump, so converting all of it is cheap.
    QString text = dump_text_to_qstring(trimmed(store.line(id, k)));
    for (QChar &c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) c = QChar(u' ');
    const bool more = k + 1 < n && goes_on(store.line(id, k + 1));

    const qsizetype room = max_chars;
    if (text.size() <= room && !(more && text.size() == room)) {
        if (more) text += QChar(0x2026);
        return text;
    }
    qsizetype cut = room - 1;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate()) --cut;
    text.truncate(cut);
    while (!text.isEmpty() && text.back() == QChar(u' ')) text.chop(1);
    text += QChar(0x2026);
    return text;
}

QString offset_text(const ItemRecord &record, bool hex) {
    const auto offset = static_cast<std::uint32_t>(record.offset);
    if (hex) return QStringLiteral("0x") + QString::number(offset, 16).toUpper();
    return QString::number(offset);
}

}  // namespace varnel
