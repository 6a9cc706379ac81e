#pragma once
// The resolution and refresh-rate tables of the Wi-Fi Display video formats:
// bit i of a CEA, VESA or HH mask is row i. Rows that cannot be produced
// (interlaced modes) have width and height -1 and never match.
#include <array>
#include <cstdint>

struct WdpResolution {
    int width;
    int height;
    int rate;
};

inline constexpr std::array<WdpResolution, 17> kWdpCEATable{{
    {640, 480, 60},
    {720, 480, 60},
    {-1, -1, 60},
    {720, 576, 50},
    {-1, -1, 50},
    {1280, 720, 30},
    {1280, 720, 60},
    {1920, 1080, 30},
    {1920, 1080, 60},
    {-1, -1, 60},
    {1280, 720, 25},
    {1280, 720, 50},
    {1920, 1080, 25},
    {1920, 1080, 50},
    {-1, -1, 50},
    {1280, 720, 24},
    {1920, 1080, 24},
}};

inline constexpr std::array<WdpResolution, 30> kWdpVESATable{{
    {800, 600, 30},   {800, 600, 60},   {1024, 768, 30},  {1024, 768, 60},  {1152, 864, 30},  {1152, 864, 60},
    {1280, 768, 30},  {1280, 768, 60},  {1280, 800, 30},  {1280, 800, 60},  {1360, 768, 30},  {1360, 768, 60},
    {1366, 768, 30},  {1366, 768, 60},  {1280, 1024, 30}, {1280, 1024, 60}, {1400, 1050, 30}, {1400, 1050, 60},
    {1440, 900, 30},  {1440, 900, 60},  {1600, 900, 30},  {1600, 900, 60},  {1600, 1200, 30}, {1600, 1200, 60},
    {1680, 1024, 30}, {1680, 1024, 60}, {1680, 1050, 30}, {1680, 1050, 60}, {1920, 1200, 30}, {1920, 1200, 60},
}};

inline constexpr std::array<WdpResolution, 12> kWdpHHTable{{
    {800, 480, 30},
    {800, 480, 60},
    {854, 480, 30},
    {854, 480, 60},
    {864, 480, 30},
    {864, 480, 60},
    {640, 360, 30},
    {640, 360, 60},
    {960, 540, 30},
    {960, 540, 60},
    {848, 480, 30},
    {848, 480, 60},
}};

// The table of a native value: 0 CEA, 1 VESA, 2 HH.
enum class WdpNative : int { CEA = 0, VESA = 1, HH = 2 };

// Row of the lowest set bit of mask that the table has; nullptr when none.
template <size_t N>
constexpr const WdpResolution *WdpLowestRow(const std::array<WdpResolution, N> &table, uint32_t mask,
                                            int *bit = nullptr)
{
    for (size_t i = 0; i < N && i < 32; ++i)
        if (mask & (1u << i)) {
            if (bit)
                *bit = static_cast<int>(i);
            return &table[i];
        }
    return nullptr;
}
