#pragma once
#include <string>
#include <string_view>

namespace host {

// The host path of a DOS-style name. "\" and "/" both separate directories; each component
// is matched against its directory's entries under the DOS upper-case rule: an exact match
// wins, a single case-insensitive match is taken, several are ambiguous (ENOTUNIQ). When the
// last component NAME.EXE has no match, NAME is tried (programs here carry no extension).
// "." and ".." are taken as they are. Returns 0 or the errno value (ENOENT when nothing
// matches).
int ResolveDosName(std::string_view dos_name, std::string& path);

}  // namespace host
