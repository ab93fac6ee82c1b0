// The ROM is read through the service in 8 KiB pieces from its lowest
// address up, one file write per piece.
#include "kovrom/paths/service_save.h"

#include "kovrom/flash/flash_catalogue.h"
#include "kovrom/run/rom_file.h"
#include "kovrom/run/run_state.h"
#include "kovrom/service/service_call.h"

namespace kovrom {
namespace {

constexpr uint16_t save_piece = 0x2000;

}  // namespace

void save_rom_via_service() {
    run.pending_message = Message::cannot_create_file;
    // The firmware's size code names the ROM's base; a code with no base
    // gives no size, and the save stops before it creates (and so empties)
    // the file.
    uint32_t base = 0;
    if (!flash_base_for_code(run.rom_size_code, &base)) return;
    const uint32_t size = 0u - base;
    if (!create_save_file()) return;
    for (uint32_t d = size; d >= save_piece; d -= save_piece) {
        ServiceResult read =
            service_call(run.service.link, service_read, window_esi(), d, save_piece);
        if (read.status != 0) return;
        if (!write_save_piece(transfer_window(), save_piece)) return;
    }
    run.pending_message = Message::rom_saving_successful;
}

}  // namespace kovrom
