// Keys waiting for the program (INT 21h AH=08h, no echo). The queue is filled
// before the run; a key request with the queue empty would wait for a person
// forever, so the model stops the run instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string_view>

namespace sim {

class KeyQueue {
  public:
    KeyQueue() = default;
    explicit KeyQueue(std::string_view keys) { push(keys); }

    void push(std::string_view keys);
    // Throws RunStop{RunEnd::no_key} when no key is left.
    uint8_t read_key();
    size_t keys_left() const { return keys_.size(); }

  private:
    std::deque<uint8_t> keys_;
    size_t keys_read_ = 0;
};

}  // namespace sim
