// The program segment prefix DOS builds for a .COM program: 256 bytes in
// front of the program, ending with the command tail at 80h..FFh.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace sim {

// The command tail as it stands in the PSP: the characters at 81h (the length
// byte at 80h counts them), followed by a carriage return that is not counted.
class CommandTail {
  public:
    // The longest tail: 126 characters and the CR fill 81h..FFh.
    static constexpr size_t max_length = 126;

    CommandTail() = default;

    // As the command interpreter builds it from the words after the program
    // name: a blank, the words joined by single blanks. No words: empty tail.
    // Throws std::invalid_argument for a tail DOS would not take (too long,
    // a CR inside, or redirection characters the interpreter would act on).
    static CommandTail from_words(const std::vector<std::string>& words);
    // Exactly these characters (leading blank, if any, included).
    static CommandTail raw(std::string_view characters);

    const std::string& characters() const { return characters_; }

  private:
    explicit CommandTail(std::string characters) : characters_(std::move(characters)) {}
    std::string characters_;
};

class ProgramSegmentPrefix {
  public:
    // Where the vectors 22h, 23h and 24h of the program's start are kept.
    static constexpr uint8_t saved_vectors = 0x0A;

    // `memory_top`: the first paragraph after the program's memory (word at 02h).
    ProgramSegmentPrefix(const CommandTail& tail, uint16_t memory_top);

    uint8_t byte(uint8_t offset) const { return bytes_[offset]; }
    const std::array<uint8_t, 256>& bytes() const { return bytes_; }

  private:
    std::array<uint8_t, 256> bytes_{};
};

}  // namespace sim
