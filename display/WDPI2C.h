#pragma once
// The I2C requests a source sends to a sink's I2C port, and the sink's
// answers: an EDID read at device address 0x50 gets zero bytes, any other
// address is not acknowledged.
#include "platform/win32/Types.h"

#include <span>
#include <vector>

namespace i2c {

constexpr int kSinkI2CPort = 13050;
constexpr BYTE kEdidAddress = 0x50;
constexpr size_t kMaxRequest = 128;

// What ReceiveI2CRequest makes of one request: 1 a read, 2 a write, 0 any
// other type (the responder then ends). answer is what to send back; it is
// empty for a request too short to name its device (dropped).
int AnswerI2CRequest(std::span<const BYTE> request, std::vector<BYTE> &answer);

std::vector<BYTE> BuildReadRequest(BYTE address, BYTE count);
std::vector<BYTE> BuildWriteRequest(BYTE address);

} // namespace i2c
