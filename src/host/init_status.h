#pragma once
#include <cstdint>

// Status word of the last failing constructor (PatchFile::Init, OpenWindow, OpenEntryScreen):
// 8 out of memory, 8100 a window off the screen, otherwise the open's I/O result.
extern std::uint16_t InitStatus;

inline constexpr std::uint16_t kStatusNoMemory = 8;
inline constexpr std::uint16_t kStatusOffScreen = 8100;
