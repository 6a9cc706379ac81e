#pragma once
// Field-by-field dumps of the records handed to or read from the library,
// written at level 4. Secrets show the mask of DebugLog.h; lengths read from
// a record are bounded by the record's own areas.
#include "sdk/QnWLAPI.h"

void DumpAdvanceOID(const ADVANCE_OID *oid);
void DumpCCX2Ctrl(const CCX2_CONTROL *ccx);
void DumpAdvanceCfg(const ADVANCE_CONFIG_DATA *config);
void DumpWlanProfile(const WLANPROFILE *profile);
void DumpWPSMode(const WPS_MODE *mode);
void DumpOneWPSProfile(const WPS_CREDENTIAL *credential);
void DumpWPSProfile(const WPS_PROFILE *profile);
