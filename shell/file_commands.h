// Enter, F7 and F8 of the main screen: the file viewer, the deletion of the
// marked files and the renaming of the chosen one, from the file operations.
#pragma once

#include <string>
#include <string_view>

namespace shell {

struct Program;

// Shows the file at `path` (the panel's directory and 13-character name; the
// blanks behind the name are not part of the path).
void ViewFile(Program& p, const std::string& path);

// Deletes the marked files of the three panels after asking.
void DeleteMarkedFiles(Program& p);

// Renames the chosen file `name` (13 characters) of the panel with the kind
// word `kindWord` ("log", "tkr" or "prn") after asking for its new name.
void RenameChosenFile(Program& p, const std::string& name, std::string_view kindWord);

}  // namespace shell
