#pragma once
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "colors/config_area.h"
#include "patchfile/patch_file.h"
#include "term/message_lines.h"

namespace driver {

// What the edit step reports: accepted, left without accepting, or the run ends here with
// a line (empty for none) and an exit code.
struct EditResult {
  enum class Kind { Accepted, Left, EndRun };
  Kind kind = Kind::Left;
  std::string line;
  int exit_code = 0;
};

// The edit step works on the name (for the header) and the buffer only, never the file.
using EditStep = std::function<EditResult(std::string_view target_name, colors::ColorsBlock&)>;

// The run: command line, target, search, edit, write-back, one outcome line, exit code.
class Driver {
 public:
  // The target is opened through files; the lines go to lines.
  Driver(term::MessageLines& lines, patchfile::TargetOpener& files, EditStep edit);

  int Main(int argc, const char* const* argv);

  // The steps, open for tests. Each returns the exit code when the run ends in it.
  // open_name is the whole name (BuildOpenName), never the cut TargetName.
  std::optional<int> OpenTarget(std::string_view open_name);
  std::optional<int> LocateColors(std::string_view name);
  int UpdateColors(bool accepted);

  patchfile::PatchFile& Target() { return target_; }
  const std::string& TargetName() const { return target_name_; }
  colors::ColorsBlock& ColorsBuffer() { return colors_buffer_; }

 private:
  // How a step ends: the design's line, the reason under it in a user's words (empty for
  // none), the exit code.
  struct Outcome {
    std::string line;
    std::string reason;
    int exit_code;
  };

  // Writes the line and its reason, if any; outside text in the reason shows in printable form.
  void WriteOutcome(const Outcome& outcome);
  // A Ctrl+C pressed by now ends the run with "^C" and 255.
  std::optional<int> BreakEnd();
  // Writes the outcome; a Ctrl+C pressed by then ends the run with "^C" and 255 instead.
  int SayAndEnd(const Outcome& outcome);
  int SayAndEnd(std::string_view line, int exit_code);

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
