// The frame encoder's bytes fed to a real terminal emulator (libvterm): whatever the grids and
// whatever the terminal offers, the emulated screen shows every cell of the grid as it looks
// (glyph, colours, attributes) and the cursor where the frame puts it, and the cursor is never
// seen anywhere but where it stood, on the cells it writes, or in the field.
#include <gtest/gtest.h>
#include <vterm.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "term/attribute_colors.h"
#include "term/frame_encoder.h"

namespace term {
namespace {

struct Spot {
  int row = 0, column = 0;
  friend bool operator==(const Spot&, const Spot&) = default;
};

// libvterm as the terminal: its screen, its cursor and whether the cursor shows.
class Emulator {
 public:
  Emulator(int columns, int rows, bool utf8) : vterm_(vterm_new(rows, columns)) {
    vterm_set_utf8(vterm_, utf8 ? 1 : 0);
    screen_ = vterm_obtain_screen(vterm_);
    callbacks_.settermprop = [](VTermProp prop, VTermValue* value, void* self) {
      if (prop == VTERM_PROP_CURSORVISIBLE) static_cast<Emulator*>(self)->visible_ = value->boolean;
      return 1;
    };
    vterm_screen_set_callbacks(screen_, &callbacks_, this);
    vterm_screen_reset(screen_, 1);
  }
  ~Emulator() { vterm_free(vterm_); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Feeds a frame byte by byte; gives the places where the cursor showed, in order.
  std::vector<Spot> Feed(const std::string& bytes, bool bce = true) {
    std::vector<Spot> seen;
    if (visible_) seen.push_back(Cursor());
    for (const char byte : bytes) {
      vterm_input_write(vterm_, &byte, 1);
      if (visible_ && (seen.empty() || !(seen.back() == Cursor()))) seen.push_back(Cursor());
      Follow(byte, bce);
    }
    return seen;
  }
  bool DefaultPen() const {
    VTermValue fg, bg;
    VTermState* state = vterm_obtain_state(vterm_);
    vterm_state_get_penattr(state, VTERM_ATTR_FOREGROUND, &fg);
    vterm_state_get_penattr(state, VTERM_ATTR_BACKGROUND, &bg);
    return VTERM_COLOR_IS_DEFAULT_FG(&fg.color) && VTERM_COLOR_IS_DEFAULT_BG(&bg.color);
  }
  // Where libvterm is more forgiving than other terminals, the bytes must not rely on it.
  // libvterm erases in the colour set, as a bce terminal does; on one without bce an erase
  // with a colour set shows the terminal's default instead. libvterm repeats any character;
  // tmux repeats only a plain ASCII one.
  void Follow(char byte, bool bce) {
    if (sequence_.empty()) {
      if (byte == '\x1b')
        sequence_ = byte;
      else if (static_cast<unsigned char>(byte) >= 0x20)
        last_printed_ = static_cast<unsigned char>(byte);
      return;
    }
    sequence_ += byte;
    const bool csi = sequence_[1] == '[';
    const bool done = sequence_.size() == 2 ? byte != '[' && byte != '('
                      : csi                 ? byte >= 0x40 && byte <= 0x7E
                                            : true;
    if (!done) return;
    if (csi && (byte == 'K' || byte == 'X') && !bce) {
      EXPECT_TRUE(DefaultPen()) << "an erase in colour without bce";
    }
    if (csi && byte == 'b') {
      EXPECT_TRUE(last_printed_ >= 0x20 && last_printed_ < 0x7F && !line_drawing_)
          << "a repeat of " << last_printed_;
    }
    if (sequence_ == "\x1b(0" || sequence_ == "\x1b(B") line_drawing_ = sequence_ == "\x1b(0";
    sequence_.clear();
  }
  Spot Cursor() const {
    VTermPos pos;
    vterm_state_get_cursorpos(vterm_obtain_state(vterm_), &pos);
    return {pos.row, pos.col};
  }
  bool Visible() const { return visible_; }
  VTermScreenCell CellAt(int row, int column) const {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen_, VTermPos{row, column}, &cell);
    return cell;
  }

 private:
  VTerm* vterm_;
  VTermScreen* screen_ = nullptr;
  VTermScreenCallbacks callbacks_{};
  bool visible_ = true;
  std::string sequence_;   // an escape sequence begun
  int last_printed_ = -1;  // the last byte outside a sequence
  bool line_drawing_ = false;
};

// The code point libvterm shows for a vt100 line-drawing letter.
char32_t LineDrawingCodePoint(char letter) {
  switch (letter) {
    case 'j':
      return U'┘';
    case 'k':
      return U'┐';
    case 'l':
      return U'┌';
    case 'm':
      return U'└';
    case 'n':
      return U'┼';
    case 'q':
      return U'─';
    case 't':
      return U'├';
    case 'u':
      return U'┤';
    case 'v':
      return U'┴';
    case 'w':
      return U'┬';
    case 'x':
      return U'│';
    default:
      return static_cast<unsigned char>(letter);
  }
}

char32_t DecodeUtf8(const std::string& text) {
  const auto byte = [&](std::size_t i) {
    return static_cast<char32_t>(static_cast<unsigned char>(text[i]));
  };
  if (text.size() == 1) return byte(0);
  if (text.size() == 2) return (byte(0) & 0x1F) << 6 | (byte(1) & 0x3F);
  return (byte(0) & 0x0F) << 12 | (byte(1) & 0x3F) << 6 | (byte(2) & 0x3F);
}

struct Variant {
  ColorDepth depth;
  bool utf8;
  bool bce;
  bool rep;
  bool more_moves;  // hpa, vpa, cuf, cub1 besides cup
  bool acsc;        // a line-drawing set (else the ASCII look-alikes)
};

TerminalCaps CapsFor(const Variant& v) {
  TerminalCaps caps;
  caps.depth = v.depth;
  caps.utf8 = v.utf8;
  const auto csi = [](int n, const char* final) { return "\x1b[" + std::to_string(n) + final; };
  caps.move = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  if (v.more_moves) {
    caps.move_to_column = [csi](int column) { return csi(column + 1, "G"); };
    caps.move_to_row = [csi](int row) { return csi(row + 1, "d"); };
    caps.move_right = [csi](int count) { return csi(count, "C"); };
    caps.back_one = "\b";
  }
  caps.erase_line = "\x1b[K";
  caps.erase_cells = [csi](int count) { return csi(count, "X"); };
  if (v.rep) caps.repeat = [csi](int count) { return csi(count - 1, "b"); };
  caps.erase_in_color = v.bce;
  if (v.acsc) {
    caps.line_drawing = LineDrawingFromAcsc("jjkkllmmnnqqttuuvvwwxx");
  } else {
    caps.line_drawing = AsciiLineDrawing();
    caps.enter_line_drawing.clear();
    caps.exit_line_drawing.clear();
  }
  return caps;
}

// How libvterm holds a colour the style names: the default, or a palette index.
void ExpectColor(const VTermColor& color, int expected, bool foreground, ColorDepth depth) {
  const bool is_default =
      foreground ? VTERM_COLOR_IS_DEFAULT_FG(&color) : VTERM_COLOR_IS_DEFAULT_BG(&color);
  if (expected < 0) {
    EXPECT_TRUE(is_default);
    return;
  }
  ASSERT_TRUE(VTERM_COLOR_IS_INDEXED(&color));
  // 8-colour backgrounds are 40-47; 16-colour foregrounds 30-37 and 90-97.
  const int index = depth == ColorDepth::Colors256 || foreground ? expected : expected & 7;
  EXPECT_EQ(color.indexed.idx, index);
}

// Every cell of the grid on the emulated screen, and the terminal's own blank beyond it.
void ExpectScreen(const Emulator& emulator, const CellGrid& grid, const TerminalCaps& caps,
                  int columns, int rows) {
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < columns; ++x) {
      if (caps.last_cell_scrolls && x == columns - 1 && y == rows - 1) continue;
      SCOPED_TRACE(testing::Message() << "cell " << x + 1 << "," << y + 1);
      const VTermScreenCell shown = emulator.CellAt(y, x);
      Cell cell = Cell::TerminalDefault();
      if (x < grid.Columns() && y < grid.Rows()) cell = grid.At(x + 1, y + 1);
      CellStyle style = StyleFor(cell.attr, cell.mono ? ColorDepth::Mono : caps.depth);
      char32_t glyph = U' ';
      if (cell.terminal_default || style.invisible) {
        style = CellStyle{};
      } else {
        const Glyph g = GlyphFor(cell.ch, caps.utf8);
        const char letter =
            g.line_drawing ? caps.line_drawing[static_cast<unsigned char>(g.text[0])] : 0;
        glyph =
            !g.line_drawing ? DecodeUtf8(g.text)
            : letter != 0
                ? LineDrawingCodePoint(letter)
                : static_cast<char32_t>(AsciiLineDrawing()[static_cast<unsigned char>(g.text[0])]);
      }
      EXPECT_EQ(shown.chars[0] == 0 ? U' ' : static_cast<char32_t>(shown.chars[0]), glyph);
      ExpectColor(shown.fg, style.fg, true, caps.depth);
      ExpectColor(shown.bg, style.bg, false, caps.depth);
      EXPECT_EQ(shown.attrs.bold != 0, style.bold);
      EXPECT_EQ(shown.attrs.underline != 0, style.underline);
      EXPECT_EQ(shown.attrs.blink != 0, style.blink);
      EXPECT_EQ(shown.attrs.reverse != 0, style.reverse);
      if (testing::Test::HasFailure()) return;
    }
  }
}

// While it shows, the cursor stays where it stood or moves on one cell at a time as cells are
// written; only its last move may go anywhere (into the field).
void ExpectCursorPath(const std::vector<Spot>& seen) {
  for (std::size_t i = 1; i + 1 < seen.size(); ++i) {
    EXPECT_TRUE(seen[i].row == seen[i - 1].row && seen[i].column == seen[i - 1].column + 1)
        << "the cursor showed at " << seen[i - 1].row << "," << seen[i - 1].column << " then "
        << seen[i].row << "," << seen[i].column;
  }
}

// Grids built the way screens are: a background, windows of one attribute with frames and
// text, runs and single cells, mono cells beside colour ones, the terminal's own cells.
class GridMaker {
 public:
  explicit GridMaker(unsigned seed) : random_(seed) {}

  Cell RandomCell() {
    static constexpr std::uint8_t kChars[] = {' ',  ' ',  'a',  'b',  'Z',  0xC4, 0xCD, 0xDA,
                                              0xBB, 0xB3, 0xBA, 0x81, 0xDB, 0xB1, 0x00};
    static constexpr std::uint8_t kAttrs[] = {0x07, 0x07, 0x1E, 0x17, 0x70, 0x00, 0x08,
                                              0x89, 0x4F, 0x0F, 0x01, 0x71, 0xCE, 0x3B};
    Cell cell{Pick(kChars), Pick(kAttrs)};
    const int kind = Below(10);
    if (kind == 0) return Cell::TerminalDefault();
    if (kind == 1) cell.mono = true;
    return cell;
  }
  void Change(CellGrid& grid) {
    switch (Below(5)) {
      case 0: {  // a window
        const Cell fill = RandomCell();
        const int x0 = 1 + Below(grid.Columns()), y0 = 1 + Below(grid.Rows());
        const int x1 = std::min(grid.Columns(), x0 + Below(grid.Columns()));
        const int y1 = std::min(grid.Rows(), y0 + Below(4));
        for (int y = y0; y <= y1; ++y) {
          for (int x = x0; x <= x1; ++x) {
            grid.At(x, y) = fill;
            if (y == y0 || y == y1) grid.At(x, y).ch = 0xCD;
          }
        }
        break;
      }
      case 1:  // a row's attribute changes, its characters stay
        for (int x = 1, y = 1 + Below(grid.Rows()), attr = RandomCell().attr; x <= grid.Columns();
             ++x)
          grid.At(x, y).Paint(static_cast<std::uint8_t>(attr));
        break;
      default:  // a few cells
        for (int n = Below(6); n >= 0; --n)
          grid.At(1 + Below(grid.Columns()), 1 + Below(grid.Rows())) = RandomCell();
    }
  }
  CursorState Cursor(const CellGrid& grid) {
    const CursorShape shapes[] = {CursorShape::Hidden, CursorShape::Overtype, CursorShape::Insert};
    return {1 + Below(grid.Columns()), 1 + Below(grid.Rows()), shapes[Below(3)]};
  }
  int Below(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }

 private:
  template <std::size_t N>
  std::uint8_t Pick(const std::uint8_t (&from)[N]) {
    return from[static_cast<std::size_t>(Below(static_cast<int>(N)))];
  }
  std::mt19937 random_;
};

struct Sizes {
  int grid_columns, grid_rows;
  int terminal_columns, terminal_rows;
};

// One series of frames: the screen after each equals the grid, and the cursor kept its path.
void RunSeries(const Variant& v, const Sizes& size, bool last_cell_scrolls, unsigned seed) {
  TerminalCaps caps = CapsFor(v);
  caps.last_cell_scrolls = last_cell_scrolls;
  FrameEncoder encoder(caps);
  encoder.SetClip(size.terminal_columns, size.terminal_rows);
  Emulator emulator(size.terminal_columns, size.terminal_rows, v.utf8);
  emulator.Feed(caps.hide_cursor);  // as the take-over leaves it
  encoder.Invalidate();
  GridMaker maker(seed);
  CellGrid grid(size.grid_columns, size.grid_rows);
  for (int y = 1; y <= grid.Rows(); ++y)
    for (int x = 1; x <= grid.Columns(); ++x) grid.At(x, y) = maker.RandomCell();
  const int columns = std::min(size.grid_columns, size.terminal_columns);
  const int rows = std::min(size.grid_rows, size.terminal_rows);
  for (int frame = 0; frame < 40; ++frame) {
    SCOPED_TRACE(testing::Message() << "seed " << seed << " frame " << frame);
    const CursorState cursor = maker.Cursor(grid);
    const std::string bytes = encoder.Frame(grid, cursor);
    ExpectCursorPath(emulator.Feed(bytes, v.bce));
    ExpectScreen(emulator, grid, caps, size.terminal_columns, size.terminal_rows);
    const bool shows =
        cursor.shape != CursorShape::Hidden && cursor.x <= columns && cursor.y <= rows;
    EXPECT_EQ(emulator.Visible(), shows);
    if (shows) {
      EXPECT_EQ(emulator.Cursor(), (Spot{cursor.y - 1, cursor.x - 1}));
    }
    if (testing::Test::HasFailure()) {
      ADD_FAILURE() << "bytes: " << testing::PrintToString(bytes);
      return;
    }
    maker.Change(grid);
    if (maker.Below(12) == 0) encoder.Invalidate();
  }
}

std::string Name(const Variant& v) {
  const char* depths[] = {"mono", "8", "16", "256"};
  return testing::PrintToString(std::string(depths[static_cast<int>(v.depth)]) +
                                (v.utf8 ? " utf8" : " 8-bit") + (v.bce ? " bce" : "") +
                                (v.rep ? " rep" : "") + (v.more_moves ? " moves" : "") +
                                (v.acsc ? " acsc" : ""));
}

TEST(FrameEncoderOnAScreen, EveryVariantShowsTheGridCellForCell) {
  for (const ColorDepth depth :
       {ColorDepth::Mono, ColorDepth::Colors8, ColorDepth::Colors16, ColorDepth::Colors256}) {
    for (int flags = 0; flags < 16; ++flags) {
      const Variant v{depth,
                      (flags & 1) != 0,
                      (flags & 2) != 0,
                      (flags & 4) != 0,
                      (flags & 8) != 0,
                      (flags & 1) == 0 || depth == ColorDepth::Colors16};
      SCOPED_TRACE(Name(v));
      for (unsigned seed = 1; seed <= 6 && !testing::Test::HasFailure(); ++seed)
        RunSeries(v, {30, 8, 30, 8}, false, seed);
      if (testing::Test::HasFailure()) return;
    }
  }
}

// A terminal wider than the grid keeps its own blank cells right of it; one smaller than the
// grid gets only the cells that fit; one that scrolls on its last cell never gets that cell.
TEST(FrameEncoderOnAScreen, TerminalsOfOtherSizesAndMargins) {
  struct Case {
    Sizes size;
    bool last_cell_scrolls;
  };
  for (const Case& c : {Case{{24, 6, 31, 9}, false}, Case{{24, 6, 20, 5}, false},
                        Case{{24, 6, 24, 6}, true}, Case{{24, 6, 31, 9}, true}}) {
    for (const bool bce : {false, true}) {
      const Variant v{ColorDepth::Colors256, true, bce, true, true, true};
      SCOPED_TRACE(testing::Message() << c.size.terminal_columns << "x" << c.size.terminal_rows
                                      << (c.last_cell_scrolls ? " am" : "") << (bce ? " bce" : ""));
      for (unsigned seed = 1; seed <= 8 && !testing::Test::HasFailure(); ++seed)
        RunSeries(v, c.size, c.last_cell_scrolls, seed);
      if (testing::Test::HasFailure()) return;
    }
  }
}

}  // namespace
}  // namespace term
