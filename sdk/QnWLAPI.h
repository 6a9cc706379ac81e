#pragma once
// The interface of QnWLAPI.dll: its records, codes, call-back types and one
// function-pointer type per entry point (PFN_QNWL_Name), all from the one
// list in QnWLAPIFunctions.inc. The certificate and Hotspot 2.0 libraries
// have their own headers, QnCertMgr.h and HS20.h.
#include "sdk/WdpTypes.h"
#include "sdk/WifiDirectTypes.h"
#include "sdk/WlanCodes.h"
#include "sdk/WlanTypes.h"
#include "sdk/WpsTypes.h"

// The status call-back given to QNWL_AdapterSelect (C convention). Only the
// low byte of code selects the event; data points to the event's input; out
// is the library's answer buffer of QNWL_CALLBACK_OUT_SIZE bytes for the
// codes that answer (QS_CBS_CHANGE_PASSWORD_REQUEST, QS_CBS_FAST_LOAD_PAC).
// It runs on a thread of the library.
using PFN_QNWL_CALLBACK = void (*)(DWORD code, void *data, char *out);

// The scan-completion call-back given to QNWL_SiteSurveyScan; runs on a
// thread of the library.
using PFN_QNWL_SCAN_FINISHED = void (*)(void);

#define QNWL_FN(ret, name, params) using PFN_##name = ret(*) params;
#include "sdk/QnWLAPIFunctions.inc"
#undef QNWL_FN
