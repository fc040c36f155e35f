#include "model/detail_text.h"

#include <QCoreApplication>

#include "model/document.h"
#include "model/dump_text.h"
#include "model/problem_explanations.h"
#include "model/problems.h"

namespace varnel {

namespace {

// The labels are padded to one width in columns (a Chinese character takes
// two), and so are their translations.
QString caption(const char *source) {
    return QCoreApplication::translate("DetailText", source);
}

// Below a diagnostic line: what the message means, when it is one of the
// engine's, indented under it.
QString explanation_line(std::string_view line) {
    const QString explanation = problem_explanation(diagnostic_message(line));
    if (explanation.isEmpty()) return {};
    const bool ended = line.ends_with('\n') || line.ends_with('\r');
    return (ended ? QString() : QStringLiteral(u"\r\n")) +
           caption(QT_TRANSLATE_NOOP("DetailText", "   说明：")) + explanation +
           QStringLiteral(u"\r\n");
}

}  // namespace

QString detail_text(std::string_view label, const ItemRecord &record,
                    const std::vector<std::string_view> &lines, std::string_view form) {
    QString text;
    text += caption(QT_TRANSLATE_NOOP("DetailText", "类型      :  ")) +
            dump_text_to_qstring(label) + QStringLiteral(u"\r\n");
    text += caption(QT_TRANSLATE_NOOP("DetailText", "起始位置  :  ")) +
            QString::number(record.offset) + QStringLiteral(u"\r\n");
    text += caption(QT_TRANSLATE_NOOP("DetailText", "头长度    :  ")) +
            QString::number(record.header_length) + QStringLiteral(u"\r\n");
    text += caption(QT_TRANSLATE_NOOP("DetailText", "数据长度  :  ")) +
            QString::number(record.content_length) +
            caption(QT_TRANSLATE_NOOP("DetailText", " 字节\r\n"));
    if (!form.empty())
        text += caption(QT_TRANSLATE_NOOP("DetailText", "输入格式  :  ")) +
                dump_text_to_qstring(form) + QStringLiteral(u"\r\n");
    if (!lines.empty()) {
        text += caption(QT_TRANSLATE_NOOP("DetailText", "数据      :\r\n"));
        for (std::string_view line : lines) {
            text += QChar(u' ') + dump_text_to_qstring(line);
            if (diagnostic_severity(line)) text += explanation_line(line);
        }
    }
    return text;
}

QString detail_text(const DumpStore &store, DumpStore::NodeId id) {
    return detail_text(store.label(id), store.record(id), store.lines(id));
}

namespace {

// The field and type name ("字段") and the named value ("命名值") go after
// the type line when the definitions give them.
QString with_field_lines(QString text, const FieldNames &names, DumpStore::NodeId id) {
    QString extra;
    const QString field = names.fieldLine(id);
    if (!field.isEmpty())
        extra += caption(QT_TRANSLATE_NOOP("DetailText", "字段      :  ")) + field +
                 QStringLiteral(u"\r\n");
    const QString named = names.namedValue(id);
    if (!named.isEmpty())
        extra += caption(QT_TRANSLATE_NOOP("DetailText", "命名值    :  ")) + named +
                 QStringLiteral(u"\r\n");
    if (!extra.isEmpty()) text.insert(text.indexOf(QStringLiteral(u"\r\n")) + 2, extra);
    return text;
}

}  // namespace

QString detail_text(const Document &document, DumpStore::NodeId id) {
    const DumpStore &store = document.store();
    const std::string form = document.top_level_form(id);
    return with_field_lines(detail_text(store.label(id), store.record(id), store.lines(id), form),
                            document.field_names(), id);
}

QString detail_text(const DumpStore &store, DumpStore::NodeId id, const FieldNames &names) {
    return with_field_lines(detail_text(store, id), names, id);
}

}  // namespace varnel
