// Flash part names, in list order.
#include "kovrom/flash/flash_part_names.h"

namespace kovrom {

constexpr FlashPartEntry flash_part_names[] = {
    {flash_part_names_end, "Unknow Flash     $"},
};

}  // namespace kovrom
