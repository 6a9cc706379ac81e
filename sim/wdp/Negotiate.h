#pragma once
// The source's choice of one video format from what both sides support.
#include "sdk/WdpLibs.h"
#include "sim/wdp/Rtsp.h"

namespace wdp {

// One profile bit, one level bit and one mask bit of one table: the
// largest picture both support, at the rate nearest 30 Hz; 640x480 at 60 Hz
// (CEA bit 0, which every sink must take) when nothing else is common.
WfdVideoFormats ChooseVideoFormat(const WfdVideoFormats &source, const WfdVideoFormats &sink);

// The format of one table row (native 0 CEA, 1 VESA, 2 HH).
WfdVideoFormats SingleFormat(int native, int bit, uint8_t profile, uint8_t level);

WFD_VIDEO_FORMAT_INFO ToFormatInfo(const WfdVideoFormats &f);

} // namespace wdp
