// Flat addressing for the direct path and the direct save.
#pragma once

namespace kovrom {

// switch_to_flat_mode as a step of a path: true when flat addressing is in
// force; on a refusal false, with the message that names its cause pending:
// "Due to EMM386....." under a memory manager, "Chipset Initialize
// failed....." when the keyboard controller would not open the A20 gate.
bool enter_flat_or_set_message();

}  // namespace kovrom
