/*
 * Judges the flash a run left by three separate tests: the two firmware bytes, the reset vector
 * and the boot block. Each passes when the bytes agree with the flash at power-on or with the
 * image. The tests do not stop at the first failure, so the result can list several problems.
 */
#include "board_start.h"

#include <algorithm>
#include <cstdio>
#include <optional>

#include "kovimg/rom_layout.h"
#include "sim/firmware/firmware_shadow.h"

namespace verdict {

namespace {

// What erased flash reads: no firmware keeps it in these bytes.
constexpr uint8_t erased = 0xFF;
// The processor starts at F000:FFF0, the last 16 bytes of the flash.
constexpr uint32_t reset_vector_size = 16;

struct FirmwareBytes {
    uint8_t size_code = 0;
    uint8_t firmware_class = 0;
    bool operator==(const FirmwareBytes&) const = default;
};

// The two bytes as the board's firmware reads them at power-on: from its
// shadow of the flash's top 64 KiB, with the board's own patches.
FirmwareBytes firmware_bytes(const sim::Board& board, std::span<const uint8_t> flash) {
    // Every flash compared goes through the same overrides and service, so a byte the board
    // patches reads alike in all of them and makes no false difference.
    const sim::FirmwareShadow shadow(flash, board.firmware_overrides, board.service);
    return {shadow.bytes()[kovimg::size_code_offset], shadow.bytes()[kovimg::class_offset]};
}

std::string byte_text(uint8_t value) {
    char text[8];
    std::snprintf(text, sizeof text, "%02Xh", value);
    return text;
}

std::string pair_text(const FirmwareBytes& bytes) {
    return byte_text(bytes.size_code) + "/" + byte_text(bytes.firmware_class);
}

// Whether the top `length` bytes of `flash` equal those of `source`, the
// `aside` ranges apart.
bool same_top(std::span<const uint8_t> flash, std::span<const uint8_t> source, uint32_t length,
              const std::vector<AddressRange>& aside) {
    // An image of another size, the empty one included, cannot match, which leaves the flash at
    // power-on as the only source to agree with.
    if (source.size() != flash.size()) return false;
    // The flash ends at 4 GiB: 256 KiB starts at FFFC0000, and offset 3FFF0h is FFFFFFF0. The
    // subtraction needs 64 bits, as 4 GiB does not fit in 32.
    const auto base = static_cast<uint32_t>(0x1'0000'0000ull - flash.size());
    // The length must not exceed the flash's size, or the start would wrap; both callers limit it
    // first.
    for (size_t o = flash.size() - length; o < flash.size(); ++o) {
        if (flash[o] == source[o]) continue;
        const uint32_t address = base + static_cast<uint32_t>(o);
        const bool set_aside = std::any_of(aside.begin(), aside.end(), [&](const AddressRange& r) {
            return address >= r.first && address <= r.last;
        });
        if (!set_aside) return false;
    }
    return true;
}

}  // namespace

StartCheck check_start(const sim::Board& board, std::span<const uint8_t> before,
                       std::span<const uint8_t> after, std::span<const uint8_t> image,
                       uint32_t boot_block_size, const std::vector<AddressRange>& aside) {
    StartCheck check;
    // The one place that records a failure, so would_start is false exactly when problems has an
    // entry.
    const auto fail = [&check](std::string problem) {
        check.would_start = false;
        check.problems.push_back(std::move(problem));
    };
    const bool have_image = image.size() == after.size();

    const FirmwareBytes now = firmware_bytes(board, after);
    const FirmwareBytes was = firmware_bytes(board, before);
    const std::optional<FirmwareBytes> given =
        have_image ? std::optional(firmware_bytes(board, image)) : std::nullopt;
    // Both bytes must come from one source: the old size code beside the image's class is refused.
    // Without an image of the right size, given is empty and equals nothing.
    const bool readable =
        now.size_code != erased && now.firmware_class != erased && (now == was || now == given);
    if (!readable) {
        std::string problem = "the firmware's size code F000:F479 and class F000:F409 read " +
                              pair_text(now) + " (" + pair_text(was) + " at power-on";
        if (given) problem += ", " + pair_text(*given) + " in the image";
        fail(problem + ")");
    }

    const uint32_t vector = std::min<uint32_t>(reset_vector_size, after.size());
    const bool vector_erased =
        std::all_of(after.end() - vector, after.end(), [](uint8_t b) { return b == erased; });
    // No range is set aside here, so a carried record cannot excuse a changed vector. All the
    // bytes must match one source; a mixture of old and new fails.
    if (!same_top(after, before, vector, {}) && !same_top(after, image, vector, {}))
        fail(std::string("the reset vector at FFFFFFF0 is ") +
             (vector_erased ? "erased" : "neither as before nor as in the image"));

    // A boot block size of 0 still checks the vector's 16 bytes, and one beyond the flash is cut
    // to the whole of it. The lower bound was itself limited to the flash's size, so the bounds
    // stay in order.
    const uint32_t boot_block =
        std::clamp<uint32_t>(boot_block_size, vector, static_cast<uint32_t>(after.size()));
    if (!same_top(after, before, boot_block, aside) && !same_top(after, image, boot_block, aside)) {
        const bool block_erased = std::all_of(after.end() - boot_block, after.end(),
                                              [](uint8_t b) { return b == erased; });
        fail("the boot block " + hex_address(static_cast<uint32_t>(0x1'0000'0000ull - boot_block)) +
             "-FFFFFFFF is " + (block_erased ? "erased" : "neither as before nor as in the image"));
    }
    return check;
}

}  // namespace verdict
