/*
 * Builds the CRLF-separated text of the item detail pane. The basic detail_text writes the type,
 * offset, header length, content length, an optional input-form line and the item's continuation
 * lines, with an explanation under each engine diagnostic that has one. with_field_lines then
 * splices the field and named-value lines in after the first line, and the meaning lines in before
 * the data heading, or at the end when there is none. meaning_lines gives the item's meaning, a
 * certificate validity line and fingerprints of the item's bytes.
 */
#include "model/detail_text.h"

#include <QCoreApplication>

#include "model/document.h"
#include "model/dump_text.h"
#include "model/hex_text.h"
#include "model/item_export.h"
#include "model/meanings.h"
#include "model/problem_explanations.h"
#include "model/problems.h"

namespace varnel {

namespace {

// The labels are padded to one width in columns (a Chinese character takes
// two), and so are their translations.
QString caption(const char *source) {
    // The QT_TRANSLATE_NOOP markers at the call sites only mark the source text for extraction;
    // the lookup happens here, so both must use the "DetailText" context.
    return QCoreApplication::translate("DetailText", source);
}

// Below a diagnostic line: what the message means, when it is one of the
// engine's, indented under it.
QString explanation_line(std::string_view line) {
    // An empty explanation means the message has none, and nothing is added under the line.
    const QString explanation = problem_explanation(diagnostic_message(line));
    if (explanation.isEmpty()) return {};
    // A line without its own line end would run into the explanation, so a CRLF is put first: "x"
    // becomes "x\r\n   说明：…\r\n".
    const bool ended = line.ends_with('\n') || line.ends_with('\r');
    return (ended ? QString() : QStringLiteral(u"\r\n")) +
           caption(QT_TRANSLATE_NOOP("DetailText", "   说明：")) + explanation +
           QStringLiteral(u"\r\n");
}

}  // namespace

// The order of the lines is relied on: with_field_lines inserts after the first CRLF, which ends
// the type line, and finds the data heading by its exact translated text.
QString detail_text(std::string_view label, const ItemRecord &record,
                    const std::vector<std::string_view> &lines, std::string_view form) {
    QString text;
    text += caption(QT_TRANSLATE_NOOP("DetailText", "类型      :  ")) +
            dump_text_to_qstring(label) + QStringLiteral(u"\r\n");
    text += caption(QT_TRANSLATE_NOOP("DetailText", "起始位置  :  ")) +
            QString::number(record.offset) + QStringLiteral(u"\r\n");
    text += caption(QT_TRANSLATE_NOOP("DetailText", "头长度    :  ")) +
            QString::number(record.header_length) + QStringLiteral(u"\r\n");
    // The unit and the line end are part of the translated caption, so a translation may move the
    // unit.
    text += caption(QT_TRANSLATE_NOOP("DetailText", "数据长度  :  ")) +
            QString::number(record.content_length) +
            caption(QT_TRANSLATE_NOOP("DetailText", " 字节\r\n"));
    if (!form.empty())
        text += caption(QT_TRANSLATE_NOOP("DetailText", "输入格式  :  ")) +
                dump_text_to_qstring(form) + QStringLiteral(u"\r\n");
    if (!lines.empty()) {
        text += caption(QT_TRANSLATE_NOOP("DetailText", "数据      :\r\n"));
        for (std::string_view line : lines) {
            // Each line gets a leading space but no line end here; one is supplied only when an
            // explanation follows it.
            text += QChar(u' ') + dump_text_to_qstring(line);
            if (diagnostic_severity(line)) text += explanation_line(line);
        }
    }
    return text;
}

QString detail_text(const DumpStore &store, DumpStore::NodeId id) {
    // No form is passed, so this overload never writes the input-form line.
    return detail_text(store.label(id), store.record(id), store.lines(id));
}

namespace {

// The field and type name ("字段") and the named value ("命名值") go after
// the type line when the definitions give them; the meanings and the
// fingerprints after the lengths.
QString with_field_lines(QString text, const DumpStore &store, const FieldNames &names,
                         DumpStore::NodeId id) {
    QString extra;
    const QString field = QString::fromStdString(names.fieldLine(id));
    if (!field.isEmpty())
        extra += caption(QT_TRANSLATE_NOOP("DetailText", "字段      :  ")) + field +
                 QStringLiteral(u"\r\n");
    const QString named = QString::fromStdString(names.namedValue(id));
    if (!named.isEmpty())
        extra += caption(QT_TRANSLATE_NOOP("DetailText", "命名值    :  ")) + named +
                 QStringLiteral(u"\r\n");
    // The type line always comes first and ends in CRLF, so the first CRLF plus 2 is the start of
    // the second line.
    if (!extra.isEmpty()) text.insert(text.indexOf(QStringLiteral(u"\r\n")) + 2, extra);
    // The clock and zone are read at each call, so the validity and local-time lines reflect the
    // moment the text is built.
    const QString meanings = meaning_lines(store, names, id, QDateTime::currentDateTimeUtc(),
                                           QTimeZone::systemTimeZone());
    // The heading is found by the same translated caption detail_text wrote; with no data lines it
    // is absent and the meanings go at the end.
    const qsizetype data =
        text.indexOf(caption(QT_TRANSLATE_NOOP("DetailText", "数据      :\r\n")));
    text.insert(data < 0 ? text.size() : data, meanings);
    return text;
}

QString line(const char *label, const QString &value) {
    return caption(label) + value + QStringLiteral(u"\r\n");
}

// A days value of 0 means less than a day and 1 takes the singular wording; only larger counts are
// put into %1.
QString validity_text(const ValidityStatus &s) {
    const QString days = QString::number(s.days);
    switch (s.state) {
        case ValidityStatus::State::not_yet_valid:
            if (s.days == 0)
                return caption(QT_TRANSLATE_NOOP("DetailText", "尚未生效（不到一天后生效）"));
            if (s.days == 1)
                return caption(QT_TRANSLATE_NOOP("DetailText", "尚未生效（1 天后生效）"));
            return caption(QT_TRANSLATE_NOOP("DetailText", "尚未生效（%1 天后生效）")).arg(days);
        case ValidityStatus::State::valid:
            if (s.days == 0)
                return caption(QT_TRANSLATE_NOOP("DetailText", "有效（不到一天后过期）"));
            if (s.days == 1) return caption(QT_TRANSLATE_NOOP("DetailText", "有效（还有 1 天）"));
            return caption(QT_TRANSLATE_NOOP("DetailText", "有效（还有 %1 天）")).arg(days);
        case ValidityStatus::State::expired:
            if (s.days == 0)
                return caption(QT_TRANSLATE_NOOP("DetailText", "已过期（不到一天前）"));
            if (s.days == 1) return caption(QT_TRANSLATE_NOOP("DetailText", "已过期（1 天前）"));
            return caption(QT_TRANSLATE_NOOP("DetailText", "已过期（%1 天前）")).arg(days);
    }
    // Reached only for a state outside the three cases, giving an empty text.
    return {};
}

}  // namespace

QString meaning_lines(const DumpStore &store, const FieldNames &names, DumpStore::NodeId id,
                      const QDateTime &now, const QTimeZone &zone) {
    // An out-of-range id gives an empty text before any lookup is made.
    if (id >= store.size()) return {};
    QString text;
    const ItemMeaning m = item_meaning(store, names.bytes(), names, id);
    switch (m.kind) {
        case ItemMeaning::Kind::none:
            break;
        case ItemMeaning::Kind::key:
            text += line(QT_TRANSLATE_NOOP("DetailText", "密钥      :  "), m.text);
            break;
        case ItemMeaning::Kind::address:
            text += line(QT_TRANSLATE_NOOP("DetailText", "地址      :  "), m.text);
            break;
        case ItemMeaning::Kind::oid:
            text += line(QT_TRANSLATE_NOOP("DetailText", "点分形式  :  "), m.text);
            break;
        case ItemMeaning::Kind::time:
            // The time is shown as given, then again in `zone` through iso_in_zone.
            text += line(QT_TRANSLATE_NOOP("DetailText", "时间      :  "),
                         m.text + caption(QT_TRANSLATE_NOOP("DetailText", "（本地 %1）"))
                                      .arg(iso_in_zone(m.time, zone)));
            break;
    }
    // The validity line is written only when validity_of finds a validity for the item.
    if (const auto validity = validity_of(store, names.bytes(), names, id))
        text += line(QT_TRANSLATE_NOOP("DetailText", "有效期    :  "),
                     validity_text(validity_status(*validity, now)));
    const ItemBytes item = item_bytes(store, id, names.bytes());
    // Incomplete items get no fingerprint line at all; complete ones above the limit get a note
    // whose size is the limit shifted by 20 bits, so 16777216 bytes shows as 16 MB.
    if (item.complete && item.bytes.size() <= hex::kMaxClipboardBytes) {
        text += QStringLiteral("SHA-1     :  ") +
                fingerprint(item.bytes, QCryptographicHash::Sha1) + QStringLiteral(u"\r\n");
        text += QStringLiteral("SHA-256   :  ") +
                fingerprint(item.bytes, QCryptographicHash::Sha256) + QStringLiteral(u"\r\n");
    } else if (item.complete) {
        text += line(QT_TRANSLATE_NOOP("DetailText", "指纹      :  "),
                     caption(QT_TRANSLATE_NOOP("DetailText", "该项超过 %1 MB，未计算"))
                         .arg(hex::kMaxClipboardBytes >> 20));
    }
    return text;
}

// top_level_form is empty for items that are not top-level, and detail_text then leaves out the
// form line.
QString detail_text(const Document &document, DumpStore::NodeId id) {
    const DumpStore &store = document.store();
    const std::string form = document.top_level_form(id);
    return with_field_lines(detail_text(store.label(id), store.record(id), store.lines(id), form),
                            store, document.field_names(), id);
}

// No document is at hand here, so there is never a form line.
QString detail_text(const DumpStore &store, DumpStore::NodeId id, const FieldNames &names) {
    return with_field_lines(detail_text(store, id), store, names, id);
}

}  // namespace varnel
