// The names in a host folder, for the tools that take a folder of files from
// the command line. The listing goes through the file calls of
// host/sys_calls.h, so EINTR is retried, a fault plan or the in-memory file
// system reaches it, and a listing that fails part-way is an error returned,
// never an exception.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace host {

struct FolderName {
    std::string name;
    bool regularFile = false;  // a regular file, or a symbolic link to one
};

// Lists `folder` ("." and ".." left out, in the order the host gives) into
// `names`. Returns 0, or the errno of the call that failed; the names read
// until then stay in `names`. A link that leads nowhere is listed as no
// regular file; a link that cannot be looked through for another reason is
// a failure.
int ListFolderNames(const std::filesystem::path& folder, std::vector<FolderName>& names);

}  // namespace host
