#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "colors/config_area.h"
#include "driver/outcome.h"
#include "patchfile/patch_file.h"
#include "term/message_lines.h"

namespace driver {

// What the edit step reports: accepted, left without accepting, or the run ends here.
struct EditResult {
  enum class Kind { Accepted, NotAccepted, EndRun };
  Kind kind = Kind::NotAccepted;
  Outcome end;  // the end of the run, for EndRun
};

// The edit step works on the name (for the header) and the buffer only, never the file.
using EditStep = std::function<EditResult(std::string_view target_name, colors::ColorsBlock&)>;

// The run: command line, target, search, edit, write-back, one outcome line, exit code.
class Driver {
 public:
  // The target is opened through files; the lines go to lines.
  Driver(term::MessageLines& lines, patchfile::TargetOpener& files, EditStep edit);

  int Main(int argc, const char* const* argv);

  // The steps, open for tests. Each gives the outcome the run ends with, when it ends there;
  // UpdateColors, the last, writes it and gives the exit code. open_name is the whole name
  // (BuildOpenName), never the cut TargetName.
  std::optional<Outcome> OpenTarget(std::string_view open_name);
  std::optional<Outcome> LocateColors(std::string_view name);
  int UpdateColors(bool accepted);

  patchfile::PatchFile& Target() { return target_; }
  const std::string& TargetName() const { return target_name_; }
  colors::ColorsBlock& ColorsBuffer() { return colors_buffer_; }

 private:
  // Writes the line and its reason, if any; outside text in the reason shows in printable form.
  void WriteOutcome(const Outcome& outcome);
  // A Ctrl+C pressed by now ends the run with "^C" and 255.
  std::optional<int> BreakEnd();
  // Ends the run with the outcome: writes it (an outcome without a line writes nothing) and
  // gives its exit code; a Ctrl+C pressed by then ends the run with "^C" and 255 instead.
  int EndWith(const Outcome& outcome);

  // The words for an error the target gave (see messages::IoFailed).
  std::string ErrorReason(std::uint16_t error) const;
  std::optional<std::string> WhyNotWritable();
  Outcome WriteBack(const std::string& name);

  term::MessageLines& lines_;
  EditStep edit_;
  std::string target_name_;
  colors::ColorsBlock colors_buffer_{};
  colors::ColorsBlock block_as_read_{};  // what the file held, to check and to restore
  patchfile::PatchFile target_;
};

}  // namespace driver
