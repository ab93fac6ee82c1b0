/*
 * Keeps a temporary host folder as the drive's contents and judges a finished simulated run from
 * its SessionResult. A harness refills the folder with reset() before a run and can compare
 * files() or stamps() taken before and after it. check_run_end() sorts runs by how they stopped,
 * asks budget_spent_in_update() about a watchdog stop, and returns the printed message for the
 * caller's further checks. A check that does not hold aborts through fail(), so the statements
 * after it can rely on it.
 */
#include "fuzz_support.h"

#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>

#include "simlink/end_message.h"

namespace fs = std::filesystem;

namespace kovrom_fuzz {

using kovrom::Message;

ScratchDrive::ScratchDrive() {
    std::string pattern = (fs::temp_directory_path() / "kovrom-fuzz-XXXXXX").string();
    // mkdtemp replaces the X's in place, so it needs a writable buffer, and `pattern` holds the
    // real folder name afterwards.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make a drive folder");
    path_ = pattern;
}

ScratchDrive::~ScratchDrive() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error, which would end
    // the process if it left a destructor.
    fs::remove_all(path_, ignored);
}

void ScratchDrive::reset(const std::map<std::string, std::string>& files) const {
    // Only the children go; the folder itself stays, so path_ remains valid for the next input.
    for (const auto& entry : fs::directory_iterator(path_)) fs::remove_all(entry.path());
    for (const auto& [name, bytes] : files) {
        const fs::path host = path_ / name;
        // A name may hold subfolders, and ofstream does not create them.
        fs::create_directories(host.parent_path());
        std::ofstream(host, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

std::map<std::string, std::string> ScratchDrive::files() const {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(path_)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // Relative names with forward slashes have the same form as the keys given to reset(), so
        // the two maps can be compared.
        files[fs::relative(entry.path(), path_).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

std::map<std::string, ScratchDrive::Stamp> ScratchDrive::stamps() const {
    std::map<std::string, Stamp> stamps;
    for (const auto& entry : fs::recursive_directory_iterator(path_))
        if (entry.is_regular_file())
            stamps[fs::relative(entry.path(), path_).generic_string()] =
                Stamp{entry.file_size(), entry.last_write_time()};
    return stamps;
}

bool budget_spent_in_update(const sim::SessionResult& result) {
    const sim::RunOutcome& outcome = result.outcome;
    // A printed ending message means the run had already reached its exit, so the budget did not
    // run out inside the update.
    if (outcome.end != sim::RunEnd::watchdog || simlink::message_ending(result.console))
        return false;
    if (!outcome.pending_at_stop) return false;
    constexpr Message in_update[] = {
        Message::erase_flash_part_fail, Message::write_flash_part_fail, Message::read_file_fail,
        Message::flash_rom_cannot_be_programmed, Message::flash_complete};
    for (Message m : in_update)
        if (simlink::plain_message_text(m) == *outcome.pending_at_stop) return true;
    return false;
}

EndOfRun check_run_end(const sim::SessionResult& result, bool budget_cut) {
    const sim::RunOutcome& outcome = result.outcome;
    EndOfRun end;
    // What the exit printed, as the console shows it.
    const std::optional<Message> printed = simlink::message_ending(result.console);
    end.printed = printed.has_value();
    if (end.printed) end.message = *printed;
    // Set before the first check so that a failure below carries it; the empty string clears the
    // note of an earlier run.
    set_failure_note(end.printed ? "the run ended with message " +
                                       std::to_string(static_cast<unsigned>(end.message))
                                 : std::string());
    switch (outcome.end) {
        case sim::RunEnd::exit:
        case sim::RunEnd::reset:
        case sim::RunEnd::no_key:
            break;
        case sim::RunEnd::watchdog:
            // Without `budget_cut`, every watchdog stop falls through to the failure.
            if (budget_cut && budget_spent_in_update(result)) break;
            [[fallthrough]];
        default:
            fail("the run ended by '" + std::string(sim::run_end_name(outcome.end)) +
                 "': " + outcome.message);
    }
    if (end.printed) {
        require(end.message < Message::count, "the pending message is outside the catalogue");
        require(outcome.end_message.has_value() && !outcome.end_message->empty(),
                "a printed message with no text");
    }
    // The R option resets at once after the verify, so nothing is printed.
    if (outcome.end != sim::RunEnd::exit)
        require(!end.printed, "the machine went on after the exit printed its message");
    // A reset or a key request left waiting closes nothing; the exit does.
    if (outcome.end == sim::RunEnd::exit)
        require(result.machine.files_open == 0, "a DOS handle is left open at the end");
    return end;
}

void check_flash_untouched(const std::vector<uint8_t>& before, const sim::SessionResult& result,
                           std::string_view why) {
    require(result.flash == before, std::string("the flash changed: ") + std::string(why));
    // Equal bytes are not enough: an erase followed by programming the same contents passes the
    // comparison above but leaves these counters above zero.
    require(result.machine.erase_operations == 0 && result.machine.program_operations == 0,
            std::string("the part was erased or programmed: ") + std::string(why));
}

}  // namespace kovrom_fuzz
