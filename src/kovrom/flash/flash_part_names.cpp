// Flash part names, in list order.
#include "kovrom/flash/flash_part_names.h"

namespace kovrom {

// A name here is separate from acceptance in the catalogue: 10BFh has a name but is in no accepted
// list, while D204h is accepted but prints as the closing row's text. A new row goes before the
// closing one, since the search stops there.
constexpr FlashPartEntry flash_part_names[] = {
    {0xB001, "AMD 29F002T      $"},
    {0xDC01, "AMD 29F002BXT    $"},
    {0x081F, "ATMEL 49F002T    $"},
    {0xB020, "ST M29F002T      $"},
    {0x10BF, "SST 29EE020      $"},
    {0x76BF, "SST 39SF020P     $"},
    {0xB6BF, "SST 39SF020      $"},
    {0x61BF, "SST 49LF020      $"},
    {0xD6BF, "SST 39VF020      $"},
    {0x57BF, "SST 49LF002/A    $"},
    {0xA17F, "IMT 29F002T      $"},
    {0x0240, "MOSEL V29C51002T $"},
    {0x8240, "SYNCMOS 29C51002T$"},
    {0xB0C2, "MXIC 29F002T     $"},
    {0x36C2, "MXIC 29F022T     $"},
    {0x8C37, "AMIC 29002L      $"},
    {0x1D9D, "PMC 29F002T      $"},
    {0xB0AD, "Hyundai HY29F002T$"},
    {0x32DA, "WINBOND W49V002F $"},
    {0x0BDA, "WINBOND W49F002U $"},
    {0x45DA, "WINBOND W29C020  $"},
    {0xB0DA, "WINBOND W49V002P $"},
    {0x921C, "EON EN29F002T    $"},
    {0x019B, "GTK 35LV020      $"},
    {0xA4AD, "Hyundai HY29F040A$"},
    {0x58BF, "SST 49LF004      $"},
    {0x51BF, "SST 49LF040 (LPC)$"},
    {0x04BF, "SST 28SF040A     $"},
    {0x60BF, "SST 49LF004A     $"},
    {0xA401, "AMD 29F040B      $"},
    {0xA4C2, "MXIC 29F040      $"},
    {0x40AD, "BRIGHT BM29F040  $"},
    {0x01A4, "Megaewin MM29F040$"},
    {0x9497, "Megaewin M29LF040$"},
    {0x8637, "AMIC A29040L     $"},
    {0xAD89, "INTEL N82802AB   $"},
    {0x2C20, "ST M50FW040      $"},
    {0x849B, "GTK 35LV040      $"},
    {0xAF7F, "IMT 29F004T      $"},
    {0x0340, "MOSEL V29C51004T $"},
    {0x0342, "SYNCMOS 29C51004T$"},
    {0x46DA, "WINBOND W29C040  $"},
    {0x34DA, "WINBOND W39V040F $"},
    {0x3DDA, "WINBOND W39V040AP$"},
    {0x6E9D, "PMC 49FL004T     $"},
    {0xAC89, "INTEL N82802AC   $"},
    {0x2D20, "ST M50FW080      $"},
    {0x5ABF, "SST 49LF008      $"},
    {flash_part_names_end, "Unknow Flash     $"},
};

// Every name is 17 characters and its "$", and only the last row closes the list.
constexpr bool names_are_padded() {
    unsigned closing_rows = 0;
    for (const FlashPartEntry& row : flash_part_names) {
        // Index 17 is the '$' and 18 the terminating zero; a shorter literal leaves a zero at 17
        // or 16 and fails.
        if (row.name[17] != '$' || row.name[18] != '\0') return false;
        // Catches an end mark inside the padded text, such as a '$' directly after the name with
        // blanks behind it.
        for (unsigned i = 0; i < 17; ++i) {
            if (row.name[i] == '$' || row.name[i] == '\0') return false;
        }
        if (row.id == flash_part_names_end) ++closing_rows;
    }
    return closing_rows == 1;
}
// Evaluated at compile time, so a badly padded name stops the build.
static_assert(names_are_padded());
// The count above cannot tell where the closing row stands; in the middle of the list it would
// hide every row after it from the search.
static_assert(flash_part_names[sizeof flash_part_names / sizeof flash_part_names[0] - 1].id ==
              flash_part_names_end);

}  // namespace kovrom
