/*
 * Sets up the DOS state from its configuration, rebinds the vector table to machine memory when
 * that is attached, and at termination restores three vectors from the PSP.
 */
#include "sim/dos/dos.h"

namespace sim {

Dos::Dos(const DosConfig& config)
    : psp_segment_(config.psp_segment),
      psp_(config.tail, config.memory_top),
      version_{config.version_major, config.version_minor, config.oem_number},
      keys_(config.keys),
      break_on_(config.break_on),
      memory_top_(config.memory_top),
      files_(DriveFolder(config.drive_folder), config.drive_letter, config.file_faults,
             config.drive_capacity),
      memory_(config.psp_segment, config.memory_top, config.memory_faults) {
    for (const TypedKey& key : config.pressed_keys) keys_.press(key);
    vectors_.install_dos_vectors();
}

void Dos::attach_memory(InterruptTable::Peek peek, InterruptTable::Poke poke) {
    // Copied, not moved: the table takes the original below, and terminate() needs its own.
    peek_ = peek;
    vectors_ = InterruptTable(std::move(peek), std::move(poke));
    vectors_.install_dos_vectors();
}

void Dos::terminate(uint8_t return_code) {
    return_code_ = return_code;
    const uint32_t psp = uint32_t{psp_segment_} * 16;
    auto psp_byte = [&](unsigned offset) -> uint8_t {
        // Without attached memory the PSP as built is read; otherwise memory, with the program's
        // changes.
        return peek_ ? peek_(psp + offset) : psp_.byte(static_cast<uint8_t>(offset));
    };
    for (uint8_t i = 0; i < 3; ++i) {
        const unsigned at = ProgramSegmentPrefix::saved_vectors + 4u * i;
        // Offset word first, low byte first: 34 12 00 08 gives 0800h:1234h.
        vectors_.set(static_cast<uint8_t>(InterruptTable::terminate_address + i),
                     FarPointer{static_cast<uint16_t>(psp_byte(at + 2) | psp_byte(at + 3) << 8),
                                static_cast<uint16_t>(psp_byte(at) | psp_byte(at + 1) << 8)});
    }
}

}  // namespace sim
