/*
 * Reads one folder through the host's file calls into a list of names, each marked as a regular
 * file or not, and reports a failed call by its errno.
 */
#include "host/folder_names.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

#include "host/sys_calls.h"

namespace host {

int ListFolderNames(const std::filesystem::path& folder, std::vector<FolderName>& names) {
    names.clear();
    const int fd = sys::Open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errno;
    DIR* d = sys::FdOpenDir(fd);
    if (d == nullptr) {
        const int err = errno;
        // The errno is saved first, because closing the descriptor may overwrite it.
        sys::Close(fd);
        return err;
    }
    int err = 0;
    for (;;) {
        const struct dirent* e = sys::ReadDir(d);
        if (e == nullptr) {
            err = errno;
            break;
        }
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
        FolderName entry{e->d_name, e->d_type == DT_REG};
        if (e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
            struct stat st;
            // Flag 0 follows a link, so a link to a regular file counts as one and a link to a
            // folder does not.
            if (sys::FstatAt(sys::DirFd(d), e->d_name, &st, 0) == 0) {
                entry.regularFile = S_ISREG(st.st_mode);
            } else if (errno != ENOENT && errno != ELOOP) {
                err = errno;
                break;
            }
        }
        names.push_back(std::move(entry));
    }
    // This closes fd as well, which the directory stream took over.
    sys::CloseDir(d);
    return err;
}

}  // namespace host
