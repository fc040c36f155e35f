#include "model/pem_armour.h"

#include <algorithm>

namespace varnel::input {

namespace {

// Labels, and the text in front of a BEGIN marker that is taken as the
// prefix of every line (indentation, "> " mail quoting, "# " comments), are
// short; longer runs are not scanned, so that no line is read twice over.
constexpr std::size_t kMaxLabel = 80;
constexpr std::size_t kMaxPrefix = 80;

constexpr std::string_view kDashes = "-----";

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

bool equals_ignoring_case(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
        return lower(x) == lower(y);
    });
}

// A marker whose first dash is at `pos`; `run_end` is set past the run of
// dashes there in any case.
bool marker_at(std::string_view t, std::size_t pos, std::size_t &run_end, PemMarker &m) {
    const std::size_t n = t.size();
    std::size_t i = pos;
    while (i < n && t[i] == '-') ++i;
    run_end = i;
    if (i - pos < kDashes.size()) return false;
    if (t.substr(i, 5) == "BEGIN") {
        m.begin = true;
        i += 5;
    } else if (t.substr(i, 3) == "END") {
        m.begin = false;
        i += 3;
    } else {
        return false;
    }
    if (i < n && !is_blank(t[i]) && t[i] != '-') return false;  // "-----ENDING"
    // The label runs to the closing dashes on the same line.
    const std::size_t limit = std::min(n, i + kMaxLabel);
    std::size_t j = i;
    while (j < limit && !is_line_end(t[j]) &&
           (t[j] != '-' || t.substr(j, kDashes.size()) != kDashes))
        ++j;
    const bool closed = t.substr(j, kDashes.size()) == kDashes;
    if (!closed && (m.begin || (j < n && !is_line_end(t[j])))) return false;
    m.start = pos;
    m.label = trim(t.substr(i, j - i));
    if (!closed) {
        m.after = j;  // an END line without its closing dashes
        return true;
    }
    std::size_t k = j;
    while (k < n && t[k] == '-') ++k;
    // "-----END X----------BEGIN Y-----": the next marker's dashes are its own.
    if (k - j >= 2 * kDashes.size() && (t.substr(k, 5) == "BEGIN" || t.substr(k, 3) == "END"))
        k -= kDashes.size();
    m.after = k;
    return true;
}

// Start of the line that holds `pos`, when a line end (or the text's start)
// lies within kMaxPrefix characters before it and after `floor`; else `pos`.
std::size_t line_start(std::string_view t, std::size_t pos, std::size_t floor) {
    std::size_t i = pos;
    while (i > floor && pos - i < kMaxPrefix) {
        if (is_line_end(t[i - 1])) return i;
        --i;
    }
    return i == 0 ? 0 : pos;
}

bool starts_with(std::string_view s, std::string_view prefix) {
    return !prefix.empty() && s.substr(0, prefix.size()) == prefix;
}

bool is_encrypted(const std::vector<PemHeader> &headers) {
    for (const PemHeader &h : headers) {
        if (!equals_ignoring_case(h.name, "Proc-Type")) continue;
        const std::size_t comma = h.value.find(',');
        if (comma != std::string::npos &&
            equals_ignoring_case(trim(std::string_view(h.value).substr(comma + 1)), "ENCRYPTED"))
            return true;
    }
    return false;
}

// Reads the armour's inside [begin, end): RFC 1421 headers up to a blank
// line, then base64 lines. `prefix` (the BEGIN line's text in front of the
// marker) is taken off each following line that starts with it.
class BodyReader {
  public:
    BodyReader(const SourceText &src, std::string_view prefix, InputBlock &block)
        : src_(src),
          prefix_(prefix),
          bare_prefix_(trim(prefix)),
          block_(block),
          decoder_(block.bytes, false) {}

    void read(std::size_t begin, std::size_t end) {
        const std::string_view t = src_.text;
        block_.bytes.reserve((end - begin) / 4 * 3 + 3);
        bool first = true;  // the rest of the BEGIN line
        std::size_t i = begin;
        for (;;) {
            std::size_t le = i;
            while (le < end && !is_line_end(t[le])) ++le;
            line(i, le, first);
            if (le >= end) break;
            i = le + (t[le] == '\r' && le + 1 < end && t[le + 1] == '\n' ? 2 : 1);
            first = false;
        }
        decoder_.finish();
        block_.encrypted = is_encrypted(block_.headers);
        report(begin);
    }

  private:
    enum class State { start, headers, data };

    void line(std::size_t begin, std::size_t end, bool first) {
        const std::string_view t = src_.text;
        std::size_t s = begin;
        if (!first) {
            const std::string_view raw = t.substr(begin, end - begin);
            if (starts_with(raw, prefix_))
                s += prefix_.size();
            else if (starts_with(raw, bare_prefix_))
                s += bare_prefix_.size();
        }
        std::size_t cs = s, ce = end;
        while (cs < ce && is_space(t[cs])) ++cs;
        while (ce > cs && is_space(t[ce - 1])) --ce;
        const std::string_view content = t.substr(cs, ce - cs);
        const std::size_t indent = cs - s;
        const bool has_colon = content.find(':') != std::string_view::npos;

        if (state_ == State::start) {
            if (content.empty()) return;
            state_ = has_colon ? State::headers : State::data;
            header_indent_ = indent;
        } else if (state_ == State::headers) {
            if (content.empty()) {
                state_ = State::data;  // the blank line after the headers
                return;
            }
            if (indent > header_indent_ && !block_.headers.empty()) {
                std::string &value = block_.headers.back().value;
                if (!value.empty()) value += ' ';
                value += content;  // a continuation line
                return;
            }
            if (!has_colon) state_ = State::data;
        }
        if (state_ == State::headers) {
            const std::size_t colon = content.find(':');
            block_.headers.push_back({std::string(trim(content.substr(0, colon))),
                                      std::string(trim(content.substr(colon + 1)))});
            return;
        }
        decoder_.feed(content, cs);
    }

    void report(std::size_t begin) {
        auto add = [&](InputProblemKind kind, std::size_t pos, std::size_t count) {
            block_.problems.push_back({kind, src_.file_offset(pos), count, {}});
        };
        if (decoder_.bad > 0)
            add(InputProblemKind::bad_characters, decoder_.first_bad, decoder_.bad);
        if (decoder_.after_padding > 0)
            add(InputProblemKind::data_after_padding, decoder_.first_after, decoder_.after_padding);
        if (decoder_.digits % 4 == 1)
            add(InputProblemKind::truncated_base64, decoder_.last_digit, 1);
        if (decoder_.digits == 0) add(InputProblemKind::no_data, begin, 0);
    }

    const SourceText &src_;
    std::string_view prefix_;
    std::string_view bare_prefix_;
    InputBlock &block_;
    Base64Decoder decoder_;
    State state_ = State::start;
    std::size_t header_indent_ = 0;
};

}  // namespace

bool find_pem_marker(std::string_view text, std::size_t from, bool begin_only, PemMarker &marker) {
    std::size_t pos = from;
    while (pos < text.size()) {
        const std::size_t p = text.find(kDashes, pos);
        if (p == std::string_view::npos) return false;
        std::size_t run_end = p;
        if (marker_at(text, p, run_end, marker) && (!begin_only || marker.begin)) return true;
        pos = std::max(run_end, p + 1);
    }
    return false;
}

std::vector<InputBlock> read_pem_blocks(const SourceText &src, const PemMarker &first) {
    const std::string_view t = src.text;
    std::vector<InputBlock> blocks;
    PemMarker m = first;
    for (;;) {
        InputBlock block;
        block.label = m.label;
        PemMarker next;
        const bool has_next = find_pem_marker(t, m.after, false, next);
        const bool ended = has_next && !next.begin;
        std::size_t body_end = t.size();
        std::size_t source_end = 0;
        if (ended) {
            body_end = next.start;
            source_end = next.after;
        } else {
            if (has_next) body_end = line_start(t, next.start, m.after);
            source_end = body_end;
            while (source_end > m.after && is_space(t[source_end - 1])) --source_end;
        }

        const std::size_t ls = line_start(t, m.start, 0);
        BodyReader(src, t.substr(ls, m.start - ls), block).read(m.after, body_end);
        if (!ended)
            block.problems.push_back(
                {InputProblemKind::end_missing, src.file_offset(source_end), 0, {}});
        else if (next.label != m.label)
            block.problems.push_back({InputProblemKind::label_mismatch, src.file_offset(next.start),
                                      0, std::string(next.label)});
        block.source = {src.file_offset(m.start), src.file_offset(source_end)};
        blocks.push_back(std::move(block));

        if (!has_next) break;
        if (next.begin)
            m = next;
        else if (!find_pem_marker(t, next.after, true, m))
            break;
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i].index = i;
        blocks[i].count = blocks.size();
    }
    return blocks;
}

}  // namespace varnel::input
