// Private to the DOS file system (dos_fs*.cpp): writing to host files.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>

namespace host::dosfs {

// The process's file-creation mask, left as it was.
mode_t CurrentUmask();

// Writes all n bytes; returns 0 or a DOS code (295 when the disk is full).
[[nodiscard]] int16_t WriteAll(int fd, const void* buf, size_t n);

}  // namespace host::dosfs
