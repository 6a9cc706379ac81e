#pragma once
// Default definitions of a stand-in's entry points. Each is weak: an entry
// point the world simulates is defined again, strongly, elsewhere in the same
// stand-in and replaces it at link time. What is not simulated yet is
// journalled and answers failure (0: QNWL_ERROR_FAILURE, FALSE).
#include "platform/win32/Types.h"
#include "sim/world/Journal.h"

#define QNSIM_STUB(ret, name, params)                                                                                  \
    extern "C" __attribute__((weak, visibility("default"))) ret name params                                            \
    {                                                                                                                  \
        sim::Journal::Write(#name, "...");                                                                             \
        return sim::Journal::Result(#name, ret{});                                                                     \
    }

// The names of one library's list, for its QnAbsentExports.
#define QNSIM_NAME(ret, name, params) #name,
