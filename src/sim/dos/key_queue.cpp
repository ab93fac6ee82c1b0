/*
 * Holds the program's keystrokes first in, first out: push appends the bytes, read_key takes the
 * oldest, and the count of keys taken goes into the stop message.
 */
#include "sim/dos/key_queue.h"

#include <string>

#include "sim/run_end.h"

namespace sim {

void KeyQueue::push(std::string_view keys) {
    for (char c : keys) keys_.push_back(static_cast<uint8_t>(c));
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

}  // namespace sim
