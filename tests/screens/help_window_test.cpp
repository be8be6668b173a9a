// F1 on the colors screen: a framed window of help for the current field over the screen,
// closed by any key or click, which does nothing else; the edit goes on as before.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screens/colors_screen.h"
#include "screens/field_help.h"
#include "support/colors_layout.h"
#include "support/golden_screen.h"
#include "support/help_golden.h"
#include "support/scripted_keys.h"
#include "support/virtual_display.h"

namespace {

using term::Key;
using term::KeyName;

constexpr Key kEsc = Key::Character(0x1B);
constexpr Key kCtrlEnter = Key::Character(0x0A);
constexpr Key kF1 = Key::Named(KeyName::F1);
constexpr Key kDown = Key::Named(KeyName::Down);

// The target's block: Window Highlight 2F/70 (2.9:1, under the threshold), the rest
// readable.
colors::ColorsBlock TargetBlock() {
  colors::ColorsBlock block{};
  block.fill(0x07);
  const std::uint8_t pairs[5][2] = {
      {0x1E, 0x0F}, {0x70, 0x70}, {0x1F, 0x0F}, {0x2F, 0x00}, {0x1B, 0x70}};
  for (std::size_t part = 0; part < 5; ++part) {
    block[2 * colors::kEditedPairs[part].pair] = pairs[part][0];
    block[2 * colors::kEditedPairs[part].pair + 1] = pairs[part][1];
  }
  return block;
}

struct HelpFixture {
  explicit HelpFixture(int columns = 80, int rows = 25, bool color = true)
      : display(columns, rows, color), screen(display, keys) {}
  bool Run() {
    if (editor.BuildColorsScreen(screen, "PROG.EXE", buffer) != 0) return false;
    if (!editor.ShowAttributeChart(screen)) return false;
    return editor.RunColorsScreen();
  }
  // The display's last frame, as the next event is read.
  std::function<void()> Snapshot(term::CellGrid& grid, term::CursorState* cursor = nullptr) {
    return [this, &grid, cursor] {
      grid = display.Frames().back().grid;
      if (cursor != nullptr) *cursor = display.Frames().back().cursor;
    };
  }

  testsupport::VirtualDisplay display;
  testsupport::ScriptedKeys keys;
  textui::Screen screen;
  colors::ColorsBlock buffer = TargetBlock();
  screens::ColorsEditor editor;
};

const testsupport::AttrLegend kLegend{{0x13, 'f'}, {0x1E, 'y'}, {0x1B, 'c'}, {0x2F, 'S'},
                                      {0x20, 'R'}, {0x08, 's'}, {0x07, '.'}, {0x70, 'r'}};

// The page for Window Highlight's colour byte (2F, 2.9:1): what the pair colours, the byte
// and a sample of it with its contrast, the nearest readable choice (20, as --fix makes it)
// with a sample, the keys; in the program's own colours, framed, with a shadow, over the
// screen and the chart. The field's cursor is hidden while it shows.
const std::string kHighlightHelp =
    testsupport::WindowHighlightHelp("2F", "2.9:1, under 4.5:1", "20", "7.1:1 (--fix)");

// Down three times: field 7, Window Highlight's colour byte.
void ToWindowHighlight(testsupport::ScriptedKeys& keys) {
  for (int i = 0; i < 3; ++i) keys.Add(kDown);
}

TEST(HelpWindow, F1ShowsHelpForTheCurrentFieldOverTheScreen) {
  for (const auto& [columns, rows] : {std::pair{80, 25}, std::pair{51, 22}}) {
    SCOPED_TRACE(testing::Message() << columns << "x" << rows);
    HelpFixture f(columns, rows);
    term::CellGrid before, help;
    term::CursorState cursor_before, cursor;
    ToWindowHighlight(f.keys);
    f.keys.Add(kF1, f.Snapshot(before, &cursor_before));
    f.keys.Add(Key::Character('x'), f.Snapshot(help, &cursor));
    f.keys.Add(kEsc);
    f.Run();
    // At 51 columns the shadow's two columns lie beyond the screen.
    const std::string golden = testsupport::WithoutLastCells(kHighlightHelp, columns == 51 ? 2 : 0);
    EXPECT_EQ(testsupport::GoldenRows(help, 1, 2, columns == 51 ? 51 : 53, 19, kLegend), golden);
    EXPECT_EQ(cursor.shape, term::CursorShape::Hidden);
    EXPECT_EQ(cursor_before.shape, term::CursorShape::Insert);
    // Outside the window and its shadow nothing changed.
    for (int y = 1; y <= rows; ++y)
      for (int x = 1; x <= columns; ++x) {
        const bool covered = (x <= 51 && y >= 2 && y <= 18) ||
                             (x >= 52 && x <= 53 && y >= 3 && y <= 19) ||
                             (y == 19 && x >= 3 && x <= 53);
        if (!covered) {
          ASSERT_EQ(help.At(x, y), before.At(x, y)) << x << "," << y;
        }
      }
  }
}

// Whatever closes the window does nothing else: a hex digit is not typed, Esc and Ctrl+C do
// not quit, Ctrl+Enter does not accept, Tab does not move, a click on the chart picks
// nothing, a paste types nothing. The screen is as before F1, the cursor where it was, and
// the edit goes on: the Ctrl+Enter after it accepts the bytes unchanged.
TEST(HelpWindow, WhatClosesItDoesNothingElse) {
  const struct {
    const char* what;
    term::Event event;
  } closers[] = {
      {"a hex digit", term::Event::OfKey(Key::Character('5'))},
      {"Esc", term::Event::OfKey(kEsc)},
      {"Ctrl+C", term::Event::OfKey(Key::Named(KeyName::Break))},
      {"Ctrl+Enter", term::Event::OfKey(kCtrlEnter)},
      {"Tab", term::Event::OfKey(Key::Character(0x09))},
      {"F1 again", term::Event::OfKey(kF1)},
      {"^K, the start of a pair", term::Event::OfKey(Key::Character(0x0B))},
      {"a click on the chart",
       term::Event::OfMouse({testsupport::ChartDigit(0x4E).x, testsupport::ChartDigit(0x4E).y})},
      {"a click on a field",
       term::Event::OfMouse({testsupport::kFields[0].x, testsupport::kFields[0].y})},
      {"a paste", term::Event::OfPaste("31")},
  };
  for (const auto& closer : closers) {
    SCOPED_TRACE(closer.what);
    HelpFixture f;
    term::CellGrid before, after;
    term::CursorState cursor_before, cursor_after;
    ToWindowHighlight(f.keys);
    f.keys.Add(kF1, f.Snapshot(before, &cursor_before));
    f.keys.AddEvent(closer.event);
    f.keys.Add(Key::Character('x'), f.Snapshot(after, &cursor_after));  // refused by a field
    f.keys.Add(kCtrlEnter);
    EXPECT_TRUE(f.Run());
    EXPECT_EQ(after, before);
    EXPECT_EQ(cursor_after, cursor_before);
    EXPECT_EQ(f.buffer, TargetBlock());
    EXPECT_EQ(f.display.Bells(), 0);
  }
}

// The end of the input while the window shows closes it and ends the screen, not accepted.
TEST(HelpWindow, TheInputGoneClosesItAndEndsTheScreen) {
  HelpFixture f;
  ToWindowHighlight(f.keys);
  f.keys.Add(kF1);
  EXPECT_FALSE(f.Run());
  EXPECT_EQ(f.buffer, TargetBlock());
  EXPECT_FALSE(f.editor.ColorsScreen().IsShown());
}

// A resize or the keyboard's news while the window shows: the windows under it lay
// themselves out (here the hint moves from under the chart to row 2, beneath the window's
// top line), the help stays on top, whole, and closing it shows the screen as the same
// events leave it without help.
TEST(HelpWindow, ResizeWhileItShowsRepaintsItOnTop) {
  const auto script = [](HelpFixture& f, bool help, term::CellGrid& shown, term::CellGrid& after) {
    f.keys.AddEvent(term::Event::OfKeyboard(false));  // the hint that Ctrl+J accepts shows
    ToWindowHighlight(f.keys);
    if (help) f.keys.Add(kF1);
    f.keys.AddResize([&f] { f.display.Resize(90, 23); });
    f.keys.AddEvent(term::Event::OfKeyboard(false));
    f.keys.Add(Key::Character('x'), f.Snapshot(shown));
    f.keys.Add(kEsc, f.Snapshot(after));
    f.Run();
  };
  HelpFixture with, without;
  term::CellGrid shown, after, plain_shown, plain_after;
  script(with, true, shown, after);
  script(without, false, plain_shown, plain_after);
  EXPECT_EQ(after, plain_after) << "closed, the help leaves the screen as it would be";
  ASSERT_EQ(plain_shown.At(2, 2).ch, 'I') << "the hint stands in row 2 at 23 rows";
  std::string top_line = kHighlightHelp;
  top_line = top_line.substr(0, top_line.find('\n', top_line.find('\n') + 1) + 1);
  EXPECT_EQ(testsupport::GoldenRows(shown, 1, 2, 53, 2, kLegend), top_line);
  EXPECT_EQ(testsupport::GoldenRows(shown, 1, 2, 53, 19, kLegend), kHighlightHelp);
}

// Each field's help number leads to its own page: its pair's label, its byte, colour or
// mono, and a page that fits the smallest screen.
TEST(HelpWindow, EveryFieldHasItsPage) {
  const colors::ColorsBlock block = TargetBlock();
  for (std::size_t part = 0; part < colors::kEditedPairs.size(); ++part) {
    for (const bool mono : {false, true}) {
      SCOPED_TRACE(testing::Message() << part << (mono ? " mono" : " colour"));
      const std::uint16_t number = screens::HelpNumberOf({part, mono});
      EXPECT_EQ(number, 2 * part + (mono ? 2 : 1)) << "the fields' numbers, counted from 1";
      const std::optional<screens::HelpTopic> topic = screens::TopicOf(number);
      ASSERT_TRUE(topic);
      EXPECT_EQ(topic->part, part);
      EXPECT_EQ(topic->mono, mono);
      // Whatever the byte: every look, ratio and choice fits the window.
      for (int value = 0; value < 0x100; ++value) {
        colors::ColorsBlock bytes = block;
        bytes[2 * colors::kEditedPairs[part].pair + (mono ? 1 : 0)] =
            static_cast<std::uint8_t>(value);
        const screens::HelpPage page = screens::FieldHelp(*topic, bytes);
        EXPECT_NE(page.title.find(colors::kEditedPairs[part].label), std::string::npos);
        EXPECT_LE(screens::HelpWindow::kTop + static_cast<int>(page.lines.size()), 22 - 3)
            << "the frame and its shadow fit 22 rows";
        for (const screens::HelpLine& line : page.lines) {
          std::size_t width = 0;
          for (const screens::HelpPiece& piece : line) width += piece.text.size();
          EXPECT_LE(width, static_cast<std::size_t>(screens::kHelpWidth)) << value;
        }
      }
    }
  }
  EXPECT_FALSE(screens::TopicOf(0));
  EXPECT_FALSE(screens::TopicOf(11));
}

// The mono byte's page: its look on a monochrome display and the readable choice, shown as
// a monochrome display shows them.
TEST(HelpWindow, TheMonoBytesPageShowsItsLook) {
  const screens::HelpPage page =
      screens::FieldHelp({3, true}, TargetBlock());  // Window Highlight's mono byte, 00
  ASSERT_GE(page.lines.size(), 5u);
  const auto text = [](const screens::HelpLine& line) {
    std::string all;
    for (const screens::HelpPiece& piece : line) all += piece.text;
    return all;
  };
  EXPECT_EQ(text(page.lines[1]), " Its mono byte, as monochrome displays show it.");
  EXPECT_EQ(text(page.lines[3]), " Now       00   Sample   shows no text");
  EXPECT_EQ(text(page.lines[4]), " Readable  07   Sample   normal (--fix)");
  EXPECT_EQ(page.lines[4][2].look, screens::HelpPiece::Look::MonoSample);
  EXPECT_EQ(page.lines[4][2].attr, 0x07);
  const screens::HelpPage readable = screens::FieldHelp({0, false}, TargetBlock());
  EXPECT_EQ(text(readable.lines[3]), " Now       1E   Sample   12:1, reaches 4.5:1");
  EXPECT_EQ(text(readable.lines[4]), " Readable  1E   Sample   already (--fix keeps it)");
}

}  // namespace
