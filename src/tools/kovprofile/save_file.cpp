/*
 * Loads a saved flash image, accepting it only when its length is that of a modelled part. The
 * length is checked first, then the bytes are read and counted against it, and only then are the
 * records and the first word taken from them. A failed check throws SaveFileError with a message
 * naming the file, so no partly filled SaveFile is returned.
 */
#include "save_file.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

#include "sim/devices/flash/flash_model.h"

namespace kovprofile {

namespace {

std::set<uint32_t> part_sizes() {
    std::set<uint32_t> sizes;
    for (const sim::FlashModel* m = sim::flash_models; m->name; ++m) sizes.insert(m->size);
    return sizes;
}

std::string size_list(const std::set<uint32_t>& sizes) {
    std::string list;
    for (uint32_t size : sizes) {
        if (!list.empty()) list += ", ";
        // 0x40000 is no whole number of MiB and prints as "256 KiB"; 0x100000 prints as "1 MiB".
        list += size % 0x100000 == 0 ? std::to_string(size / 0x100000) + " MiB"
                                     : std::to_string(size / 1024) + " KiB";
    }
    return list;
}

}  // namespace

SaveFile read_save_file(const std::filesystem::path& path) {
    std::error_code error;
    const auto status = std::filesystem::status(path, error);
    if (!std::filesystem::is_regular_file(status))
        throw SaveFileError(
            "the save file " + path.string() +
            (std::filesystem::exists(status) ? " is not a regular file" : " does not exist"));
    // The size is looked at before anything is read: a flash is at most 1 MiB.
    const uintmax_t size = std::filesystem::file_size(path, error);
    const std::set<uint32_t> sizes = part_sizes();
    // The cast keeps the low 32 bits, so a file of 4 GiB plus a part's size would pass the lookup;
    // comparing the full size with the largest part refuses it. An empty set fails the lookup
    // first, so rbegin is not reached.
    if (error || !sizes.contains(static_cast<uint32_t>(size)) || size > *sizes.rbegin())
        throw SaveFileError("the save file " + path.string() + " holds " + std::to_string(size) +
                            " bytes, the size of no flash part (" + size_list(sizes) +
                            "): it is no save of a flash");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw SaveFileError("cannot read the save file " + path.string());
    SaveFile save;
    save.path = path;
    save.bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (save.bytes.size() != size)
        throw SaveFileError("the save file " + path.string() + " changed while it was read");
    save.records = kovimg::inspect_image(save.bytes, 0x10000);
    // Low byte first: bytes 34 12 give 0x1234.
    save.array_word = static_cast<uint16_t>(save.bytes[1] << 8 | save.bytes[0]);
    return save;
}

}  // namespace kovprofile
