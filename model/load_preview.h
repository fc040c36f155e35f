// The first items of a load still under way, for the window to show before
// the load ends. The loader feeds it the dump as the store reads it (record
// lines with their offsets and levels already placed in the document's
// bytes) until it holds enough for a good many screens; the window takes a
// copy from time to time and makes a small store of it. No windows, no Qt.
//
//   window:  preview.start();   // before the load begins: nothing is taken otherwise
//   loader:  preview.set_bytes(bytes); ... preview.add_item(...); preview.add_line(...);
//   window:  if (preview.items() > shown) { auto s = preview.take(); store.load_text(s.text); }
//
// Only whole items are handed out: an item counts once the next one has
// begun (its lines are complete then). Items are taken until one of the
// limits is reached, or an item begins past the copied bytes, whose items
// could not be shown; after that the preview stays as it is.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace varnel {

struct ItemRecord;

class LoadPreview {
  public:
    static constexpr std::size_t kMaxItems = 50000;
    static constexpr std::size_t kMaxText = std::size_t{4} << 20;
    static constexpr std::size_t kMaxBytes = std::size_t{1} << 20;

    explicit LoadPreview(std::size_t max_items = kMaxItems, std::size_t max_text = kMaxText,
                         std::size_t max_bytes = kMaxBytes);

    // The loader's side. The bytes the items lie in: the first max_bytes of
    // them are kept.
    void set_bytes(std::string_view bytes);
    // How the input was read ("DER", "PEM, 3 blocks"), for the window.
    void set_form_name(std::string_view name);
    // Takes items from now on (a window will show them). A preview nobody
    // started takes nothing and costs the loader nothing.
    void start() { open_.store(true, std::memory_order_relaxed); }
    // Takes nothing from now on and lets go of what it holds (the load has
    // ended).
    void stop();
    // Still taking items (a cheap look, for the loader's hot path).
    bool open() const { return open_.load(std::memory_order_relaxed); }
    // A record line: `record_line` is the line as the dump gives it, used
    // as it is when `placed` says its numbers are already those of `r`;
    // else the line is written anew with r's numbers and the text after its
    // colon (`label`, from the colon on; empty when it has none).
    void add_item(const ItemRecord &r, std::string_view record_line, bool placed,
                  std::string_view label);
    // A piece of the current item's lines (with its line feed, if it has one).
    void add_line(std::string_view piece);

    // The window's side.
    struct Snapshot {
        std::string text;       // dump text of the whole items
        std::string bytes;      // the first bytes of the input
        std::string form_name;  // set_form_name()
    };
    // Whole items held now.
    std::size_t items() const { return items_.load(std::memory_order_acquire); }
    Snapshot take() const;

  private:
    // Everything before the item now begun is whole.
    void commit_locked();
    void close_locked();

    const std::size_t max_items_, max_text_, max_bytes_;
    mutable std::mutex mutex_;
    std::string text_;
    std::string bytes_;
    std::string form_name_;
    bool bytes_cut_ = false;  // the input is longer than bytes_
    std::size_t begun_ = 0;   // items whose record line is in text_
    std::size_t whole_text_ = 0;
    std::atomic<std::size_t> items_{0};  // whole items: those before whole_text_
    std::atomic<bool> open_{false};
};

}  // namespace varnel
