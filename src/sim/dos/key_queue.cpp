/*
 * Keeps two separate queues: keys_, the buffer that read_key drains, and pressed_, a list walked
 * by next_pressed_. Taking a pressed key does not put it in the buffer; that needs a separate
 * push.
 */
#include "sim/dos/key_queue.h"

#include <string>

#include "sim/core/run_end.h"

namespace sim {

void KeyQueue::push(std::string_view keys) {
    for (char c : keys) keys_.push_back(static_cast<uint8_t>(c));
}

std::optional<TypedKey> KeyQueue::take_pressed(uint64_t cycle, uint64_t output) {
    if (!pressed_by(cycle, output)) return std::nullopt;
    return pressed_[next_pressed_++];
}

std::optional<TypedKey> KeyQueue::take_next_pressed() {
    if (next_pressed_ >= pressed_.size()) {
        std::optional<TypedKey> key = wait_ ? wait_() : std::nullopt;
        if (!key) return std::nullopt;
        // Stored before it is taken, so next_pressed_ stays within the list and keys_left comes
        // out unchanged.
        pressed_.push_back(*key);
    }
    return pressed_[next_pressed_++];
}

std::optional<uint8_t> KeyQueue::head() const {
    if (keys_.empty()) return std::nullopt;
    return keys_.front();
}

uint8_t KeyQueue::read_key() {
    if (keys_.empty())
        throw RunStop{RunEnd::no_key, "the program waits for a key and none is left (" +
                                          std::to_string(keys_read_) + " read)"};
    uint8_t key = keys_.front();
    keys_.pop_front();
    ++keys_read_;
    return key;
}

void KeyQueue::flush_for_ctrl_break() {
    // Only the buffer is emptied: keys still to be pressed stay, and keys_read_ does not count the
    // dropped ones.
    keys_.clear();
    keys_.push_back(0);
    keys_.push_back(0);
}

}  // namespace sim
