#pragma once
// The computer's name and environment-variable expansion.
#include "Types.h"

// The host name up to its first dot, in upper case (as a NetBIOS name is
// shown). *size holds the buffer's size; on success it receives the length
// without the zero. A buffer too small: FALSE, *size the size needed with
// the zero, last error ERROR_INSUFFICIENT_BUFFER.
BOOL GetComputerNameA(LPSTR buffer, LPDWORD size);

// Copies src with every %NAME% of a set variable replaced by its value; an
// unset one stays as written. Returns the size the result needs with its
// zero; the result is copied only when that fits in `size`.
DWORD ExpandEnvironmentStringsA(LPCSTR src, LPSTR dst, DWORD size);
