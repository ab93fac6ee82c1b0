// What every harness shares: a drive folder kept for the whole fuzzing
// process, the failure that stops the fuzzer with a reason, and the checks a
// whole simulated run must pass whatever its input: it ends through the
// program's single exit with a message of the catalogue (or one of the quiet
// ends), leaves no DOS handle open, and leaves the flash untouched wherever
// the run had no business writing.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "flash_checks.h"
#include "kovrom/run/messages.h"
#include "sim/session.h"

namespace kovrom_fuzz {

// A host folder serving as the DOS drive, made once and emptied and refilled
// for every input.
class ScratchDrive {
  public:
    ScratchDrive();
    ~ScratchDrive();
    ScratchDrive(const ScratchDrive&) = delete;
    ScratchDrive& operator=(const ScratchDrive&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Removes everything in the folder, then writes `files` (name -> bytes).
    void reset(const std::map<std::string, std::string>& files) const;
    // Every regular file below the folder: relative generic name -> bytes.
    std::map<std::string, std::string> files() const;

    // Each file's size and time of last write: a cheap way to tell whether
    // a run changed the drive at all.
    struct Stamp {
        uintmax_t size;
        std::filesystem::file_time_type written;
        bool operator==(const Stamp&) const = default;
    };
    std::map<std::string, Stamp> stamps() const;

  private:
    std::filesystem::path path_;
};

// The message the run left pending and whether its exit printed it.
struct EndOfRun {
    bool printed = false;
    kovrom::Message message = kovrom::Message::usage;
};

// Fails unless the run ended as a program run may end: through the exit
// (with a catalogue message whose stored text reached the console, or
// quietly), by the reset the R option asks for after a verified update (the
// caller checks the flash), or at a key request with no key left. A watchdog expiry or a fault of
// the machine is a failure. No DOS handle may be left open.
// With `budget_cut` set, a watchdog stop inside the update passes (see
// budget_spent_in_update) is also a way to end.
EndOfRun check_run_end(const sim::SessionResult& result, bool budget_cut = false);

// A run budget cut the run short inside the update's erase, program or
// verify pass (the message it had pending names the pass), not before it.
bool budget_spent_in_update(const sim::SessionResult& result);

// Fails unless `after` equals `before` and the part saw no erase or program.
void check_flash_untouched(const std::vector<uint8_t>& before, const sim::SessionResult& result,
                           std::string_view why);

}  // namespace kovrom_fuzz
