// The port write that raises the service. In register mode everything goes
// in registers and EBX carries the signature; in parameter-area mode the
// arguments are stored in the 13-byte area in segment F000 and BX names it.
#include "kovrom/service/service_call.h"

#include "kovrom/machine.h"
#include "kovrom/platform/delay.h"
#include "kovrom/run/run_state.h"

namespace kovrom {
namespace {

constexpr uint8_t service_command = 0x88;
// "$RUP" read as a big-endian dword: '$' in bits 31-24, 'P' in bits 7-0.
constexpr uint32_t reversed_signature = 0x24525550;
constexpr uint16_t call_failed = 0xFFFF;  // any nonzero status: the call failed

// Parameter area: function and status, ESI (boot block size back from
// get info), EDI (NVRAM size back), ECX.
constexpr uint16_t area_function = 0;
constexpr uint16_t area_esi = 1;
constexpr uint16_t area_edi = 5;
constexpr uint16_t area_ecx = 9;

void store_dword(uint8_t* bytes, uint32_t value) {
    for (uint8_t i = 0; i < 4; ++i) bytes[i] = static_cast<uint8_t>(value >> (8 * i));
}

uint32_t area_dword(uint16_t area, uint16_t offset) {
    uint8_t bytes[4];
    machine::far_read_block(service_table_segment, static_cast<uint16_t>(area + offset), bytes, 4);
    return bytes[0] | (bytes[1] << 8) | (static_cast<uint32_t>(bytes[2]) << 16) |
           (static_cast<uint32_t>(bytes[3]) << 24);
}

// The service finishes in system-management mode before the write
// completes; these two writes with their pauses let it settle.
void settle() {
    for (uint8_t i = 0; i < 2; ++i) {
        recovery_writes(service_command, 1);
        machine::io_pause();
        machine::io_pause();
    }
}

}  // namespace

ServiceResult service_call(const FlashServiceLink& link, uint8_t function, uint32_t esi,
                           uint32_t edi, uint32_t ecx) {
    machine::ServiceRegisters registers{};
    registers.eax = service_command | (static_cast<uint32_t>(function) << 8);
    registers.ecx = ecx;
    registers.edx = link.port;
    registers.esi = esi;
    registers.edi = edi;

    if (link.param_area == 0) {
        registers.ebx = reversed_signature;
        machine::service_port_write(&registers);
        settle();
        return ServiceResult{static_cast<uint16_t>(registers.eax), registers.ebx, registers.ecx};
    }

    uint8_t area[13];
    area[area_function] = function;
    store_dword(area + area_esi, esi);
    store_dword(area + area_edi, edi);
    store_dword(area + area_ecx, ecx);
    machine::far_write_block(service_table_segment, link.param_area, area, sizeof area);
    // An area that does not keep its function byte is no service's: its
    // status byte would read as whatever stands there, 0 (success) among it.
    if (machine::far_read8(service_table_segment, link.param_area) != function)
        return ServiceResult{call_failed, 0, 0};
    registers.ebx = link.param_area;
    // The image is a copy: whatever the service leaves in the registers,
    // the caller's own stay as they were.
    machine::service_port_write(&registers);
    settle();
    if (function == service_get_info) {
        const uint32_t boot_block_size = area_dword(link.param_area, area_esi);
        const uint32_t nvram_size = area_dword(link.param_area, area_edi);
        // The area has no status for get info. A service that did not answer
        // it left the size fields holding the window offset and EDI as they
        // were stored: the caller's own values, not sizes of this flash.
        const bool answered = boot_block_size != esi || nvram_size != edi;
        return ServiceResult{answered ? uint16_t{0} : call_failed, boot_block_size, nvram_size};
    }
    return ServiceResult{machine::far_read8(service_table_segment, link.param_area), 0, 0};
}

void close_flash_service(const FlashServiceLink& link) {
    if (link.param_area != 0) service_call(link, service_close, 0, 0, 0);
}

uint8_t* transfer_window() {
    return run.transfer.transfer_buffer + run.transfer.window_offset;
}

uint32_t window_esi() {
    return machine::data_offset(transfer_window());
}

}  // namespace kovrom
