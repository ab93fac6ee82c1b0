// The simulated DOS a .COM program sees: its program segment prefix with the
// command tail, the version call, console output, key input from a queue,
// handle calls on files of a host folder, memory blocks and terminate. It
// knows nothing of the machine around it: the PC connects the console to its
// text screen, routes INT 21h calls here, and ends the run when the program
// terminates.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "sim/dos/dos_console.h"
#include "sim/dos/dos_result.h"
#include "sim/dos/file_table.h"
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
    std::string keys;  // bytes for AH=08h, in order
    uint16_t psp_segment = 0x0800;
    uint16_t memory_top = 0xA000;  // first paragraph above conventional memory
    uint32_t drive_capacity = FileTable::default_drive_capacity;
    FileFaults file_faults;
    MemoryFaults memory_faults;
};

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

    // ---- console: AH=02h, AH=09h, AH=08h -------------------------------------
    void set_teletype(DosConsole::Teletype teletype) { console_.set_teletype(std::move(teletype)); }
    void set_host_echo(DosConsole::Teletype echo) { console_.set_host_echo(std::move(echo)); }
    void print_char(uint8_t c) { console_.print_char(c); }
    void print_string(const char* text) { console_.print_string(text); }
    const std::string& console_bytes() const { return console_.bytes(); }
    // Throws RunStop{RunEnd::no_key} when the queue is empty. AH=08h checks
    // for Ctrl-C: that key ends the program through DOS's break handler
    // (RunStop{RunEnd::exit}, return code 0) after echoing "^C".
    uint8_t read_key();
    size_t keys_left() const { return keys_.keys_left(); }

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
    // Records the return code; the caller ends the run. Open files stay
    // counted so the end state shows what the program left open.
    void terminate(uint8_t return_code) { return_code_ = return_code; }
    std::optional<uint8_t> return_code() const { return return_code_; }

  private:
    uint16_t psp_segment_;
    ProgramSegmentPrefix psp_;
    DosVersion version_;
    DosConsole console_;
    KeyQueue keys_;
    FileTable files_;
    MemoryArena memory_;
    std::optional<uint8_t> return_code_;
};

}  // namespace sim
