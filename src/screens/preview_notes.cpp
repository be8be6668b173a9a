#include "screens/preview_notes.h"

#include <string>
#include <utility>

#include "colors/contrast.h"

namespace screens {
namespace {

constexpr std::uint8_t kPlain = 0x07, kMarked = 0x70;  // the terminal's own text, reversed

MockUpNote ColorNote(std::uint8_t attr) {
  const double ratio = colors::AttributeContrast(attr);
  const bool marked = ratio < colors::kMarkedRatio;
  // Appended, not "!" + text: g++ 12 at -O3 takes the operator+ for an overlapping copy.
  std::string text(1, marked ? '!' : ' ');
  text += colors::RatioText(ratio);
  return {std::move(text), marked ? kMarked : kPlain};
}

MockUpNote MonoNote(std::uint8_t attr) {
  if (!colors::MonoShowsNoText(attr)) return {};
  return {"!blank", kMarked};
}

}  // namespace

ReadabilityNoteSet ReadabilityNotes(const MockUpLook& look) {
  ReadabilityNoteSet notes;
  for (std::size_t part = 0; part < notes.size(); ++part)
    notes[part] = look.mono ? MonoNote(look.attrs[part]) : ColorNote(look.attrs[part]);
  return notes;
}

}  // namespace screens
