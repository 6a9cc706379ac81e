// Every entry point of HS20.dll; those not yet simulated answer failure.
#include "sdk/QnWLAPIExports.h"
#include "sim/world/Stub.h"
#include "sim/world/World.h"

#define HS20_FN QNSIM_STUB
#include "sdk/HS20Functions.inc"
#undef HS20_FN

namespace {

const char *const kOwnNames[] = {
#define HS20_FN QNSIM_NAME
#include "sdk/HS20Functions.inc"
#undef HS20_FN
};

} // namespace

const char *const *QnAbsentExports(void)
{
    return sim::AbsentExports(kOwnNames);
}
