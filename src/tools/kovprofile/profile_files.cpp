/*
 * Turns a request into a profile on disk. The save file and the screen texts are read into one set
 * of facts, from which the board is learnt; then the place of the flash contents is settled, with
 * a copy made if needed, and the profile text is composed. That text goes through the board parser
 * before it is written, so a refused profile does not replace an existing one.
 */
#include "profile_files.h"

#include <fstream>
#include <iterator>

#include "profile_text.h"
#include "save_file.h"
#include "screen_facts.h"
#include "sim/board.h"

namespace kovprofile {

namespace {

namespace fs = std::filesystem;

// A file that cannot be opened leaves the stream failed and counts as different, so the caller
// refuses to replace it.
bool holds_bytes(const fs::path& path, const std::vector<uint8_t>& bytes) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<uint8_t> there{std::istreambuf_iterator<char>(in),
                                     std::istreambuf_iterator<char>()};
    return in && there == bytes;
}

void write_file(const fs::path& path, const char* data, size_t size, const char* what) {
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    file.write(data, static_cast<std::streamsize>(size));
    // One check covers all steps: a failed open or write leaves the stream failed, and the flush
    // brings out errors, such as a full disk, that buffering would hide until the destructor.
    if (!file.flush()) throw FileError(std::string("cannot write ") + what + " " + path.string());
}

std::string inputs_text(const ProfileRequest& request) {
    std::string text = "the save file " + request.save.filename().string();
    for (const ScreenText& s : request.screens)
        text += ", the screen text " + (s.name == "-" ? std::string("of the standard input")
                                                      : fs::path(s.name).filename().string());
    const size_t lines = request.lines.size();
    if (lines) text += ", " + std::to_string(lines) + " line" + (lines > 1 ? "s" : "") + " given";
    return text;
}

}  // namespace

WrittenProfile write_profile(const ProfileRequest& request) {
    const SaveFile save = read_save_file(request.save);
    ScreenFacts screen;
    // All texts add to the same facts, files first and single lines after them, so the order of
    // these two loops is the order the reader sees.
    for (const ScreenText& s : request.screens) read_screen_text(s.text, screen);
    for (const std::string& line : request.lines) read_screen_text(line, screen);

    WrittenProfile written;
    written.board = learn_board(save, screen, request.options);
    written.profile =
        request.out.empty() ? fs::path(request.save).replace_extension(".toml") : request.out;

    // The profile names its flash contents by a name in its own folder: the
    // save file's when it lies there, else a copy beside the profile.
    std::error_code error;
    // Both paths are made absolute and canonical so that links and relative spellings of one
    // folder compare equal. A bare "board.toml" would otherwise have an empty parent path.
    const fs::path folder =
        fs::weakly_canonical(fs::absolute(written.profile).parent_path(), error);
    const fs::path saved = fs::weakly_canonical(fs::absolute(request.save), error);
    ProfileNames names;
    names.name = request.name.empty() ? written.profile.stem().string() : request.name;
    names.inputs = inputs_text(request);
    names.contents = saved.filename().string();
    // A file name that itself contains ".." is copied too, even from the same folder. For
    // board.toml the copy is board.rom.
    if (saved.parent_path() != folder || names.contents.find("..") != std::string::npos) {
        const fs::path copy = folder / (written.profile.stem().string() + ".rom");
        // An existing copy with the same bytes is accepted, so the tool can be run again with the
        // same input.
        if (fs::exists(copy, error) && !holds_bytes(copy, save.bytes))
            throw FileError(copy.string() +
                            " exists and holds other bytes than the save file: the profile's "
                            "copy of the flash would replace it");
        write_file(copy, reinterpret_cast<const char*>(save.bytes.data()), save.bytes.size(),
                   "the profile's copy of the flash");
        written.copy = copy;
        names.contents = copy.filename().string();
    }

    const std::string text = profile_text(written.board, save, names);
    try {
        // Only the exception matters here; the parsed board is dropped.
        sim::parse_board(text, folder, written.profile.string());
    } catch (const sim::BoardError& e) {
        throw ProfileRefused(std::string("the board parser refuses the profile made: ") + e.what());
    }
    write_file(written.profile, text.data(), text.size(), "the profile");
    return written;
}

}  // namespace kovprofile
