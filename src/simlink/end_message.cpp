/*
 * Works out from the console bytes how a run ended. The catalogue's stored texts are compared with
 * the console unaltered, and only a match is then turned into plain text and given a kind. The way
 * the run ended picks the path: a reset looks for the verify message and what follows it, an exit
 * compares the console's tail, and other ends leave the outcome as it was.
 */
#include "simlink/end_message.h"

#include "kovrom/run/run_state.h"
#include "sim/devices/cp437.h"

namespace simlink {

namespace {

using kovrom::Message;

constexpr std::string_view error_prefix = "- ERROR -";

// The messages that report a finished job; every other message but the
// usage text reports why the run stopped.
constexpr Message success_messages[] = {
    Message::flash_complete,
    Message::rom_saving_successful,
    Message::gpnv_area_erased,
    Message::update_complete,
};

// The view excludes the "$" and points into the catalogue's own text, which must contain a "$" for
// the scan to end.
std::string_view stored_text(Message message) {
    const char* text = kovrom::message_text(message);
    size_t length = 0;
    while (text[length] != '$') ++length;
    return {text, length};
}

// Strips spaces only; a line of nothing but spaces comes back empty, which plain_message_text
// relies on to skip it.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    return text;
}

}  // namespace

std::string plain_message_text(Message message) {
    // The stored texts end at their "$", with no NUL behind it.
    const char* text = kovrom::message_text(message);
    size_t length = 0;
    while (text[length] != '$') ++length;
    const std::string_view stored(text, length);
    std::string plain;
    size_t start = 0;
    // A CR LF pair yields an empty piece between its two characters, which is dropped. A stored "-
    // ERROR - Disk" CR LF " full" thus becomes "Disk full". When start equals the size, one last
    // empty piece is taken, and start then passes the size and ends the loop.
    while (start <= stored.size()) {
        size_t end = stored.find_first_of("\r\n", start);
        if (end == std::string_view::npos) end = stored.size();
        std::string_view line = trimmed(stored.substr(start, end - start));
        if (line.substr(0, error_prefix.size()) == error_prefix)
            line = trimmed(line.substr(error_prefix.size()));
        if (!line.empty()) {
            if (!plain.empty()) plain += ' ';
            plain += sim::cp437_text_to_utf8(line);
        }
        start = end + 1;
    }
    return plain;
}

const char* message_kind(Message message) {
    if (message == Message::usage) return "usage";
    // A new message that reports success must be added to the list, or it counts as an error here
    // and in reached_before_reset.
    for (Message success : success_messages)
        if (message == success) return "success";
    return "error";
}

std::string pending_message_text() {
    return plain_message_text(kovrom::run.pending_message);
}

std::optional<Message> message_ending(std::string_view console) {
    // The exit prints only the usage text, an outcome or an error: they
    // stand from flash_complete on in the catalogue.
    std::optional<Message> printed;
    size_t printed_length = 0;
    auto consider = [&](Message message) {
        const char* text = kovrom::message_text(message);
        size_t length = 0;
        while (text[length] != '$') ++length;
        // With printed_length starting at 0, this also rejects empty texts, and of two equally
        // long matches the first stays. The size test must come before the subtraction below,
        // which would wrap for a text longer than the console.
        if (length <= printed_length || length > console.size()) return;
        if (console.substr(console.size() - length) != std::string_view(text, length)) return;
        printed = message;
        printed_length = length;
    };
    consider(Message::usage);
    for (auto m = static_cast<unsigned>(Message::flash_complete);
         m < static_cast<unsigned>(Message::count); ++m)
        consider(static_cast<Message>(m));
    return printed;
}

EndMessage end_message_from_console(std::string_view console) {
    EndMessage end;
    const std::optional<Message> printed = message_ending(console);
    if (!printed) return end;
    end.text = plain_message_text(*printed);
    end.kind = message_kind(*printed);
    return end;
}

std::string reached_before_reset(std::string_view console) {
    // The last occurrence counts, so errors printed before the final verification do not matter.
    const size_t verify = console.rfind(stored_text(Message::verify_rom_data_now));
    if (verify == std::string_view::npos) return "none";
    const std::string_view after =
        console.substr(verify + stored_text(Message::verify_rom_data_now).size());
    for (auto m = static_cast<unsigned>(Message::flash_complete);
         m < static_cast<unsigned>(Message::count); ++m) {
        const auto message = static_cast<Message>(m);
        const std::string_view text = stored_text(message);
        // An empty text would be found in any console and force "none". Success texts are passed
        // over because they do not contradict a verified update.
        if (text.empty() || std::string_view(message_kind(message)) == "success") continue;
        if (after.find(text) != std::string_view::npos) return "none";
    }
    if (after.find(stored_text(Message::usage)) != std::string_view::npos) return "none";
    return "verified-update";
}

bool cancelled_at_warning(std::string_view console) {
    return console.ends_with(stored_text(Message::no_mac_code_warning));
}

void take_end_message_from_console(sim::RunOutcome& outcome, std::string_view console) {
    if (outcome.end == sim::RunEnd::reset) outcome.reached = reached_before_reset(console);
    if (outcome.end != sim::RunEnd::exit) return;
    const EndMessage end = end_message_from_console(console);
    outcome.end_message = end.text;
    outcome.end_kind = end.kind;
    // The warning waits for Enter or Esc; a return to DOS right after it,
    // with nothing printed, is the Esc that cancels the update.
    if (!end.text && cancelled_at_warning(console)) outcome.end_kind = "cancelled";
}

}  // namespace simlink
