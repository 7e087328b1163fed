// Enter and F7 of the main screen: the file viewer and the deletion of the
// marked files, from the file operations.
#pragma once

#include <string>

namespace shell {

struct Program;

// Shows the file at `path` (the panel's directory and 13-character name; the
// blanks behind the name are not part of the path).
void ViewFile(Program& p, const std::string& path);

// Deletes the marked files of the three panels after asking.
void DeleteMarkedFiles(Program& p);

}  // namespace shell
