#pragma once
// Strong random numbers from the kernel (getrandom), for PINs, pass phrases
// and network names.
#include "Types.h"

#include <cstddef>
#include <cstdint>

// Fills the buffer; FALSE only when the kernel source cannot be read.
BOOL QnGenRandom(void *buffer, size_t size);

// A uniform integer in [0, n) without modulo bias; 0 when n is 0.
uint32_t QnRandomUniform(uint32_t n);
