#pragma once
// Frame colours of the tray icon, as Windows COLORREF values (0x00BBGGRR).
#include <cstdint>

using StatusColour = std::uint32_t;

inline constexpr StatusColour kColourWhite = 0x00FFFFFF;
inline constexpr StatusColour kColourRed = 0x000000FF;
inline constexpr StatusColour kColourGreen = 0x0000FF00;
inline constexpr StatusColour kColourBlue = 0x00FF7F00;
inline constexpr StatusColour kColourAmber = 0x0000C8FF;
