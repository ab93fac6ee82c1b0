// Flat addressing for the direct path and the direct save.
#pragma once

namespace kovrom {

// enter_flat_mode; on a refusal the message that names its cause is left
// pending: "Due to EMM386....." under a memory manager, "Chipset Initialize
// failed....." when the keyboard controller would not open the A20 gate.
bool enter_flat_addressing();

}  // namespace kovrom
