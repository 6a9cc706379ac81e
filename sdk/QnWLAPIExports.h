#pragma once
// For the stand-in libraries only: every entry point of the three lists
// declared with C linkage and default visibility, so a definition in a
// stand-in is exported under its exact name. The program never includes
// this; it binds through the PFN_ types.
#include "sdk/HS20.h"
#include "sdk/QnCertMgr.h"
#include "sdk/QnWLAPI.h"

#define QNWL_FN(ret, name, params) QN_EXPORT ret name params;
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN

#define QNCERT_FN(ret, name, params) QN_EXPORT ret name params;
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN

#define HS20_FN(ret, name, params) QN_EXPORT ret name params;
#include "sdk/HS20Functions.inc"
#undef HS20_FN

// A stand-in may declare some of its entry points absent (a scenario's
// Omit list); the module loader then reports them missing.
QN_EXPORT const char *const *QnAbsentExports(void);
