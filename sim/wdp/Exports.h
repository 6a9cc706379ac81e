#pragma once
// For the Wi-Fi Display stand-ins: their entry points with C linkage and
// default visibility, so a definition is exported under its exact name.
#include "sdk/WdpLibs.h"

#define QNWDP_FN(ret, name, params) QN_EXPORT ret name params;
#define WFD_FN                      QNWDP_FN
#define STREAM_FN                   QNWDP_FN
#include "sdk/WdpLibFunctions.inc"
#undef QNWDP_FN
#undef WFD_FN
#undef STREAM_FN

QN_EXPORT const char *const *QnAbsentExports(void);

// The names of one library's list, for its QnAbsentExports.
#define WDPSIM_NAME(ret, name, params) #name,
#define WDPSIM_SKIP(ret, name, params)
