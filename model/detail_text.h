// The text of the item detail pane.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "model/dump_store.h"

namespace varnel {

class Document;

// Type, start, header length and content length lines, then, when `form` is
// given (a top-level item), the input's form, then, when the item has
// continuation lines, a data heading and each line after one space.
QString detail_text(std::string_view label, const ItemRecord &record,
                    const std::vector<std::string_view> &lines, std::string_view form = {});
QString detail_text(const DumpStore &store, DumpStore::NodeId id);
// The same for an item of the document, with the form for a top-level item.
QString detail_text(const Document &document, DumpStore::NodeId id);

}  // namespace varnel
