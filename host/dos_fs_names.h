// Private to the DOS file system (dos_fs*.cpp): upper case as DOS makes it,
// the names the program may create, and host names as they cross into the
// program (code page 437) and out of it (UTF-8).
#pragma once

#include <string>
#include <string_view>

namespace host::dosfs {

char UpperAscii(char c);
std::string UpperAscii(std::string_view s);

// Capitals as DOS makes them in code page 437: ASCII letters, and the
// accented small letters whose capital the code page has (ü Ü, é É, ä Ä,
// å Å, ç Ç, æ Æ, ö Ö, ñ Ñ). Every other byte stays as it is.
char UpperDos(char c);
std::string UpperDos(std::string_view s);

// A name the program may create: not empty, not starting with a dot (that
// would be a hidden host file, or "." / ".."), no character DOS refuses.
bool IsCreatableName(std::string_view name);

inline bool IsAscii(std::string_view s) {
    for (char c : s) {
        if (static_cast<unsigned char>(c) >= 0x80) return false;
    }
    return true;
}

// The host spelling of a name the program gives (code page 437): UTF-8.
// ASCII is its own spelling.
std::string HostSpelling(std::string_view dosName);

// The key a host name is found by regardless of case: its characters in
// code page 437 (a UTF-8 name all of whose characters the code page has;
// any other name byte for byte) in DOS capitals. A DOS name in capitals
// (UpperDos) is the key of the host names it may stand for.
std::string UpperKey(std::string_view host);

// The DOS name of a host name that needs no alias: its key, when that is a
// valid 8.3 name and every small letter in it has its capital in code page
// 437. Empty when the name needs an alias.
std::string PlainDosName(std::string_view host);

}  // namespace host::dosfs
