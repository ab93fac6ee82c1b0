// What every ID read shares: the flash base it reads relative to, the word
// it builds and the word that stands for no read at all. Every read is made
// relative to the flash base that the running firmware's ROM size code
// names, whatever size the part really has.
#pragma once

#include <stdint.h>

namespace kovrom {

// The word a read gives when the firmware's size code names no base: no
// cycle reaches the flash, and no family accepts it.
inline constexpr uint16_t no_id_read = 0xFFFF;

// An ID word holds the device code in its high byte and the manufacturer
// code in its low byte.
inline uint16_t id_word(uint8_t manufacturer, uint8_t device) {
    return static_cast<uint16_t>((device << 8) | manufacturer);
}

// The base for ID reads, from the byte at F000:F479, read afresh each time.
// False for a code outside '0'..'6'.
bool flash_base(uint32_t* base);

}  // namespace kovrom
