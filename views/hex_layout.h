// Window-free geometry of the hex widget: which character column holds what
// in a row, which byte a column hits, and how 64-bit row numbers map onto a
// 32-bit scroll bar. Header-only so it can be tested without widgets.
#pragma once

#include <algorithm>
#include <cstdint>

namespace hex {

constexpr int kBytesPerRow = 16;

inline std::uint64_t rowCount(std::uint64_t size) {
    return size / kBytesPerRow + (size % kBytesPerRow != 0 ? 1 : 0);
}

inline std::uint64_t rowOf(std::uint64_t offset) {
    return offset / kBytesPerRow;
}

enum class Pane { None, Offset, Hex, Text };

struct ColumnHit {
    Pane pane = Pane::None;
    int byte = 0;        // 0..15 within the row
    int nibble = 0;      // 0 first hex digit, 1 second
    bool exact = false;  // on a cell of the pane (or the blank right after one)
};

// Character-column layout of one row:
//   offset digits, 2 blanks, 16 hex cells "XX " with one more blank after
//   the eighth, 1 blank, 16 characters, 1 blank of right margin.
class RowLayout {
  public:
    explicit RowLayout(std::uint64_t dataSize = 0) : offsetDigits_(digitsFor(dataSize)) {}

    // Offset digits: 8, or more (in steps of 2) when the last offset needs them.
    static int digitsFor(std::uint64_t dataSize) {
        std::uint64_t last = dataSize == 0 ? 0 : dataSize - 1;
        int digits = 1;
        while (digits < 16 && (last >> (4 * digits)) != 0) ++digits;
        digits += digits % 2;
        return std::max(8, digits);
    }

    int offsetDigits() const { return offsetDigits_; }
    int hexStart() const { return offsetDigits_ + 2; }
    int hexColumn(int byte) const { return hexStart() + 3 * byte + (byte >= 8 ? 1 : 0); }
    int hexEnd() const { return hexColumn(kBytesPerRow - 1) + 2; }
    int textStart() const { return hexEnd() + 2; }
    int textColumn(int byte) const { return textStart() + byte; }
    int totalColumns() const { return textStart() + kBytesPerRow + 1; }

    // What the given column (may be negative or past the row) hits. Columns
    // outside the panes clamp to the nearest byte with exact false, so that
    // a drag can go on past the edges.
    ColumnHit hit(int column) const {
        if (column < hexStart() - 1) {
            if (column >= 0 && column < offsetDigits_) return {Pane::Offset, 0, 0, true};
            return {Pane::Hex, 0, 0, false};
        }
        if (column < hexStart()) return {Pane::Hex, 0, 0, false};
        if (column < hexEnd() + 1) {
            int rel = column - hexStart();
            if (rel >= 24) {
                if (rel == 24) return {Pane::Hex, 7, 1, true};  // the blank between the halves
                rel -= 1;
            }
            int byte = std::min(rel / 3, kBytesPerRow - 1);
            int nibble = rel % 3 == 0 ? 0 : 1;
            return {Pane::Hex, byte, nibble, true};
        }
        if (column < textStart()) return {Pane::Text, 0, 0, false};
        if (column < textStart() + kBytesPerRow) return {Pane::Text, column - textStart(), 0, true};
        return {Pane::Text, kBytesPerRow - 1, 0, false};
    }

  private:
    int offsetDigits_;
};

// Maps the top row (0..maxTop, 64-bit) onto a scroll bar range that fits an
// int. Up to 2^30 rows the map is one to one; beyond, one bar unit stands
// for a fixed number of rows and the ends map onto each other exactly.
class ScrollMap {
  public:
    static constexpr std::uint64_t kBarLimit = std::uint64_t{1} << 30;

    explicit ScrollMap(std::uint64_t maxTop = 0)
        : maxTop_(maxTop), rowsPerUnit_(maxTop <= kBarLimit ? 1 : (maxTop - 1) / kBarLimit + 1) {}

    std::uint64_t maxTop() const { return maxTop_; }
    std::uint64_t rowsPerUnit() const { return rowsPerUnit_; }
    int barMaximum() const {
        return int(maxTop_ / rowsPerUnit_ + (maxTop_ % rowsPerUnit_ ? 1 : 0));
    }

    int toBar(std::uint64_t top) const {
        if (top >= maxTop_) return barMaximum();
        return int(top / rowsPerUnit_);
    }

    std::uint64_t fromBar(int value) const {
        if (value <= 0) return 0;
        if (value >= barMaximum()) return maxTop_;
        return std::uint64_t(value) * rowsPerUnit_;
    }

  private:
    std::uint64_t maxTop_;
    std::uint64_t rowsPerUnit_;
};

}  // namespace hex
