#pragma once
// The private driver requests of the block-ack tools, answered by the
// advanced settings' part of the stand-in (Advanced.cpp) for the private
// request entry points. Called with the world's lock held.
#include "sim/world/World.h"

#include <vector>

namespace simwl {

// The block-ack peer list. False when the request is not one of these.
bool AdvancedOidQuery(sim::World &world, sim::World::State &s, ULONG oid, std::vector<BYTE> &answer);
// The deletion of block-ack sessions; `result` is the entry point's answer.
// False when the request is not one of these.
bool AdvancedOidSet(sim::World &world, sim::World::State &s, ULONG oid, const BYTE *data, ULONG length, int &result);

} // namespace simwl
