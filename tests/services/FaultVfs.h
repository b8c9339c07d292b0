#pragma once
// Disk faults on demand, for tests of code that keeps its data in SQLite: while installed, a wrapper around
// the default VFS becomes the default and fails the operations a test asks for, as a full disk, a failing
// disk, a read-only file or a read-only folder would. Tests may run as root, where permission bits stop
// nothing, so the faults are made at the VFS rather than with chmod. Main thread only; one at a time.
#include <cstdint>

namespace testsupport {

class FaultVfs {
public:
    FaultVfs();    ///< Installs the wrapper as the default VFS; no fault yet.
    ~FaultVfs();   ///< Restores the previous default.
    FaultVfs(const FaultVfs&) = delete;
    FaultVfs& operator=(const FaultVfs&) = delete;

    bool diskFull = false;       ///< Writes and truncations that grow a file fail with SQLITE_FULL.
    bool readErrors = false;     ///< Reads fail with SQLITE_IOERR_READ.
    bool readOnlyFiles = false;  ///< Existing files open read-only, as without write permission.
    bool readOnlyFolder = false; ///< Files that do not exist yet cannot be made (SQLITE_CANTOPEN).
};

}  // namespace testsupport
