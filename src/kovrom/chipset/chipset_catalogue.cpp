/*
 * A constant table that ties a vendor and device ID to the routine for that chipset and to its
 * display name. Related chipsets share one routine, and the table's shape is checked while
 * compiling, so a malformed row stops the build.
 */
#include "kovrom/chipset/chipset_catalogue.h"

#include "kovrom/chipset/enable_routines.h"

namespace kovrom {

// The closing row has no routine: its null pointer must not be called.
constexpr ChipsetEntry chipset_catalogue[chipset_catalogue_rows] = {
    {0x1106, 0x0686, enable_via_686, "VIA 686A/B Chipset     $"},
    {0x1106, 0x3074, enable_via_8233, "VIA VT8233 Chipset     $"},
    {0x1106, 0x3109, enable_via_8233, "VIA VT8233C Chipset    $"},
    {0x1106, 0x3177, enable_via_8233, "VIA VT8235 Chipset     $"},
    {0x1106, 0x3227, enable_via_8233, "VIA VT8237 Chipset     $"},
    {0x8086, 0x7110, enable_piix4, "Intel PIIX4 Chipset    $"},
    {0x8086, 0x2410, enable_ich, "Intel FW82801AA Chipset$"},
    {0x8086, 0x2440, enable_ich, "Intel ICH2 Chipset     $"},
    {0x8086, 0x248C, enable_ich, "Intel ICH3 Mobile      $"},
    {0x8086, 0x2480, enable_ich, "Intel ICH3 Server      $"},
    {0x8086, 0x24C0, enable_ich, "Intel ICH4             $"},
    {0x8086, 0x24D0, enable_ich, "Intel ICH5             $"},
    {0x1039, 0x0008, enable_sis, "SiS Chipset            $"},
    {0x10DE, 0x01B2, enable_nvidia_mcp, "nVIDIA MCP Chipset     $"},
    {0x100E, 0x55CC, enable_st_client, "ST Client Chipset      $"},
    {chipset_closing_vendor, 0xFFFF, nullptr, "Unknow Chipset         $"},
};

// Every name is exactly 23 characters and its "$".
constexpr bool names_are_padded() {
    // "Intel ICH4" needs 13 blanks to put its "$" at index 23. An earlier "$" or a short name
    // fails the check.
    for (const ChipsetEntry& row : chipset_catalogue) {
        if (row.display_name[23] != '$' || row.display_name[24] != '\0') return false;
        for (unsigned i = 0; i < 23; ++i) {
            if (row.display_name[i] == '$' || row.display_name[i] == '\0') return false;
        }
    }
    return true;
}
static_assert(names_are_padded());
// New rows belong above the closing one; a row of another vendor placed after it fails here.
static_assert(chipset_catalogue[chipset_catalogue_rows - 1].vendor_id == chipset_closing_vendor);

}  // namespace kovrom
