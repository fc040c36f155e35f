#include "model/detail_text.h"

#include <QCoreApplication>

#include "model/dump_text.h"

namespace varnel {

namespace {

// The labels are padded to one width in columns (a Chinese character takes
// two), and so are their translations.
QString caption(const char *source) {
    return QCoreApplication::translate("DetailText", source);
}

}  // namespace

QString detail_text(std::string_view label, const ItemRecord &record,
                    const std::vector<std::string_view> &lines) {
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
    if (!lines.empty()) {
        text += caption(QT_TRANSLATE_NOOP("DetailText", "数据      :\r\n"));
        for (std::string_view line : lines) text += QChar(u' ') + dump_text_to_qstring(line);
    }
    return text;
}

QString detail_text(const DumpStore &store, DumpStore::NodeId id) {
    return detail_text(store.label(id), store.record(id), store.lines(id));
}

}  // namespace varnel
