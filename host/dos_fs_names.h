// Private to the DOS file system (dos_fs*.cpp): upper case as DOS makes it,
// and the names the program may create.
#pragma once

#include <string>
#include <string_view>

namespace host::dosfs {

char UpperAscii(char c);
std::string UpperAscii(std::string_view s);

// A name the program may create: not empty, not starting with a dot (that
// would be a hidden host file, or "." / ".."), no character DOS refuses.
bool IsCreatableName(std::string_view name);

}  // namespace host::dosfs
