#pragma once
// Debugger output: on Linux the text goes to standard error unchanged.
#include "Types.h"

// Writes the text as it is (no newline added) in one write, so lines from
// several threads do not interleave inside a line. A null text writes nothing.
void OutputDebugStringA(const char *text);
