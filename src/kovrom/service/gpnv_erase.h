// The G option: erasing the GPNV area through the firmware's flash service.
#pragma once

namespace kovrom {

// Leaves the outcome pending; the driver ends the run with it.
void erase_gpnv();

}  // namespace kovrom
