#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "textui/entry_fields.h"
#include "textui/entry_keys.h"
#include "textui/field_moves.h"
#include "textui/text_window.h"

namespace textui {

// The unit number an entry screen gives its error procedure, and the codes of its field
// checks; running out of memory is dos::kStatusNoMemory.
inline constexpr std::uint8_t kEntryScreenUnit = 1;
inline constexpr std::uint16_t kErrInvalidNumber = 27001;
inline constexpr std::uint16_t kErrOutOfRange = 27002;

// Called with the unit number, the error code (which the procedure may change) and the
// message, whenever the screen reports an error.
using EntryErrorProc =
    std::function<void(std::uint8_t unit, std::uint16_t& code, std::string_view message)>;

// Called with a field's number and its text each time the field is drawn: as the screen is
// first drawn, and as the field is entered, edited, restored or left. So the screen's owner
// follows what is typed before the byte changes (which is only when the field is left).
using EntryTextHook = std::function<void(std::size_t field, const FieldText& text)>;

// Called with the current field's help number when F1 is pressed: shows help for it until
// the user is done, reading the screen's events itself. Gives back an event that the screen
// is to read as its own (the end of the input, a break), or none.
using EntryHelpProc = std::function<std::optional<term::Event>(std::uint16_t help_number)>;

// Called with the screen column and row of a left click that fell on none of the screen's
// fields: the value it picks for the current field (a cell of a chart beside the screen), or
// none.
using EntryPickHook = std::function<std::optional<std::uint8_t>(int x, int y)>;

// A text window with labels and byte fields that the user edits with the keys of the
// EntryKeyTable, until a command ends the screen (CmdAccept, CmdQuit, or CmdError when the
// screen cannot run). Fields are numbered from 0 in the order they were added.
class EntryScreen : public TextWindow {
 public:
  // A hidden screen with no fields, wrap mode WrapAround, a blank pad character, insert
  // on and error status 0. Fails as OpenWindow does.
  dos::InitResult OpenEntryScreen(Screen& screen, int x1, int y1, int x2, int y2,
                                  term::Palette palette, std::uint32_t options);
  void SetWrapMode(WrapMode mode) { wrap_ = mode; }
  void SetErrorProc(EntryErrorProc proc) { error_proc_ = std::move(proc); }
  void SetTextHook(EntryTextHook hook) { text_hook_ = std::move(hook); }
  void SetPickHook(EntryPickHook hook) { pick_hook_ = std::move(hook); }
  // Without one, F1 does nothing.
  void SetHelpProc(EntryHelpProc proc) { help_proc_ = std::move(proc); }
  void SetPadChar(char pad) { pad_ = pad; }

  // Both false when nothing was added: after an earlier error, or out of memory (then the
  // error procedure hears of code 8 once and the screen keeps 8 as its status).
  bool AddTextField(std::string_view text, int row, int column, std::uint8_t color_attr,
                    std::uint8_t mono_attr);
  // picture: one "K" per position, one or two positions; low and high bound the value;
  // help_number goes to the help procedure on F1. A picture of any other form adds nothing
  // and is no error of the screen.
  bool AddByteField(std::string_view prompt, int prompt_row, int prompt_column,
                    std::string_view picture, int field_row, int field_column,
                    std::uint16_t help_number, std::uint8_t low, std::uint8_t high,
                    std::uint8_t& byte);

  // The frame's set-up, as on any text window, with a failure kept for ScreenStatus.
  dos::InitResult AddShadow(int position, int style) override;
  dos::InitResult AddHeader(std::string_view text, int position, std::uint8_t color_attr,
                            std::uint8_t mono_attr) override;
  // Erases the screen if shown and frees its buffers and fields.
  void DisposeWindow() override;

  // 0, or the first error recorded for the screen itself, else for its frame.
  std::uint16_t ScreenStatus() const;
  // Draws the screen if hidden and edits its fields until a command ends it: gives that
  // command (CmdAccept or CmdQuit), or CmdError at once when the screen cannot run.
  Command ProcessScreen();
  // The command that ended the last ProcessScreen.
  Command LastCommand() const { return last_command_; }

  // What an entry screen holds, by the names its model gives it: its fields and labels, the
  // current field, the wrap mode, the pad character and the insert flag. The colors screen
  // reads its fields; the rest only tests read, to see the screen as opened and as built.
  WrapMode GetWrapMode() const { return wrap_; }
  char PadChar() const { return pad_; }
  bool InsertMode() const { return insert_; }
  std::size_t FieldCount() const { return fields_.size(); }
  const ByteField& Field(std::size_t index) const { return fields_[index]; }
  std::size_t LabelCount() const { return labels_.size(); }
  std::size_t CurrentField() const { return current_; }

  // The field whose digits or prompt show at screen column x, row y, and the position of
  // the digit there (0 on the prompt); none elsewhere, and none while hidden.
  struct FieldHit {
    std::size_t field = 0;
    int position = 0;
  };
  std::optional<FieldHit> FieldAt(int x, int y) const;

 private:
  // What a command does besides editing the current field's text: leave it for another
  // field (entered at its last position after a Left from the first), accept, or quit.
  struct Action {
    enum class Kind : std::uint8_t { Edit, Move, Jump, Accept, Quit };
    Kind kind = Kind::Edit;
    FieldMove move = FieldMove::Next;
    bool enter_at_end = false;
    std::size_t field = 0;  // Jump: the field to enter, at this position
    int position = 0;

    static constexpr Action To(FieldMove to, bool at_end = false) {
      return {Kind::Move, to, at_end};
    }
    static constexpr Action ToField(std::size_t field, int position) {
      return {Kind::Jump, FieldMove::Next, false, field, position};
    }
  };
  enum class Entry : std::uint8_t { AtStart, AtEnd, KeepPosition };

  void Reset();
  void ReportError(std::uint16_t code, std::string_view message);
  void RecordNoMemory();
  dos::InitResult KeepFrameStatus(dos::InitResult result);  // the first failure stays

  KeyCommand ReadCommand(EntryKeyTable& keys);
  // F1: the help procedure, if any, on the current field; the edit goes on as before.
  void ShowHelp();
  KeyCommand KeyedCommand(EntryKeyTable& keys, term::Key key, bool typed_ahead);
  KeyCommand PastedCommand();
  std::optional<KeyCommand> PressedCommand(const term::MousePress& press) const;
  Action Apply(const KeyCommand& command);
  void EnterField(Entry entry);
  bool LeaveField();
  bool CheckAllFields();
  Command Finish(Command command);

  void DrawLabels();
  void DrawField(std::size_t index, bool current);
  void PlaceCursor();
  ByteField& Current() { return fields_[current_]; }

  std::vector<TextField> labels_;
  std::vector<ByteField> fields_;
  std::size_t current_ = 0;
  Command last_command_ = Command::CmdError;
  EntryErrorProc error_proc_;
  EntryTextHook text_hook_;
  EntryPickHook pick_hook_;
  EntryHelpProc help_proc_;
  std::optional<term::Event> given_back_;  // what the help procedure left to the screen
  WrapMode wrap_ = WrapMode::WrapAround;
  char pad_ = ' ';
  bool insert_ = true;
  std::uint16_t status_ = 0;        // errors of the screen itself
  std::uint16_t frame_status_ = 0;  // errors of its frame (shadow, headers)
  std::string paste_;               // pasted text not typed yet
  std::size_t paste_at_ = 0;
  bool sequence_typed_ahead_ = false;  // the key that began a ^K or ^Q sequence was
};

}  // namespace textui
