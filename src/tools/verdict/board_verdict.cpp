/*
 * Turns a run's inputs into one Verdict, which the report and the summary then only read. The
 * command tail gives the request; the request and the area sizes give the kept ranges, and the
 * carried ranges come from the MAC records. The flash is then compared with its state at power-on
 * inside the kept ranges and with the image outside both sets. Optional fields stay empty where a
 * question does not apply or cannot be answered, which is distinct from false.
 */
#include "board_verdict.h"

#include <algorithm>

#include "kovimg/rom_layout.h"
#include "sim/firmware/firmware_shadow.h"

namespace verdict {

namespace {

constexpr uint64_t top = 0x1'0000'0000ull;
// Without known sizes the boot block is taken as the whole top 64 KiB, where
// an image keeps it.
constexpr uint32_t top_block = 0x10000;
constexpr uint32_t checksum_field_size = 4;

uint32_t base_of(std::span<const uint8_t> flash) {
    return static_cast<uint32_t>(top - flash.size());
}

bool inside(const std::vector<AddressRange>& ranges, uint32_t address) {
    return std::any_of(ranges.begin(), ranges.end(), [address](const AddressRange& r) {
        return address >= r.first && address <= r.last;
    });
}

// A flash under 64 KiB is taken whole, because last() may not ask for more bytes than the span
// has. Offsets found in the block count from its own start, not from the flash's.
std::span<const uint8_t> top_block_of(std::span<const uint8_t> flash) {
    return flash.size() < top_block ? flash : flash.last(top_block);
}

// The MAC record of `flash` (and, for class 38h firmware, the boot block
// checksum field behind it) as ranges; none without a record.
void add_records(std::span<const uint8_t> flash, bool checksum_class,
                 std::vector<AddressRange>& ranges) {
    const auto block = top_block_of(flash);
    const auto record = kovimg::find_mac_record(block);
    if (!record) return;
    const uint32_t block_base = static_cast<uint32_t>(top - block.size());
    // The last address is included: offset 100h and length 6 in a 64 KiB block give
    // FFFF0100-FFFF0105. Taking at least 1 as the length keeps the last address from falling below
    // the first.
    ranges.push_back({"MAC record", block_base + record->offset,
                      block_base + record->offset + std::max<uint32_t>(record->length, 1) - 1});
    if (!checksum_class) return;
    const uint32_t field = block_base + kovimg::checksum_field(block);
    ranges.push_back({"boot block checksum", field, field + checksum_field_size - 1});
}

// What an update or the M option through the service rightly changes beside
// the image: the board's record carried over, its checksum refreshed. Only
// when the board's flash held a record at power-on.
std::vector<AddressRange> carried_ranges(const RunInputs& in, const TailRequest& request) {
    std::vector<AddressRange> ranges;
    if (!through_service(in.board, request) || !kovimg::find_mac_record(top_block_of(in.before)))
        return ranges;
    // The class is taken from the flash at power-on as the board's shadow shows it, not from the
    // image: the firmware running during the update decides whether the checksum range is added.
    const sim::FirmwareShadow running(in.before, in.board.firmware_overrides, in.board.service);
    const bool checksum_class = running.bytes()[kovimg::class_offset] == kovimg::checksum_class;
    // For an update the record's place is looked up in the image, whose layout the flash has
    // afterwards; the M option leaves the old layout, so there the flash at power-on is searched.
    if (request.job == Job::update && in.image.size() == in.after.size())
        add_records(in.image, checksum_class, ranges);
    if (request.job == Job::mac_code) add_records(in.before, checksum_class, ranges);
    return ranges;
}

std::string range_text(const AddressRange& r) {
    return r.name + " " + hex_address(r.first) + "-" + hex_address(r.last);
}

// Joins two ranges as "a and b" and three as "a, b and c"; no ranges give an empty text.
std::string ranges_text(const std::vector<AddressRange>& ranges) {
    std::string text;
    for (size_t i = 0; i < ranges.size(); ++i)
        text += (i == 0 ? "" : i + 1 == ranges.size() ? " and " : ", ") + range_text(ranges[i]);
    return text;
}

nlohmann::json ranges_json(const std::vector<AddressRange>& ranges) {
    nlohmann::json list = nlohmann::json::array();
    for (const AddressRange& r : ranges)
        list.push_back(
            {{"area", r.name}, {"first", hex_address(r.first)}, {"last", hex_address(r.last)}});
    return list;
}

// An empty optional becomes null, so a reader of the report can tell "not judged" from false.
template <typename T>
nlohmann::json optional_json(const std::optional<T>& value) {
    return value ? nlohmann::json(*value) : nlohmann::json(nullptr);
}

}  // namespace

Verdict judge_run(const RunInputs& in) {
    Verdict v;
    v.request = read_tail_request(in.tail, in.board.dos_oem_number);
    v.flash_changed =
        !std::equal(in.before.begin(), in.before.end(), in.after.begin(), in.after.end());
    // Sizes given by the caller win over both the service's and the part's.
    const std::optional<AreaSizes> sizes = in.sizes ? in.sizes : area_sizes(in.board, v.request);
    const auto size = static_cast<uint32_t>(in.after.size());
    // Three outcomes for kept: ranges worked out from known sizes; an empty list when the sizes
    // are unknown but nothing had to be kept; and no value when the run had to keep an area whose
    // place is unknown.
    const bool keeps = v.request.keep_boot_block || v.request.keep_nvram;
    if (sizes)
        v.kept = kept_ranges(v.request, *sizes, size);
    else if (!keeps || (v.request.job != Job::update && v.request.job != Job::mac_code))
        v.kept = std::vector<AddressRange>{};
    v.carried = carried_ranges(in, v.request);

    const uint32_t base = base_of(in.after);
    if (v.kept && !v.kept->empty() && in.before.size() == in.after.size()) {
        v.kept_intact = true;
        // The flag in the loop's condition ends the scan at the first difference, so the address
        // recorded is the lowest one. With 256 KiB, offset 3C000h is reported as FFFFC000.
        for (uint32_t o = 0; o < size && *v.kept_intact; ++o)
            if (in.after[o] != in.before[o] && inside(*v.kept, base + o)) {
                v.kept_intact = false;
                v.kept_changed_at = base + o;
            }
    }
    // Without known kept ranges, a difference from the image could be an area rightly left alone,
    // so no answer is given. An empty list is enough to go on.
    if (v.request.job == Job::update && in.image.size() == in.after.size() && v.kept) {
        v.matches_image = true;
        for (uint32_t o = 0; o < size && *v.matches_image; ++o)
            if (in.after[o] != in.image[o] && !inside(*v.kept, base + o) &&
                !inside(v.carried, base + o)) {
                v.matches_image = false;
                v.image_differs_at = base + o;
            }
    }
    const uint32_t boot_block = sizes ? sizes->boot_block : top_block;
    // Only the carried ranges are set aside. A kept boot block needs no exception, as it matches
    // the flash at power-on.
    v.start = check_start(in.board, in.before, in.after, in.image, boot_block, v.carried);
    return v;
}

nlohmann::json report_keys(const Verdict& v) {
    nlohmann::json keys;
    keys["board_would_start"] = v.start.would_start;
    keys["board_start_problems"] = v.start.problems;
    keys["flash_matches_image"] = optional_json(v.matches_image);
    keys["image_differs_at"] =
        v.image_differs_at ? nlohmann::json(hex_address(*v.image_differs_at)) : nullptr;
    keys["kept_ranges"] = v.kept ? ranges_json(*v.kept) : nlohmann::json(nullptr);
    keys["kept_areas_intact"] = optional_json(v.kept_intact);
    keys["carried_ranges"] = ranges_json(v.carried);
    keys["verdict"] = summary(v);
    return keys;
}

std::string summary(const Verdict& v) {
    std::string text = v.start.would_start ? "the board would start at the next power-on"
                                           : "the board would NOT start at the next power-on: ";
    for (size_t i = 0; i < v.start.problems.size(); ++i)
        text += (i == 0 ? "" : "; ") + v.start.problems[i];
    const std::string kept =
        v.kept && !v.kept->empty() ? " outside the kept " + ranges_text(*v.kept) : "";
    // An empty optional equals neither true nor false, so a run that was not compared falls
    // through to the last case. Where the result is false, judge_run has set the address along
    // with it, and the dereference relies on that.
    if (v.matches_image == true)
        text += "; the flash holds the image" + kept;
    else if (v.matches_image == false)
        text += "; the flash differs from the image at " + hex_address(*v.image_differs_at) + kept;
    else if (!v.flash_changed)
        text += "; the flash is as it was";
    if (v.kept_intact == false)
        text += "; the kept area changed at " + hex_address(*v.kept_changed_at);
    if (!v.kept) text += "; the areas to keep on this part are not known";
    return text;
}

// An unchanged flash can still be worth a line: if its size code already read FFh at power-on, the
// start check fails.
bool worth_telling(const Verdict& v) {
    return v.flash_changed || !v.start.would_start;
}

}  // namespace verdict
