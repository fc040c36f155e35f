// The text of the item detail pane.
#pragma once

#include <QDateTime>
#include <QString>
#include <QTimeZone>
#include <string_view>
#include <vector>

#include "model/dump_store.h"
#include "model/field_names.h"

namespace varnel {

class Document;

// Type, start, header length and content length lines, then, when `form` is
// given (a top-level item), the input's form, then, when the item has
// continuation lines, a data heading and each line after one space.
QString detail_text(std::string_view label, const ItemRecord &record,
                    const std::vector<std::string_view> &lines, std::string_view form = {});
QString detail_text(const DumpStore &store, DumpStore::NodeId id);
// The same for an item of the document: the form for a top-level item, and
// the item's field and type name ("字段", "tbsCertificate: TBSCertificate")
// and named value ("命名值", "v3") after the type line when the definitions
// give them.
QString detail_text(const Document &document, DumpStore::NodeId id);
// The same with the names alone.
QString detail_text(const DumpStore &store, DumpStore::NodeId id, const FieldNames &names);

// The lines the details give after the lengths: the item's meaning (a
// key's size, an address, an OID's dotted form, a time in UTC and in
// `zone`), a certificate's validity against `now`, and the SHA-1 and
// SHA-256 fingerprints of the item's encoding (up to 16 MiB).
QString meaning_lines(const DumpStore &store, const FieldNames &names, DumpStore::NodeId id,
                      const QDateTime &now, const QTimeZone &zone);

}  // namespace varnel
