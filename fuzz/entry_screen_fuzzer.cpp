// The colors entry screen (ten "KK" byte fields over a colors block) on arbitrary key
// scripts, on a virtual display. Between every two keys the screen's state is compared
// with what the key may do: only the current field's byte may change, and only as its text
// reads when it is left; keys that neither edit nor move change nothing; movement lands on
// the field the row and column rules name; the screen ends on Esc and accept only. The
// preview beside it shows, for every field, the value its text holds in full, else its byte.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "colors/config_area.h"
#include "screens/colors_preview.h"
#include "screens/colors_screen.h"
#include "support/virtual_display.h"
#include "textui/entry_screen.h"

namespace {

using term::Key;
using term::KeyName;
using textui::Command;

// The end of input, in a script of keys: an Other key carries no character of its own.
constexpr Key kEnd{KeyName::Other, 0xFF};

void Require(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "property violated: %s\n", what);
  std::abort();
}

bool IsHex(std::uint8_t c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

std::string Hex2(std::uint8_t v) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  return {kDigits[v >> 4], kDigits[v & 15]};
}

// The value of a two-position text; nothing when it is blank.
std::optional<unsigned> Value(const std::string& text) {
  std::string digits;
  for (char c : text)
    if (c != ' ') digits += c;
  if (digits.empty()) return std::nullopt;
  return static_cast<unsigned>(std::stoul(digits, nullptr, 16));
}

// What one key may do, by the key table.
enum class Expect {
  Unchecked,  // edits the text or moves the cursor inside the field
  Unchanged,  // ignored, refused, or the first key of a sequence
  Next,
  Previous,
  Up,
  Down,
  Top,
  Bottom,
  First,
  Last,
  Accept,
  Quit,
};

// What a key may do, by the command that the entry screens' own key table gives it; ^P
// takes the key after it as a plain character where the screen offers that.
class KeyTable {
 public:
  explicit KeyTable(bool literal_next) : literal_next_(literal_next) {}

  Expect Classify(const Key& key) {
    if (help_open_ && key != kEnd) {  // the help window's own key: it closes it, nothing else
      help_open_ = false;
      return Expect::Unchanged;
    }
    help_open_ = false;
    if (literal_) {  // read by the screen itself: whatever it is, it is typed
      literal_ = false;
      return Expect::Unchecked;
    }
    if (key == kEnd) {  // ends the screen even in the middle of a sequence
      table_.Forget();
      last_ = {Command::CmdQuit, 0};
      return Expect::Quit;
    }
    const textui::KeyCommand command = table_.Translate(key);
    if (command.command == Command::CmdCtrlChar) literal_ = literal_next_;
    if (command.command == Command::CmdHelp) help_open_ = true;
    return ExpectOf(command);
  }

  // Whether a key may change a field's text (and so, once the field is left, its byte).
  bool MayEdit(const Key& key) {
    const bool literal = literal_;
    const Expect expect = Classify(key);
    if (literal) return true;
    const textui::Command c = last_.command;
    return (expect == Expect::Unchecked &&
            (c == Command::CmdChar || c == Command::CmdPlus || c == Command::CmdMinus)) ||
           c == Command::CmdDel || c == Command::CmdBack || c == Command::CmdDelEol ||
           c == Command::CmdDelBol || c == Command::CmdDelLine || c == Command::CmdDelWord;
  }

 private:
  Expect ExpectOf(const textui::KeyCommand& command) {
    last_ = command;
    switch (command.command) {
      case Command::CmdChar:
      case Command::CmdPlus:
      case Command::CmdMinus:  // typed if a hex digit or a blank, else refused
        return IsHex(command.ch) || command.ch == ' ' ? Expect::Unchecked : Expect::Unchanged;
      case Command::CmdEnter:
      case Command::CmdTab:
        return Expect::Next;
      case Command::CmdBackTab:
        return Expect::Previous;
      case Command::CmdUp:
        return Expect::Up;
      case Command::CmdDown:
        return Expect::Down;
      case Command::CmdPgUp:
        return Expect::Top;
      case Command::CmdPgDn:
        return Expect::Bottom;
      case Command::CmdFirstFld:
        return Expect::First;
      case Command::CmdLastFld:
        return Expect::Last;
      case Command::CmdAccept:
        return Expect::Accept;
      case Command::CmdQuit:
        return Expect::Quit;
      case Command::CmdNone:
      case Command::CmdIns:       // the insert flag only
      case Command::CmdHelp:      // the help window opens over the fields
      case Command::CmdCtrlChar:  // the next key decides
      case Command::CmdError:
        return Expect::Unchanged;
      default:  // edits the text or moves the cursor, possibly out of the field
        return Expect::Unchecked;
    }
  }

  bool literal_next_;
  textui::EntryKeyTable table_;
  textui::KeyCommand last_;
  bool literal_ = false;
  bool help_open_ = false;
};

// The screen as the keys see it.
struct Snapshot {
  colors::ColorsBlock bytes;
  std::size_t current;
  std::vector<std::string> texts;
  int cursor;
  int bells;
};

// Feeds the script and checks, at every key read, what the key before it did.
class CheckedKeys : public term::EventSource {
 public:
  CheckedKeys(std::vector<Key> script, bool literal_next)
      : script_(std::move(script)), literal_next_(literal_next), table_(literal_next) {}

  void Attach(const textui::EntryScreen& screen, const colors::ColorsBlock& bytes,
              const testsupport::VirtualDisplay& display, const screens::ColorsPreview& preview) {
    preview_ = &preview;
    screen_ = &screen;
    bytes_ = &bytes;
    display_ = &display;
    initial_ = bytes;
  }
  // A new ProcessScreen: its key table starts without a pending sequence.
  void Begin() {
    table_ = KeyTable(literal_next_);
    before_.reset();
  }

  term::Event NextEvent() override {
    if (before_) {
      Settle(false);
    } else {  // the screen has just entered its current field
      for (std::size_t i = 0; i < screen_->FieldCount(); ++i)
        Require(screen_->Field(i).Text().Text() == Hex2(*screen_->Field(i).Byte()),
                "a screen starts with every field showing its byte");
      Require(screen_->Field(screen_->CurrentField()).Text().Cursor() == 0,
              "a screen starts at its field's first position");
    }
    const Key key = next_ < script_.size() ? script_[next_++] : kEnd;
    before_ = Take();
    expect_ = table_.Classify(key);
    return key == kEnd ? term::Event::Of(term::Event::Kind::End) : term::Event::OfKey(key);
  }

  // ProcessScreen returned.
  void End() {
    Settle(true);
    const textui::Command command = screen_->LastCommand();
    Require(command == textui::Command::CmdAccept || command == textui::Command::CmdQuit,
            "a screen that could run ends accepted or quit");
    before_.reset();
  }

  bool Exhausted() const { return next_ >= script_.size(); }

 private:
  Snapshot Take() const {
    Snapshot s{*bytes_, screen_->CurrentField(), {}, 0, display_->Bells()};
    for (std::size_t i = 0; i < screen_->FieldCount(); ++i)
      s.texts.push_back(screen_->Field(i).Text().Text());
    s.cursor = screen_->Field(s.current).Text().Cursor();
    return s;
  }

  std::size_t FieldOf(const std::uint8_t* byte) const {
    for (std::size_t i = 0; i < screen_->FieldCount(); ++i)
      if (screen_->Field(i).Byte() == byte) return i;
    return screen_->FieldCount();
  }

  // The field a movement lands on: by the field order, or by the row rule (the nearest
  // row below or above, wrapping; in it the field starting furthest right at or left of
  // the cursor's column, else the row's first field).
  std::size_t Target(Expect move, const Snapshot& s) const {
    const std::size_t n = screen_->FieldCount();
    const textui::ByteField& here = screen_->Field(s.current);
    std::vector<int> rows;
    for (std::size_t i = 0; i < n; ++i) rows.push_back(screen_->Field(i).Row());
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    const auto at = std::find(rows.begin(), rows.end(), here.Row()) - rows.begin();
    const auto count = static_cast<std::ptrdiff_t>(rows.size());
    int row = here.Row();
    switch (move) {
      case Expect::Next:
        return (s.current + 1) % n;
      case Expect::Previous:
        return (s.current + n - 1) % n;
      case Expect::First:
        return 0;
      case Expect::Last:
        return n - 1;
      case Expect::Down:
        row = rows[static_cast<std::size_t>((at + 1) % count)];
        break;
      case Expect::Up:
        row = rows[static_cast<std::size_t>((at + count - 1) % count)];
        break;
      case Expect::Top:
        row = rows.front();
        break;
      default:
        row = rows.back();
        break;
    }
    const int column = here.Column() + s.cursor;
    std::size_t best = n, first = n;
    for (std::size_t i = 0; i < n; ++i) {
      const textui::ByteField& f = screen_->Field(i);
      if (f.Row() != row) continue;
      if (first == n || f.Column() < screen_->Field(first).Column()) first = i;
      if (f.Column() <= column && (best == n || f.Column() > screen_->Field(best).Column()))
        best = i;
    }
    return best != n ? best : first;
  }

  void Settle(bool ended) {
    if (!before_) return;
    const Snapshot& b = *before_;
    const Snapshot a = Take();
    const std::size_t c = b.current;
    const std::uint8_t* current_byte = screen_->Field(c).Byte();

    for (std::size_t i = 0; i < a.bytes.size(); ++i) {
      const std::size_t field = FieldOf(&(*bytes_)[i]);
      if (field == screen_->FieldCount())
        Require(a.bytes[i] == initial_[i], "bytes without a field never change");
      else if (&(*bytes_)[i] != current_byte)
        Require(a.bytes[i] == b.bytes[i], "only the current field's byte changes");
    }
    for (std::size_t i = 0; i < a.texts.size(); ++i) {
      Require(a.texts[i].size() == 2, "a KK field keeps two positions");
      for (char ch : a.texts[i])
        Require(ch == ' ' || (IsHex(static_cast<std::uint8_t>(ch)) && !(ch >= 'a' && ch <= 'f')),
                "a field holds upper-case hex digits and blanks");
      if (i != a.current || ended)
        Require(a.texts[i] == Hex2(*screen_->Field(i).Byte()), "a field not edited shows its byte");
      const std::uint8_t* byte = screen_->Field(i).Byte();
      const std::uint8_t previewed = a.texts[i].find(' ') == std::string::npos
                                         ? static_cast<std::uint8_t>(*Value(a.texts[i]))
                                         : *byte;
      Require(preview_->Shown()[static_cast<std::size_t>(byte - bytes_->data())] == previewed,
              "the preview shows a field's value once typed in full, else its byte");
    }

    const std::size_t byte_index = static_cast<std::size_t>(current_byte - bytes_->data());
    const std::optional<unsigned> value = Value(b.texts[c]);
    const bool quit = ended && screen_->LastCommand() == textui::Command::CmdQuit;
    const bool accepted = ended && screen_->LastCommand() == textui::Command::CmdAccept;
    switch (expect_) {
      case Expect::Unchecked:
        Require(!ended, "editing does not end the screen");
        if (quit) Require(a.bytes == b.bytes, "quitting stores nothing");
        break;
      case Expect::Unchanged:
        Require(!ended, "an ignored key does not end the screen");
        Require(a.bytes == b.bytes && a.texts == b.texts && a.current == c && a.cursor == b.cursor,
                "an ignored or refused key changes nothing");
        Require(a.bells == b.bells, "an ignored or refused key is silent");
        break;
      case Expect::Quit:
        Require(quit, "Esc and break end the screen, not accepted");
        Require(a.bytes == b.bytes, "quitting stores nothing");
        break;
      case Expect::Accept:
        if (!value) {
          Require(!ended, "a blank field cannot be accepted");
          Require(a.bytes == b.bytes && a.current == c, "a blank field stays");
          Require(a.bells > b.bells, "a blank field is refused with the bell");
          break;
        }
        Require(accepted, "accept ends the screen accepted");
        Require(a.bytes[byte_index] == *value, "accept stores the current field as read");
        break;
      default:  // a movement between fields
        Require(!ended, "moving does not end the screen");
        if (!value) {
          Require(
              a.bytes == b.bytes && a.texts == b.texts && a.current == c && a.cursor == b.cursor,
              "a blank field cannot be left");
          Require(a.bells > b.bells, "a blank field is refused with the bell");
          break;
        }
        Require(a.bells == b.bells, "leaving a field with a value is silent");
        Require(a.bytes[byte_index] == *value, "a field left stores its value");
        Require(a.current == Target(expect_, b), "movement lands on the field the rules name");
        Require(a.cursor == (a.current == c ? b.cursor : 0),
                "a field entered anew starts at its start");
        break;
    }
    before_.reset();
  }

  std::vector<Key> script_;
  std::size_t next_ = 0;
  bool literal_next_;
  KeyTable table_;
  const textui::EntryScreen* screen_ = nullptr;
  const colors::ColorsBlock* bytes_ = nullptr;
  const testsupport::VirtualDisplay* display_ = nullptr;
  const screens::ColorsPreview* preview_ = nullptr;
  colors::ColorsBlock initial_{};
  std::optional<Snapshot> before_;
  Expect expect_ = Expect::Unchecked;
};

// One key from the input: mostly hex digits and the keys of the table, with Esc and accept
// rare enough that scripts run long.
Key NextKey(FuzzedDataProvider& in) {
  static constexpr char kTyped[] = "0123456789abcdefABCDEF Gx+-_y";
  static constexpr std::uint8_t kControls[] = {0x01, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x0B,
                                               0x0D, 0x10, 0x11, 0x12, 0x13, 0x14, 0x16, 0x18,
                                               0x19, 0x7F, 0x02, 0x0C, 0x1A, 0x0B, 0x11, 0x0D};
  static constexpr KeyName kNamed[] = {
      KeyName::Up,        KeyName::Down, KeyName::Left,     KeyName::Right,    KeyName::CtrlLeft,
      KeyName::CtrlRight, KeyName::Home, KeyName::End,      KeyName::CtrlHome, KeyName::CtrlEnd,
      KeyName::PgUp,      KeyName::PgDn, KeyName::CtrlPgUp, KeyName::CtrlPgDn, KeyName::Ins,
      KeyName::Del,       KeyName::F1,   KeyName::ShiftTab, KeyName::Other};
  const auto b = in.ConsumeIntegral<std::uint8_t>();
  if (b < 0x60) return Key::Character(static_cast<std::uint8_t>(kTyped[b % (sizeof kTyped - 1)]));
  if (b < 0xA0) return Key::Character(kControls[b % std::size(kControls)]);
  if (b < 0xE0) return Key::Named(kNamed[b % std::size(kNamed)]);
  switch (b) {
    case 0xE0:
      return Key::Character(0x1B);
    case 0xE1:
      return Key::Character(0x0A);
    case 0xE2:
      return Key::Named(KeyName::Break);
    case 0xE3:
      return kEnd;
    default:
      return Key::Character(in.ConsumeIntegral<std::uint8_t>());  // any character at all
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const bool color = in.ConsumeBool();
  // Without the preview, with it, and with it wider.
  const int columns = in.PickValueInArray({79, 80, 100});
  colors::ColorsBlock block{};
  for (auto& b : block) b = in.ConsumeIntegral<std::uint8_t>();
  const int rounds = in.ConsumeIntegralInRange<int>(1, 3);
  std::vector<Key> script;
  while (in.remaining_bytes() > 0 && script.size() < 400) script.push_back(NextKey(in));
  // ^P takes the next key as a character only where control characters would show apart
  // from the current field (pairs 1 and 10).
  const colors::ColorsView own = colors::OwnColorsBlock();
  const bool literal_next = color ? own[2] != own[20] : own[3] != own[21];
  // Every round starts where the one before ended, after a command that leaves no key
  // pending: one table follows the whole script.
  KeyTable reading(literal_next);
  const bool edits = std::any_of(script.begin(), script.end(),
                                 [&](const Key& key) { return reading.MayEdit(key); });

  testsupport::VirtualDisplay display(columns, 25, color);
  CheckedKeys keys(script, literal_next);
  textui::Screen screen(display, keys);
  for (int y = 1; y <= screen.Rows(); ++y)
    for (int x = 1; x <= screen.Columns(); ++x)
      screen.Grid().At(x, y) = term::Cell{static_cast<std::uint8_t>('a' + (x + y) % 26), 0x07};
  const term::CellGrid original = screen.Grid();

  colors::ColorsBlock buffer = block;
  screens::ColorsEditor editor;
  Require(editor.BuildColorsScreen(screen, "FUZZ.EXE", buffer) == 0, "the screen builds");
  Require(static_cast<bool>(editor.ShowAttributeChart(screen)), "the chart opens");
  textui::EntryScreen& entry = editor.ColorsScreen();
  keys.Attach(entry, buffer, display, editor.Preview());
  editor.Preview().FitDisplay();

  // Further rounds run the screen again, as shown, with what is left of the script.
  for (int r = 1; r < rounds && !keys.Exhausted(); ++r) {
    keys.Begin();
    entry.ProcessScreen();
    keys.End();
  }
  keys.Begin();
  entry.ProcessScreen();
  keys.End();
  // Taken down as the run takes them down: the preview, the entry screen, the chart last.
  Require(editor.Preview().IsShown() == (columns >= 80), "the preview stands from 80 columns");
  editor.Preview().Close();
  entry.EraseWindow();
  entry.DisposeWindow();
  editor.AttributeChart().EraseWindow();
  editor.AttributeChart().DisposeWindow();
  Require(screen.Grid() == original, "erasing both windows gives the screen back");
  if (!edits) Require(buffer == block, "a script that edits nothing changes no byte");
  return 0;
}
