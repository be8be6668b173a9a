#pragma once
#include <cstdint>
#include <string>

namespace colors {

// Whether a colour attribute's text can be read on its background: the WCAG 2 contrast ratio
// of its two colours, in the hues the tool draws them with (the xterm-256 entries nearest to
// the VGA palette; a 16- or 8-colour terminal's own theme picks its hues, which no program can
// read back, so the figure is the same on every terminal and in every script).

// Under this a pair is marked where the preview shows it (WCAG's floor for large text).
inline constexpr double kMarkedRatio = 3.0;
// Under this --check names a pair (WCAG AA for body text); --help quotes it. A test build
// sets another to show that everything follows it.
#ifdef HUEPATCH_READABLE_RATIO
inline constexpr double kReadableRatio = HUEPATCH_READABLE_RATIO;
#else
inline constexpr double kReadableRatio = 4.5;
#endif

// An sRGB channel (the low 8 bits of channel) made linear, 0 to 1.
double LinearSrgb(std::uint32_t channel);
// WCAG 2 relative luminance of an sRGB colour 0xRRGGBB, 0 (black) to 1 (white).
double RelativeLuminance(std::uint32_t rgb);
// (L1 + 0.05) / (L2 + 0.05), the lighter colour's luminance over the darker's: 1 to 21.
double ContrastRatio(std::uint32_t a, std::uint32_t b);
// The hue PC colour 0-15 is drawn in.
std::uint32_t DrawnHue(int pc_color);
// The ratio of an attribute's foreground (bits 0-3) on its background (bits 4-6); the blink
// bit changes nothing.
double AttributeContrast(std::uint8_t attr);

// A ratio as users read it: one decimal under 10 ("2.9:1"), whole from 10 ("21:1"), cut and
// never rounded up, so that a pair under a threshold never shows the threshold's figure.
std::string RatioText(double ratio);

// A mono attribute that shows no text on a monochrome display (00, 08, 80, 88).
bool MonoShowsNoText(std::uint8_t attr);
// How a monochrome display shows a mono attribute, in a user's words: "shows no text",
// "reverse", "underlined", "bright" or "normal", then ", blinking" where bit 7 is set.
std::string MonoLook(std::uint8_t attr);

}  // namespace colors
