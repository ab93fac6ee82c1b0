/*
 * Starts a simulated PC just long enough to copy out its flash and segment F000, and builds a
 * board that begins from such a copy.
 */
#include "power_on.h"

#include "kovcut/scratch_drive.h"
#include "sim/dos/dos.h"
#include "sim/pc.h"

namespace kovpreflight {

PowerOn power_on(const sim::Board& board) {
    kovcut::ScratchDrive drive("", {});
    sim::DosConfig dos;
    dos.drive_folder = drive.path();
    sim::Pc pc(board, dos);
    PowerOn p;
    p.flash = pc.flash_contents();
    p.f000.resize(0x10000);
    for (uint32_t o = 0; o < p.f000.size(); ++o) p.f000[o] = pc.peek(0xF0000 + o);
    return p;
}

sim::Board board_with_flash(const sim::Board& board, const std::vector<uint8_t>& flash) {
    sim::Board b = board;
    b.flash_image = flash;
    // The given contents already include the patches, so none may be left to apply again.
    b.flash_bytes.clear();
    b.flash_source = "given";
    return b;
}

}  // namespace kovpreflight
