// The simulated DOS a .COM program sees: its program segment prefix with the
// command tail, the version call, console output, key input from the
// keyboard buffer, the break checks and INT 23h, the interrupt vectors,
// handle calls on files of a host folder, memory blocks and terminate. It
// knows nothing of the machine around it: the PC connects the console to its
// text screen and DOS to low memory, runs the keyboard interrupt, routes
// INT 21h calls here, runs the program's handlers DOS calls, and ends the
// run when the program terminates.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sim/dos/dos_console.h"
#include "sim/dos/dos_result.h"
#include "sim/dos/file_table.h"
#include "sim/dos/interrupt_table.h"
#include "sim/dos/key_queue.h"
#include "sim/dos/memory_arena.h"
#include "sim/dos/program_segment_prefix.h"

namespace sim {

struct DosConfig {
    std::filesystem::path drive_folder = ".";
    char drive_letter = 'A';  // the current and only drive: a boot diskette
    uint8_t oem_number = 0xFF;
    uint8_t version_major = 5, version_minor = 0;
    CommandTail tail;  // from_words() or raw()
    std::string keys;  // in the keyboard buffer from the start, for AH=08h in order
    std::vector<TypedKey> pressed_keys;  // pressed during the run
    // BREAK=ON: DOS senses a break on every call but AH=06h and 07h, not
    // only on the console calls.
    bool break_on = false;
    uint16_t psp_segment = 0x0800;
    uint16_t memory_top = 0xA000;  // first paragraph above conventional memory
    uint32_t drive_capacity = FileTable::default_drive_capacity;
    FileFaults file_faults;
    MemoryFaults memory_faults;
};

// What an INT 21h call costs the processor: a while for the console, file,
// memory and version calls, whatever each does. The calls that only read or
// write a vector or the BREAK setting (25h, 33h, 35h) are a few instructions
// of DOS's next to those, and the model gives them no time.
constexpr uint64_t dos_call_ns(uint8_t function) {
    return function == 0x25 || function == 0x33 || function == 0x35 ? 0 : 20'000;
}

struct DosVersion {
    uint8_t major;  // AL
    uint8_t minor;  // AH
    uint8_t oem;    // BH
};

class Dos {
  public:
    // Throws std::runtime_error when the drive folder does not exist.
    explicit Dos(const DosConfig& config);

    // ---- program segment prefix --------------------------------------------
    uint16_t psp_segment() const { return psp_segment_; }
    uint8_t psp_byte(uint8_t offset) const { return psp_.byte(offset); }

    // ---- AH=30h --------------------------------------------------------------
    DosVersion version() const { return version_; }
    uint8_t oem_number() const { return version_.oem; }

    // ---- low memory -----------------------------------------------------------
    // How DOS reaches the machine's memory: the interrupt table and the PSP
    // as the program may have changed them. Sets the vectors DOS leaves for
    // a program it starts.
    void attach_memory(InterruptTable::Peek peek, InterruptTable::Poke poke);

    // ---- console: AH=02h, AH=09h ----------------------------------------------
    // The caller makes the call's break check first (break_check).
    void set_teletype(DosConsole::Teletype teletype) { console_.set_teletype(std::move(teletype)); }
    void set_host_echo(DosConsole::Teletype echo) { console_.set_host_echo(std::move(echo)); }
    void print_char(uint8_t c) { console_.print_char(c); }
    void print_string(const char* text) { console_.print_string(text); }
    const std::string& console_bytes() const { return console_.bytes(); }

    // ---- keys: AH=08h and the keyboard interrupt (dos_break.cpp) ---------------
    // AH=08h after the call's break check: the key, or a handler of the
    // program's that must run first (INT 1Bh for a Ctrl-Break pressed while
    // DOS waited, or INT 23h for a break sensed then), after which DOS starts
    // the call again. With the buffer empty the BIOS waits for the next key
    // pressed, with interrupts enabled; with none left to press the run
    // stops (RunStop{RunEnd::no_key}).
    struct KeyInput {
        std::optional<uint8_t> key;
        uint8_t vector = 0;  // of the handler to run when there is no key
        FarPointer handler;
    };
    KeyInput read_key();
    // The keyboard interrupt (INT 9) of each key pressed by bus cycle
    // `cycle`, in order; the PC calls it while interrupts are enabled, and
    // when they are enabled again for the keys pressed meanwhile. A
    // character goes into the buffer. Ctrl-Break empties the buffer, puts
    // 0000h in it and calls INT 1Bh: DOS's own handler sets its break flag;
    // any other handler is returned for the caller to run, and the keys
    // after it wait for the next call.
    std::optional<FarPointer> keyboard_interrupts(uint64_t cycle);
    bool key_pressed_by(uint64_t cycle) const {
        return keys_.pressed_by(cycle, console_.bytes().size());
    }
    // A key to press during the run, after those given before.
    void press(const TypedKey& key) { keys_.press(key); }
    // Who brings a key when the program waits with none left (KeyQueue).
    void set_key_wait(KeyQueue::KeyWait wait) { keys_.set_key_wait(std::move(wait)); }
    size_t keys_left() const { return keys_.keys_left(); }

    // ---- Ctrl-C and Ctrl-Break (dos_break.cpp) -----------------------------------
    // At the start of INT 21h function `function`. With BREAK off DOS looks
    // for a break only on the console functions, with BREAK on on every one;
    // never on 06h and 07h. A break is a Ctrl-C (03h) at the head of the
    // keyboard buffer, which DOS takes, or its break flag, which it clears.
    // DOS then prints "^C" CR LF and calls INT 23h: the command
    // interpreter's handler ends the program at once, with no cleanup (a
    // return code of 0 and RunStop{RunEnd::exit}); any other handler is
    // returned for the caller to run, and when it returns by IRET DOS starts
    // the call again from its break check.
    std::optional<FarPointer> break_check(uint8_t function);
    // AH=33h AL=00h and 01h.
    bool break_on() const { return break_on_; }
    void set_break_on(bool on) { break_on_ = on; }

    // ---- interrupt vectors: AH=25h, AH=35h --------------------------------------
    FarPointer vector(uint8_t number) const { return vectors_.get(number); }
    void set_vector(uint8_t number, FarPointer handler) { vectors_.set(number, handler); }

    // ---- files: AH=3Ch..42h ---------------------------------------------------
    DosResult create(std::string_view name) { return files_.create(name); }
    DosResult open(std::string_view name, uint8_t mode) { return files_.open(name, mode); }
    DosResult close(uint16_t handle) { return files_.close(handle); }
    DosResult read(uint16_t handle, void* buffer, uint16_t count) {
        return files_.read(handle, buffer, count);
    }
    DosResult write(uint16_t handle, const void* buffer, uint16_t count) {
        return files_.write(handle, buffer, count);
    }
    SeekResult seek(uint16_t handle, uint8_t origin, int32_t offset) {
        return files_.seek(handle, origin, offset);
    }
    unsigned files_open() const { return files_.files_open(); }
    const std::filesystem::path& drive_root() const { return files_.folder().root(); }
    const std::optional<FileTable::MissingFile>& last_missing_file() const {
        return files_.last_missing_file();
    }

    // ---- memory blocks: AH=48h, 49h, 4Ah --------------------------------------
    MemoryResult resize_block(uint16_t segment, uint16_t paragraphs) {
        return memory_.resize(segment, paragraphs);
    }
    MemoryResult allocate(uint16_t paragraphs) { return memory_.allocate(paragraphs); }
    DosResult free_block(uint16_t segment) { return memory_.free(segment); }
    const MemoryArena& memory() const { return memory_; }

    // ---- AH=4Ch ---------------------------------------------------------------
    // Records the return code and puts back vectors 22h..24h from the PSP,
    // as DOS does (INT 1Bh it leaves as the program set it); the caller ends
    // the run. Open files stay counted so the end state shows what the
    // program left open.
    void terminate(uint8_t return_code);
    std::optional<uint8_t> return_code() const { return return_code_; }
    // The first paragraph above the program's memory (PSP word 02h).
    uint16_t memory_top() const { return memory_top_; }

  private:
    std::optional<FarPointer> key_interrupt(const TypedKey& key);

    uint16_t psp_segment_;
    ProgramSegmentPrefix psp_;
    DosVersion version_;
    DosConsole console_;
    KeyQueue keys_;
    InterruptTable vectors_;
    InterruptTable::Peek peek_;
    bool break_on_;
    bool break_flag_ = false;
    uint16_t memory_top_;
    FileTable files_;
    MemoryArena memory_;
    std::optional<uint8_t> return_code_;
};

}  // namespace sim
