// Every entry point of QnCertMgr.dll; those not yet simulated answer failure.
#include "sdk/QnWLAPIExports.h"
#include "sim/world/Stub.h"
#include "sim/world/World.h"

#define QNCERT_FN QNSIM_STUB
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN

namespace {

const char *const kOwnNames[] = {
#define QNCERT_FN QNSIM_NAME
#include "sdk/QnCertMgrFunctions.inc"
#undef QNCERT_FN
};

} // namespace

const char *const *QnAbsentExports(void)
{
    return sim::AbsentExports(kOwnNames);
}
