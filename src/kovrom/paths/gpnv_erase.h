// The G option: erasing the GPNV area, at the bottom of the NVRAM area,
// through the firmware's flash service.
#pragma once

namespace kovrom {

// Finds the service itself and calls it in register mode with the transfer
// window at the buffer's start. Leaves the outcome pending.
void erase_gpnv();

}  // namespace kovrom
