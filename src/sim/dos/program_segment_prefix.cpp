#include "sim/dos/program_segment_prefix.h"

#include <stdexcept>

#include "sim/dos/interrupt_table.h"

namespace sim {

namespace {

constexpr uint8_t carriage_return = 0x0D;

void check_length(const std::string& characters) {
    if (characters.size() > CommandTail::max_length)
        throw std::invalid_argument("command tail longer than 126 characters (" +
                                    std::to_string(characters.size()) + ")");
    if (characters.find(static_cast<char>(carriage_return)) != std::string::npos)
        throw std::invalid_argument("command tail holds a carriage return");
}

}  // namespace

CommandTail CommandTail::from_words(const std::vector<std::string>& words) {
    std::string characters;
    for (const std::string& word : words) {
        // The interpreter would take these as redirection or a pipe and never
        // pass them to the program; a raw tail can still carry them.
        if (word.find_first_of("<>|") != std::string::npos)
            throw std::invalid_argument("word '" + word +
                                        "' holds a redirection character; give a raw tail");
        characters += ' ';
        characters += word;
    }
    check_length(characters);
    return CommandTail(std::move(characters));
}

CommandTail CommandTail::raw(std::string_view characters) {
    std::string copy(characters);
    check_length(copy);
    return CommandTail(std::move(copy));
}

ProgramSegmentPrefix::ProgramSegmentPrefix(const CommandTail& tail, uint16_t memory_top) {
    // 00h: INT 20h, the old way back to DOS; 02h: top of the program's memory.
    bytes_[0x00] = 0xCD;
    bytes_[0x01] = 0x20;
    bytes_[0x02] = static_cast<uint8_t>(memory_top);
    bytes_[0x03] = static_cast<uint8_t>(memory_top >> 8);
    // 0Ah, 0Eh, 12h: vectors 22h, 23h and 24h as they stood when the program
    // started, which DOS puts back when it ends.
    const FarPointer saved[] = {InterruptTable::interpreter_return,
                                InterruptTable::interpreter_ctrl_c,
                                InterruptTable::interpreter_critical_error};
    for (unsigned i = 0; i < 3; ++i) {
        const unsigned at = ProgramSegmentPrefix::saved_vectors + 4 * i;
        bytes_[at] = static_cast<uint8_t>(saved[i].offset);
        bytes_[at + 1] = static_cast<uint8_t>(saved[i].offset >> 8);
        bytes_[at + 2] = static_cast<uint8_t>(saved[i].segment);
        bytes_[at + 3] = static_cast<uint8_t>(saved[i].segment >> 8);
    }
    // 50h: INT 21h, RETF, the far-call entry to DOS.
    bytes_[0x50] = 0xCD;
    bytes_[0x51] = 0x21;
    bytes_[0x52] = 0xCB;
    // 5Ch and 6Ch: the two default FCBs, left unopened (drive 0, blank names).
    for (unsigned fcb : {0x5Cu, 0x6Cu})
        for (unsigned i = 1; i <= 11; ++i) bytes_[fcb + i] = ' ';

    const std::string& characters = tail.characters();
    bytes_[0x80] = static_cast<uint8_t>(characters.size());
    for (size_t i = 0; i < characters.size(); ++i)
        bytes_[0x81 + i] = static_cast<uint8_t>(characters[i]);
    bytes_[0x81 + characters.size()] = carriage_return;
}

}  // namespace sim
