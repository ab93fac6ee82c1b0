// The JEDEC unlock addressings: the pair of offsets at which a part takes
// the first (AAh) and second (55h) unlock cycle. ID reads add them to the
// flash base; erase and program add them to the start of the top 64 KiB.
#pragma once

#include <stdint.h>

namespace kovrom {

struct JedecAddressing {
    uint16_t first;
    uint16_t second;
};

inline constexpr JedecAddressing addr_5555_2aaa = {0x5555, 0x2AAA};
inline constexpr JedecAddressing addr_555_2aa = {0x0555, 0x02AA};
inline constexpr JedecAddressing addr_aaa_555 = {0x0AAA, 0x0555};
inline constexpr JedecAddressing addr_555_aaa = {0x0555, 0x0AAA};

}  // namespace kovrom
