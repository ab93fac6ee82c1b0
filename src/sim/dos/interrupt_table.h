// The real-mode interrupt table at 0000:0000 as DOS reads and writes it: four
// bytes per vector, offset then segment. The table lies in the machine's
// memory, where a program may also change a vector by a plain store, so DOS
// reaches it through the machine (without bus cycles: DOS's own code is not
// what the trace follows).
#pragma once

#include <array>
#include <cstdint>
#include <functional>

namespace sim {

struct FarPointer {
    uint16_t segment = 0;
    uint16_t offset = 0;

    uint32_t linear() const { return uint32_t{segment} * 16 + offset; }
    bool operator==(const FarPointer&) const = default;
};

class InterruptTable {
  public:
    using Peek = std::function<uint8_t(uint32_t)>;
    using Poke = std::function<void(uint32_t, uint8_t)>;

    // Vectors 1Bh (Ctrl-Break from the keyboard) and 22h..24h (the program's
    // return, Ctrl-C, critical error) as DOS and the command interpreter
    // leave them for a program they start.
    static constexpr uint8_t ctrl_break = 0x1B;
    static constexpr uint8_t terminate_address = 0x22;
    static constexpr uint8_t ctrl_c = 0x23;
    static constexpr uint8_t critical_error = 0x24;
    // DOS's console driver: its INT 1Bh handler sets DOS's break flag.
    static constexpr FarPointer dos_ctrl_break_handler{0x0070, 0x0190};
    // The command interpreter's resident handlers: its INT 23h ends the
    // running program at once.
    static constexpr FarPointer interpreter_return{0x05D2, 0x0C4A};
    static constexpr FarPointer interpreter_ctrl_c{0x05D2, 0x0C5E};
    static constexpr FarPointer interpreter_critical_error{0x05D2, 0x0C7F};

    // Without the machine's memory the table is a copy of its own.
    InterruptTable() = default;
    InterruptTable(Peek peek, Poke poke) : peek_(std::move(peek)), poke_(std::move(poke)) {}

    FarPointer get(uint8_t vector) const;
    void set(uint8_t vector, FarPointer handler);
    // The vectors DOS sets before a program starts.
    void install_dos_vectors();

  private:
    uint8_t byte(uint32_t address) const { return peek_ ? peek_(address) : own_[address]; }

    Peek peek_;
    Poke poke_;
    std::array<uint8_t, 0x400> own_{};
};

}  // namespace sim
