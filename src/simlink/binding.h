// Binds the utility's machine interface (src/kovrom/machine.h) to a simulated PC.
#pragma once
