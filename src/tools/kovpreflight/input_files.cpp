/*
 * Turns bad input into an InputError before a run starts. The file reader tests what the path
 * names, then its size, then that the bytes read match that size, so its callers get the full
 * contents or an exception. The image size check needs only a number. The option check rebuilds
 * the command tail and lets the verdict library's grammar name the job, returning normally only
 * for an update. Nothing is kept between calls.
 */
#include "input_files.h"

#include <filesystem>
#include <fstream>
#include <iterator>

#include "dry_run.h"
#include "kovimg/rom_layout.h"
#include "verdict/tail_request.h"

namespace kovpreflight {

std::vector<uint8_t> read_input_file(const std::string& what, const std::string& path,
                                     uint64_t largest) {
    namespace fs = std::filesystem;
    // The error_code overload keeps a failed lookup from throwing filesystem_error. Links are
    // followed, so a link to a regular file passes.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (!fs::exists(status)) throw InputError(what + " does not exist");
    if (fs::is_directory(status)) throw InputError(what + " is a folder, not a file");
    if (!fs::is_regular_file(status)) throw InputError(what + " is a device or a pipe, not a file");
    const uint64_t size = fs::file_size(path, error);
    if (error) throw InputError("cannot read " + what + ": " + error.message());
    // The limit is applied to the reported size, so an oversized file is refused before its bytes
    // are taken into memory.
    if (size > largest)
        throw InputError(what + " holds " + std::to_string(size) + " bytes, more than " +
                         std::to_string(largest));
    std::ifstream in(path, std::ios::binary);
    if (!in) throw InputError("cannot read " + what);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), {});
    // Comparing the count with the earlier size catches a file that shrank or grew between the two
    // steps, as well as a read that stopped early.
    if (in.bad() || bytes.size() != size) throw InputError("cannot read " + what);
    return bytes;
}

void check_image_size(const std::string& what, uint64_t size) {
    if (size == 0) throw InputError(what + " is empty");
    // With 64 KiB blocks, 131072 bytes pass as two blocks and 100000 are refused, leaving a
    // remainder of 34464.
    if (size % kovimg::top_block_size != 0)
        throw InputError(what + " holds " + std::to_string(size) +
                         " bytes, which no flash image can: an image is whole 64K blocks");
    if (size > kovimg::largest_flash_size)
        throw InputError(what + " holds " + std::to_string(size) +
                         " bytes, more than the largest flash part (1M)");
}

void check_options(const std::vector<std::string>& options, uint8_t dos_oem_number) {
    // This comes ahead of the grammar so that the refusal can show the right spelling: '-B' is
    // answered with '/-B'. A lone '-' is left to the grammar.
    for (const std::string& o : options)
        if (o.size() > 1 && o[0] == '-')
            throw InputError("'" + o + "' is not an option of the utility, whose options start " +
                             "with a slash: write /" + o);
    // Each option is preceded by a blank, so the messages drop the first character. The usage case
    // tests for an empty string first, because substr(1) on one throws std::out_of_range.
    std::string typed;
    for (const std::string& o : options) typed += " " + o;
    const verdict::TailRequest request =
        verdict::read_tail_request(tail_characters(options), dos_oem_number);
    switch (request.job) {
        case verdict::Job::update:
            return;
        case verdict::Job::usage:
            throw InputError("the utility would refuse '" + typed.substr(typed.empty() ? 0 : 1) +
                             "' and show its usage screen: its update options are /-B, /-N, "
                             "/K, /C, /R, /O and /A, one blank between them");
        case verdict::Job::mac_error:
            throw InputError("the utility refuses '" + typed.substr(1) +
                             "': \"Incorrect MAC code.\"");
        default:
            throw InputError("'" + typed.substr(1) +
                             "' asks the utility for no update (/S, /L, /I, /G and /M do "
                             "other jobs): the preflight judges an update");
    }
}

}  // namespace kovpreflight
