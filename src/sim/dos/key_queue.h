// The keyboard as the program meets it: the BIOS keyboard buffer that DOS
// reads (INT 21h AH=08h, no echo), and the keys a person presses during the
// run, each at a bus cycle, which reach the buffer only through the keyboard
// interrupt (the PC runs it; see Dos::keyboard_interrupts). The keys given
// before the run are in the buffer from the start. A key request with the
// buffer empty and no key left to press would wait for a person forever, so
// the model stops the run instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace sim {

// A key pressed during the run: a character as AH=08h returns it, or
// Ctrl-Break, which gives no character. It is pressed once the bus cycle
// count has reached `cycle` and the program has written `output` console
// bytes (a person who presses a key when the screen shows something).
struct TypedKey {
    uint64_t cycle = 0;
    uint64_t output = 0;
    bool ctrl_break = false;
    uint8_t character = 0;
};

class KeyQueue {
  public:
    KeyQueue() = default;
    explicit KeyQueue(std::string_view keys) { push(keys); }

    // Into the buffer, after what it holds.
    void push(std::string_view keys);
    // Keys are pressed in the order given: one whose moment comes before an
    // earlier key's is pressed right after that one.
    void press(const TypedKey& key) { pressed_.push_back(key); }

    // Whether the next key has been pressed by bus cycle `cycle`, with
    // `output` console bytes written.
    bool pressed_by(uint64_t cycle, uint64_t output) const {
        return next_pressed_ < pressed_.size() && pressed_[next_pressed_].cycle <= cycle &&
               pressed_[next_pressed_].output <= output;
    }
    // That key, taken off the keyboard.
    std::optional<TypedKey> take_pressed(uint64_t cycle, uint64_t output);
    // The next key a person will press, whenever that is: with none left,
    // the one the key wait brings, if it is set and brings one.
    std::optional<TypedKey> take_next_pressed();
    // A person at the host's keyboard: asked for the next key when the
    // program waits with no key left to press. It may block; none means no
    // key will ever come.
    using KeyWait = std::function<std::optional<TypedKey>()>;
    void set_key_wait(KeyWait wait) { wait_ = std::move(wait); }

    // ---- The buffer ----------------------------------------------------------
    std::optional<uint8_t> head() const;
    // Throws RunStop{RunEnd::no_key} when the buffer is empty.
    uint8_t read_key();
    bool empty() const { return keys_.empty(); }
    // Ctrl-Break empties the buffer and leaves its 0000h word there, which
    // AH=08h returns as two zero bytes.
    void flush_for_ctrl_break();

    // Unread keys: in the buffer and still to be pressed.
    size_t keys_left() const { return keys_.size() + pressed_.size() - next_pressed_; }
    size_t keys_read() const { return keys_read_; }

  private:
    std::deque<uint8_t> keys_;
    size_t keys_read_ = 0;
    std::vector<TypedKey> pressed_;
    size_t next_pressed_ = 0;
    KeyWait wait_;
};

}  // namespace sim
