/*
 * Builds a preview of the first items of a running load behind one mutex. The loader grows copies
 * of the bytes and of the dump text while the preview is open. commit_locked publishes how many
 * items are whole through an atomic that the window can read without locking. take copies the text
 * only up to the last committed boundary, so a half-written item is never handed out.
 */
#include "model/load_preview.h"

#include <string>

#include "model/dump_store.h"

namespace varnel {

LoadPreview::LoadPreview(std::size_t max_items, std::size_t max_text, std::size_t max_bytes)
    : max_items_(max_items), max_text_(max_text), max_bytes_(max_bytes) {}

void LoadPreview::set_bytes(std::string_view bytes) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!open()) return;
    bytes_cut_ = bytes.size() > max_bytes_;
    bytes_.assign(bytes.substr(0, max_bytes_));
}

void LoadPreview::stop() {
    const std::lock_guard<std::mutex> lock(mutex_);
    close_locked();
    // Swapping with empty strings frees the buffers' memory as well as their contents, since the
    // load has ended.
    std::string().swap(text_);
    std::string().swap(bytes_);
    whole_text_ = 0;
    begun_ = 0;
    items_.store(0, std::memory_order_release);
}

void LoadPreview::set_form_name(std::string_view name) {
    const std::lock_guard<std::mutex> lock(mutex_);
    form_name_.assign(name);
}

void LoadPreview::commit_locked() {
    whole_text_ = text_.size();
    items_.store(begun_, std::memory_order_release);
}

void LoadPreview::close_locked() {
    open_.store(false, std::memory_order_relaxed);
}

void LoadPreview::add_item(const ItemRecord &r, std::string_view record_line, bool placed,
                           std::string_view label) {
    const std::lock_guard<std::mutex> lock(mutex_);
    if (!open()) return;
    // Committing before the new record line marks the previous item as whole, because all of its
    // lines arrived before this record began.
    commit_locked();
    // When the input was cut, an item starting at or past the kept bytes could not be shown from
    // them, so taking stops here.
    const bool past_bytes = bytes_cut_ && static_cast<std::uint32_t>(r.offset) >= bytes_.size();
    if (begun_ >= max_items_ || past_bytes) return close_locked();
    std::string line;
    if (placed) {
        line.assign(record_line);
    } else {
        line = '^' + std::to_string(r.level) + ' ' + std::to_string(r.offset) + ' ' +
               std::to_string(r.header_length) + ' ' + std::to_string(r.content_length) + " :";
        line.append(label);
        if (line.back() != '\n') line += '\n';
    }
    if (text_.size() + line.size() > max_text_) return close_locked();
    text_ += line;
    ++begun_;
}

void LoadPreview::add_line(std::string_view piece) {
    const std::lock_guard<std::mutex> lock(mutex_);
    // Pieces that come before the first record line belong to no item and are dropped.
    if (!open() || begun_ == 0) return;
    if (text_.size() + piece.size() > max_text_) return close_locked();
    text_.append(piece);
}

LoadPreview::Snapshot LoadPreview::take() const {
    const std::lock_guard<std::mutex> lock(mutex_);
    Snapshot s;
    s.text.assign(text_, 0, whole_text_);
    s.bytes = bytes_;
    s.form_name = form_name_;
    return s;
}

}  // namespace varnel
