// Boards whose bus 0 holds plain PCI functions (no model decides anything),
// for the core's configuration cycles and its bus scan.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "sim/board.h"

namespace kovrom_test {

// A function at `device`.`fn` with an ID made from its place, so that no two
// functions of a bus look alike.
inline sim::PciFunctionProfile pci_function(uint8_t device, uint8_t fn, uint32_t class_code,
                                            uint8_t header_type = 0x80) {
    sim::PciFunctionProfile f;
    f.device = device;
    f.function = fn;
    f.vendor_id = 0x1234;
    f.device_id = static_cast<uint16_t>(0x1000 + device * 8 + fn);
    f.class_code = class_code;
    f.header_type = header_type;
    return f;
}

// The default board with `functions` as the whole of its bus.
inline sim::Board board_with_functions(std::vector<sim::PciFunctionProfile> functions) {
    sim::Board board = sim::default_board();
    board.chipset = {};
    board.chipset.functions = std::move(functions);
    return board;
}

}  // namespace kovrom_test
