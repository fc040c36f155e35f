// The problems list: every diagnostic line of a dump ("Error: " or
// "Warning: " after optional blanks or tabs), in dump order, with the item it
// belongs to. No windows.
//
//   ProblemList problems(store);          // one pass; keep it beside the store
//   for (std::size_t i = 0; i < problems.size(); ++i) {
//       const Problem &p = problems[i];   // p.node, p.severity
//       problems.message(store, i);       // "Object has zero length."
//       problems.type_label(store, i);    // "INTEGER"
//       problems.offset(store, i);        // 8
//   }
//   problems.first_of_node(id);           // row of a node's first problem
//
// Building it only reads the lines of nodes that the store flags with an
// error or a warning, so a clean dump of millions of items costs one flag
// test per item and no memory. An entry is 12 bytes. The list keeps no link
// to the store: pass the store it was built from to the column accessors;
// their texts are views into the store, valid while the store is unchanged. The counts equal the
// store's total_errors() and total_warnings(): the same lines are recognised.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "model/dump_store.h"

namespace varnel {

enum class Severity : std::uint8_t { error, warning };

// The severity of a diagnostic line, or nothing for any other line.
std::optional<Severity> diagnostic_severity(std::string_view line);

// The text of a diagnostic line after its marker ("Error: ", "Warning: ") and
// before its line end, unchanged otherwise (the full stop stays). A line that
// is not a diagnostic comes back without its line end.
std::string_view diagnostic_message(std::string_view line);

struct Problem {
    DumpStore::NodeId node = DumpStore::kNoNode;
    std::uint32_t line = 0;  // index among the node's continuation lines
    Severity severity = Severity::error;
};

class ProblemList {
  public:
    ProblemList() = default;
    explicit ProblemList(const DumpStore &store) { rebuild(store); }
    // Reads the store again (after it was loaded anew).
    void rebuild(const DumpStore &store);

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    const Problem &operator[](std::size_t i) const { return entries_[i]; }
    std::size_t errors() const { return errors_; }
    std::size_t warnings() const { return warnings_; }

    // Columns of entry i; `store` is the one the list was built from.
    std::string_view message(const DumpStore &store, std::size_t i) const;
    std::string_view type_label(const DumpStore &store, std::size_t i) const;
    // The item's offset, read as the unsigned number it stands for.
    std::uint32_t offset(const DumpStore &store, std::size_t i) const;

    // The first entry that belongs to the node, or size() when it has none.
    std::size_t first_of_node(DumpStore::NodeId id) const;

  private:
    std::vector<Problem> entries_;
    std::size_t errors_ = 0;
    std::size_t warnings_ = 0;
};

}  // namespace varnel
