#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace host {

// What a lookup tried, for the words of a failure.
struct DosNameTrail {
  // The names looked up, in order: the DOS-style name, then the same without ".EXE" when that
  // was tried too.
  std::vector<std::string> names_tried;
  // With ENOTUNIQ: every entry that fits the component that had several, in byte order.
  std::vector<std::string> ambiguous;
  // With EACCES from a link on the way that is not followed (see WalkName): which and why.
  std::string refusal;
};

// The host path of a DOS-style name. "\" and "/" both separate directories; each component
// is matched against its directory's entries under the DOS upper-case rule: an exact match
// wins, a single case-insensitive match is taken, several are ambiguous (ENOTUNIQ). When the
// last component NAME.EXE has no match, NAME is tried (programs here carry no extension).
// "." and ".." are taken as they are. Each folder is reached by WalkName, whose rule for links
// in folders others may write holds here too. Returns 0 or the errno value (ENOENT when nothing
// matches); trail, where given, tells what was tried.
int ResolveDosName(std::string_view dos_name, std::string& path, DosNameTrail* trail = nullptr);

}  // namespace host
