// The PCI bus and chipset of a board profile: the functions on bus 0, which
// south bridge model answers for one of them, and the optional Super I/O and
// port 22h/23h configuration registers.
//
//   [[pci]]
//   device = 7                  # 0..31 on bus 0
//   function = 0                # 0..7
//   vendor_id = 0x1106
//   device_id = 0x0686
//   class_code = 0x060100       # base class, sub-class, programming interface
//   revision = 0x40             # optional
//   header_type = 0x80          # optional
//   model = "via_686"           # optional: via_686, via_8233, piix4, ich, sis,
//                               #   nvidia_mcp, st_client
//   registers = { "43" = 0x00 } # optional: values the firmware left (hex keys)
//   # model settings for registers no datasheet pins down:
//   smi_clears_bioswe = true                        # ich
//   write_enable = { register = 0x45, mask = 0x01 } # nvidia_mcp
//   decode = { extended_bios = 0x01, lower_bios = 0x01 }  # sis, reg 40h bits
//
//   [chipset]
//   pci_host = false            # no configuration mechanism at all: 0CF8h-0CFFh
//                               #   are unclaimed ports (the [[pci]] list must be empty)
//   [chipset.super_io]          # a Super I/O at 2Eh/2Fh
//   registers = { "24" = 0x00 }
//   [chipset.port22]            # configuration registers at 22h/23h (an
//                               #   st_client bridge has them anyway)
//   registers = { "51" = 0x08 }
//   write_protect = { index = 0x51, mask = 0x08 }   # st_client
//
// Without a function at device 0 the board gets a plain host bridge there.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace sim {

struct PciFunctionProfile {
    uint8_t device = 0;
    uint8_t function = 0;
    uint16_t vendor_id = 0xFFFF;
    uint16_t device_id = 0xFFFF;
    uint32_t class_code = 0;
    uint8_t revision = 0;
    uint8_t header_type = 0;
    std::string model;  // empty: a plain function with no say over the ROM
    std::map<uint8_t, uint8_t> registers;

    bool smi_clears_bioswe = true;
    uint8_t write_enable_register = 0x45;
    uint8_t write_enable_mask = 0x01;
    uint8_t extended_bios_decode = 0x01;
    uint8_t lower_bios_decode = 0x01;

    bool operator==(const PciFunctionProfile&) const = default;
};

struct RegisterFileProfile {
    std::map<uint8_t, uint8_t> registers;
    bool operator==(const RegisterFileProfile&) const = default;
};

struct ChipsetProfile {
    bool pci_host = true;
    std::vector<PciFunctionProfile> functions;
    std::optional<RegisterFileProfile> super_io;
    std::optional<RegisterFileProfile> port22;
    uint8_t port22_protect_index = 0x51;
    uint8_t port22_protect_mask = 0x08;

    bool operator==(const ChipsetProfile&) const = default;
};

}  // namespace sim
