// A simulated PC bound as the core's machine, for calling the core's routines
// directly outside a whole run. The run state starts fresh and is mapped into
// the program's data; DOS works on a temporary drive removed afterwards.
#pragma once

#include <filesystem>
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
#include "support/temp_drive.h"
#include "support/trace_lines.h"

namespace kovrom_test {

class BoundMachine {
  public:
    explicit BoundMachine(const sim::Board& board, const sim::FileFaults& faults = {})
        : BoundMachine(faults, board) {}
    explicit BoundMachine(const sim::FileFaults& faults = {},
                          const sim::Board& board = sim::default_board())
        : drive_("unit") {
        sim::DosConfig config;
        config.drive_folder = drive_.path();
        config.file_faults = faults;
        pc_ = std::make_unique<sim::Pc>(board, config);
        guard_ = std::make_unique<simlink::CurrentPcGuard>(*pc_);
        // Where a run keeps its state, so that the descriptor table and the
        // MAC record store are found in the program's data by far accesses.
        simlink::map_fresh_run_state(*pc_);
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
        drive_.put(name, bytes);
    }
    // DOS's read-only attribute: the host file loses its owner write bit.
    void make_read_only(const std::string& name) const {
        std::filesystem::permissions(drive_.path() / name, std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::remove);
    }
    bool has_file(const std::string& name) const { return drive_.has(name); }
    std::string file(const std::string& name) const { return drive_.get(name); }

  private:
    // Destroyed in reverse order: the binding, then the PC, then its drive.
    TempDrive drive_;
    std::unique_ptr<sim::Pc> pc_;
    std::unique_ptr<simlink::CurrentPcGuard> guard_;
    size_t console_seen_ = 0;
    std::ostringstream trace_;
};

}  // namespace kovrom_test
