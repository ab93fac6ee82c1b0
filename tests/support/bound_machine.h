// A simulated PC bound as the core's machine, for calling driver routines
// directly outside a whole run. The run state starts fresh; DOS works on a
// temporary drive folder removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kovrom/run/run_state.h"
#include "sim/board.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"
#include "simlink/binding.h"
#include "simlink/current_pc.h"
#include "support/trace_lines.h"

namespace kovrom_test {

class BoundMachine {
  public:
    explicit BoundMachine(const sim::Board& board, const sim::FileFaults& faults = {})
        : BoundMachine(faults, board) {}
    explicit BoundMachine(const sim::FileFaults& faults = {},
                          const sim::Board& board = sim::default_board()) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "kovrom-unit-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("no drive folder");
        drive_ = pattern;
        sim::DosConfig config;
        config.drive_folder = drive_;
        config.file_faults = faults;
        pc_ = std::make_unique<sim::Pc>(board, config);
        guard_ = std::make_unique<simlink::CurrentPcGuard>(*pc_);
        kovrom::reset_run_state();
        // Where a run keeps its state, so that the descriptor table and the
        // MAC record store are found in the program's data by far accesses.
        pc_->map_program_data(simlink::run_state_offset,
                              {reinterpret_cast<uint8_t*>(&kovrom::run), sizeof(kovrom::RunState)});
    }
    ~BoundMachine() {
        guard_.reset();
        pc_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(drive_, ignored);
    }
    BoundMachine(const BoundMachine&) = delete;
    BoundMachine& operator=(const BoundMachine&) = delete;

    sim::Pc& pc() { return *pc_; }
    // Bus cycles from now on, one line each without its time stamp.
    void record_cycles() { pc_->trace().set_sink(&trace_); }
    std::vector<std::string> take_cycles() {
        std::vector<std::string> lines = untimed_trace_lines(trace_.str());
        trace_.str("");
        return lines;
    }
    // Everything written through DOS so far; `take_console` also forgets it.
    std::string console() const { return pc_->dos().console_bytes().substr(console_seen_); }
    std::string take_console() {
        std::string bytes = console();
        console_seen_ = pc_->dos().console_bytes().size();
        return bytes;
    }

    void put_file(const std::string& name, const std::string& bytes) const {
        std::ofstream(drive_ / name, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    // DOS's read-only attribute: the host file loses its owner write bit.
    void make_read_only(const std::string& name) const {
        std::filesystem::permissions(drive_ / name, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    bool has_file(const std::string& name) const { return std::filesystem::exists(drive_ / name); }
    std::string file(const std::string& name) const {
        std::ifstream in(drive_ / name, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

  private:
    std::filesystem::path drive_;
    std::unique_ptr<sim::Pc> pc_;
    std::unique_ptr<simlink::CurrentPcGuard> guard_;
    size_t console_seen_ = 0;
    std::ostringstream trace_;
};

// Sets the name the ROM file routines use, as the parser leaves it.
inline void name_rom_file(const std::string& name) {
    ASSERT_LE(name.size(), 62u);
    std::copy(name.begin(), name.end(), kovrom::run.rom_file.file_name);
    kovrom::run.rom_file.file_name[name.size()] = '\0';
}

}  // namespace kovrom_test
