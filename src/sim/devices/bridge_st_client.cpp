/*
 * Permits ROM writes while the protect bits in the port 22h/23h registers are clear.
 */
#include "sim/devices/bridge_st_client.h"

#include "sim/devices/port22_config.h"

namespace sim {

bool StClientBridge::rom_write_enabled(uint32_t) const {
    return (registers_.reg(protect_index_) & protect_mask_) == 0;
}

}  // namespace sim
