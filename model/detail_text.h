// The text of the item detail pane.
#pragma once

#include <QString>
#include <string_view>
#include <vector>

#include "model/dump_store.h"

namespace varnel {

// Type, start, header length and content length lines, then, when the item
// has continuation lines, a data heading and each line after one space.
QString detail_text(std::string_view label, const ItemRecord &record,
                    const std::vector<std::string_view> &lines);
QString detail_text(const DumpStore &store, DumpStore::NodeId id);

}  // namespace varnel
