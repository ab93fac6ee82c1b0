#include "kovrom/run/option_flags.h"

#include "kovrom/run/run_state.h"

namespace kovrom {

bool option_set(OptionFlags option) {
    return (run.option_flags & option) != 0;
}

}  // namespace kovrom
