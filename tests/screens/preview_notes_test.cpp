#include "screens/preview_notes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Each part's note in the colour mock-up and the mono one: the ratio of the colour byte,
// plain from 3:1 and reversed with "!" under it; a mark only where the mono byte shows no
// text (the blink and bright bits do not make it show).
struct NoteRow {
  std::uint8_t color, mono;
  const char* color_note;
  std::uint8_t color_look;
  const char* mono_note;
};
constexpr NoteRow kRows[] = {
    {0x1E, 0x0F, " 12:1", 0x07, ""},         // yellow on blue, bright
    {0x2F, 0x70, "!2.9:1", 0x70, ""},        // under 3: marked; reverse shows
    {0x47, 0x00, " 3.1:1", 0x07, "!blank"},  // just over 3; nothing shows
    {0x78, 0x08, "!2.9:1", 0x70, "!blank"},  // 2.99 is cut, never 3.0
    {0x0F, 0x88, " 21:1", 0x07, "!blank"},   // the widest ratio; blinking nothing
    {0x11, 0x80, "!1.0:1", 0x70, "!blank"},  // text in its background's colour
    {0x9E, 0x01, " 12:1", 0x07, ""},         // blink changes no ratio; underline shows
};

TEST(ReadabilityNotes, RatiosMarkedUnderThreeAndMonoBytesThatShowNothing) {
  for (const NoteRow& row : kRows) {
    SCOPED_TRACE(testing::Message() << std::hex << int{row.color} << "/" << int{row.mono});
    colors::ColorsBlock block{};
    for (const colors::EditedPair& part : colors::kEditedPairs) {
      block[2 * part.pair] = row.color;
      block[2 * part.pair + 1] = row.mono;
    }
    const auto color = screens::ReadabilityNotes(screens::LookOf(block, false));
    const auto mono = screens::ReadabilityNotes(screens::LookOf(block, true));
    for (std::size_t part = 0; part < color.size(); ++part) {
      EXPECT_EQ(color[part].text, row.color_note) << part;
      EXPECT_EQ(color[part].mono_attr, row.color_look) << part;
      EXPECT_LE(color[part].text.size(), std::size_t{screens::kNoteWidth});
      EXPECT_EQ(mono[part].text, row.mono_note) << part;
      if (!mono[part].text.empty()) {
        EXPECT_EQ(mono[part].mono_attr, 0x70) << part;
      }
    }
  }
}

// Each part's note comes from its own pair, in the colors screen's order.
TEST(ReadabilityNotes, EachPartFromItsOwnPair) {
  colors::ColorsBlock block{};
  const std::uint8_t colors[] = {0x0F, 0x2F, 0x47, 0x11, 0x1E};
  const std::uint8_t monos[] = {0x07, 0x00, 0x70, 0x88, 0x0F};
  for (std::size_t part = 0; part < 5; ++part) {
    block[2 * colors::kEditedPairs[part].pair] = colors[part];
    block[2 * colors::kEditedPairs[part].pair + 1] = monos[part];
  }
  const auto color = screens::ReadabilityNotes(screens::LookOf(block, false));
  const auto mono = screens::ReadabilityNotes(screens::LookOf(block, true));
  const char* color_notes[] = {" 21:1", "!2.9:1", " 3.1:1", "!1.0:1", " 12:1"};
  const char* mono_notes[] = {"", "!blank", "", "!blank", ""};
  for (std::size_t part = 0; part < 5; ++part) {
    EXPECT_EQ(color[part].text, color_notes[part]) << part;
    EXPECT_EQ(mono[part].text, mono_notes[part]) << part;
  }
}

}  // namespace
