#include "model/problems.h"

#include <algorithm>

namespace varnel {

namespace {

constexpr std::string_view kErrorMarker = "Error: ";
constexpr std::string_view kWarningMarker = "Warning: ";

std::string_view skip_blanks(std::string_view line) {
    std::size_t i = 0;
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    return line.substr(i);
}

std::string_view without_line_end(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.remove_suffix(1);
    return line;
}

}  // namespace

std::optional<Severity> diagnostic_severity(std::string_view line) {
    const std::string_view rest = skip_blanks(line);
    if (rest.starts_with(kErrorMarker)) return Severity::error;
    if (rest.starts_with(kWarningMarker)) return Severity::warning;
    return std::nullopt;
}

std::string_view diagnostic_message(std::string_view line) {
    std::string_view rest = skip_blanks(line);
    if (rest.starts_with(kErrorMarker))
        rest.remove_prefix(kErrorMarker.size());
    else if (rest.starts_with(kWarningMarker))
        rest.remove_prefix(kWarningMarker.size());
    else
        rest = line;
    return without_line_end(rest);
}

void ProblemList::rebuild(const DumpStore &store) {
    entries_.clear();
    errors_ = warnings_ = 0;
    entries_.reserve(store.total_errors() + store.total_warnings());
    for (DumpStore::NodeId id = 0; id < store.size(); ++id) {
        if (!store.has_error(id) && !store.has_warning(id)) continue;
        for (std::size_t k = 0, n = store.line_count(id); k < n; ++k) {
            const std::optional<Severity> severity = diagnostic_severity(store.line(id, k));
            if (!severity) continue;
            entries_.push_back(Problem{id, static_cast<std::uint32_t>(k), *severity});
            ++(*severity == Severity::error ? errors_ : warnings_);
        }
    }
}

std::string_view ProblemList::message(const DumpStore &store, std::size_t i) const {
    const Problem &p = entries_[i];
    return diagnostic_message(store.line(p.node, p.line));
}

std::string_view ProblemList::type_label(const DumpStore &store, std::size_t i) const {
    return store.label(entries_[i].node);
}

std::uint32_t ProblemList::offset(const DumpStore &store, std::size_t i) const {
    return static_cast<std::uint32_t>(store.record(entries_[i].node).offset);
}

std::size_t ProblemList::first_of_node(DumpStore::NodeId id) const {
    const auto it =
        std::lower_bound(entries_.begin(), entries_.end(), id,
                         [](const Problem &p, DumpStore::NodeId v) { return p.node < v; });
    return it != entries_.end() && it->node == id ? static_cast<std::size_t>(it - entries_.begin())
                                                  : entries_.size();
}

}  // namespace varnel
