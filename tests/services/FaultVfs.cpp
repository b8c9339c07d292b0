/*
 * Forwards SQLite's file calls to the default VFS and returns errors in place of those a test
 * wants to fail. SQLite calls plain function pointers, so the state lives in globals of this file:
 * the constructor fills them, and the functions look at the active instance's flags on each call.
 * vOpen puts the method table in front of every file it opens, which is how later reads and writes
 * come through here. A fault can therefore be switched on while a database is open.
 */
#include "tests/services/FaultVfs.h"

#include <sqlite3.h>
#include <unistd.h>

#include <cstring>

namespace testsupport {

namespace {

// The instance whose flags count. Null when none is installed; the calls then only pass through,
// also for a file still open.
FaultVfs* active = nullptr;
sqlite3_vfs* base = nullptr;
// Static because SQLite keeps the pointer it is given at registration and does not copy the
// struct.
sqlite3_vfs wrapper{};

// Each opened file is the base VFS's file with our methods in front of it.
struct File {
    // Must stay the first member: SQLite sees this object as a sqlite3_file and finds the method
    // table through it.
    sqlite3_file header;
    // The base VFS's file lies directly behind this struct in the same block, which SQLite
    // allocates with szOsFile bytes. With 8-byte pointers File is 8 bytes, so the inner file
    // starts at offset 8.
    sqlite3_file* inner() { return reinterpret_cast<sqlite3_file*>(this + 1); }
};
File* asFile(sqlite3_file* f) { return reinterpret_cast<File*>(f); }
sqlite3_io_methods methods{};

int fClose(sqlite3_file* f) { return asFile(f)->inner()->pMethods->xClose(asFile(f)->inner()); }
int fRead(sqlite3_file* f, void* b, int n, sqlite3_int64 o) {
    if (active && active->readErrors) return SQLITE_IOERR_READ;
    return asFile(f)->inner()->pMethods->xRead(asFile(f)->inner(), b, n, o);
}
int fWrite(sqlite3_file* f, const void* b, int n, sqlite3_int64 o) {
    if (active && active->diskFull) return SQLITE_FULL;
    return asFile(f)->inner()->pMethods->xWrite(asFile(f)->inner(), b, n, o);
}
int fTruncate(sqlite3_file* f, sqlite3_int64 size) { return asFile(f)->inner()->pMethods->xTruncate(asFile(f)->inner(), size); }
int fSync(sqlite3_file* f, int flags) { return asFile(f)->inner()->pMethods->xSync(asFile(f)->inner(), flags); }
int fSize(sqlite3_file* f, sqlite3_int64* size) { return asFile(f)->inner()->pMethods->xFileSize(asFile(f)->inner(), size); }
int fLock(sqlite3_file* f, int l) { return asFile(f)->inner()->pMethods->xLock(asFile(f)->inner(), l); }
int fUnlock(sqlite3_file* f, int l) { return asFile(f)->inner()->pMethods->xUnlock(asFile(f)->inner(), l); }
int fCheck(sqlite3_file* f, int* out) { return asFile(f)->inner()->pMethods->xCheckReservedLock(asFile(f)->inner(), out); }
int fControl(sqlite3_file* f, int op, void* arg) { return asFile(f)->inner()->pMethods->xFileControl(asFile(f)->inner(), op, arg); }
int fSector(sqlite3_file* f) { return asFile(f)->inner()->pMethods->xSectorSize(asFile(f)->inner()); }
int fDevice(sqlite3_file* f) { return asFile(f)->inner()->pMethods->xDeviceCharacteristics(asFile(f)->inner()); }
// The four shared-memory calls are what WAL mode needs from a file.
int fShmMap(sqlite3_file* f, int pg, int sz, int extend, void volatile** p) {
    return asFile(f)->inner()->pMethods->xShmMap(asFile(f)->inner(), pg, sz, extend, p);
}
int fShmLock(sqlite3_file* f, int offset, int n, int flags) {
    return asFile(f)->inner()->pMethods->xShmLock(asFile(f)->inner(), offset, n, flags);
}
void fShmBarrier(sqlite3_file* f) { asFile(f)->inner()->pMethods->xShmBarrier(asFile(f)->inner()); }
int fShmUnmap(sqlite3_file* f, int del) { return asFile(f)->inner()->pMethods->xShmUnmap(asFile(f)->inner(), del); }

int vOpen(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* outFlags) {
    // SQLite passes a null name for temporary files. They count as not existing, but the folder
    // fault lets them through.
    const bool exists = name != nullptr && access(name, F_OK) == 0;
    // This also hits journal and WAL files: an existing database still opens, but a new file
    // beside it cannot be made.
    if (active && active->readOnlyFolder && !exists && name != nullptr) return SQLITE_CANTOPEN;
    if (active && active->readOnlyFiles && exists && (flags & SQLITE_OPEN_READWRITE)) {
        // CREATE has to go together with READWRITE, as SQLite does not allow it with READONLY:
        // READWRITE|CREATE becomes READONLY alone.
        flags = (flags & ~(SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE)) | SQLITE_OPEN_READONLY;
    }
    File* file = asFile(f);
    // Null tells SQLite there is nothing to close if the open fails.
    file->header.pMethods = nullptr;
    const int rc = base->xOpen(base, name, file->inner(), flags, outFlags);
    // A failed open may still leave the base file with methods, which then needs closing. SQLite
    // will not do it, as our header stays null, so it is done below.
    if (rc == SQLITE_OK && file->inner()->pMethods != nullptr) file->header.pMethods = &methods;
    else if (file->inner()->pMethods != nullptr) file->inner()->pMethods->xClose(file->inner());
    return rc;
}
int vDelete(sqlite3_vfs*, const char* name, int sync) { return base->xDelete(base, name, sync); }
int vAccess(sqlite3_vfs*, const char* name, int flags, int* out) {
    const int rc = base->xAccess(base, name, flags, out);
    // A read-only folder or file answers that nothing may be written.
    if (rc == SQLITE_OK && flags == SQLITE_ACCESS_READWRITE && active && (active->readOnlyFiles || active->readOnlyFolder)) {
        *out = 0;
    }
    return rc;
}
int vFullPath(sqlite3_vfs*, const char* name, int n, char* out) { return base->xFullPathname(base, name, n, out); }
int vRandom(sqlite3_vfs*, int n, char* out) { return base->xRandomness(base, n, out); }
int vSleep(sqlite3_vfs*, int us) { return base->xSleep(base, us); }
int vTime(sqlite3_vfs*, double* out) { return base->xCurrentTime(base, out); }
int vError(sqlite3_vfs*, int n, char* out) { return base->xGetLastError(base, n, out); }
int vTime64(sqlite3_vfs*, sqlite3_int64* out) { return base->xCurrentTimeInt64(base, out); }

}  // namespace

FaultVfs::FaultVfs() {
    sqlite3_initialize();
    // Must come before the registration below. Once the wrapper is the default, this lookup would
    // return the wrapper itself and its calls would forward to themselves, which is why only one
    // instance may live at a time.
    base = sqlite3_vfs_find(nullptr);
    active = this;
    methods = sqlite3_io_methods{};
    // Version 2 promises the shared-memory methods but not the memory-mapping ones of version 3,
    // which stay null here.
    methods.iVersion = 2;
    methods.xClose = fClose;
    methods.xRead = fRead;
    methods.xWrite = fWrite;
    methods.xTruncate = fTruncate;
    methods.xSync = fSync;
    methods.xFileSize = fSize;
    methods.xLock = fLock;
    methods.xUnlock = fUnlock;
    methods.xCheckReservedLock = fCheck;
    methods.xFileControl = fControl;
    methods.xSectorSize = fSector;
    methods.xDeviceCharacteristics = fDevice;
    methods.xShmMap = fShmMap;
    methods.xShmLock = fShmLock;
    methods.xShmBarrier = fShmBarrier;
    methods.xShmUnmap = fShmUnmap;
    wrapper = sqlite3_vfs{};
    wrapper.iVersion = 2;
    // Room for our header and the base's own file behind it; inner() relies on this sum.
    wrapper.szOsFile = static_cast<int>(sizeof(File)) + base->szOsFile;
    wrapper.mxPathname = base->mxPathname;
    wrapper.zName = "horde-fault";
    wrapper.xOpen = vOpen;
    wrapper.xDelete = vDelete;
    wrapper.xAccess = vAccess;
    wrapper.xFullPathname = vFullPath;
    wrapper.xRandomness = vRandom;
    wrapper.xSleep = vSleep;
    wrapper.xCurrentTime = vTime;
    wrapper.xGetLastError = vError;
    wrapper.xCurrentTimeInt64 = vTime64;
    sqlite3_vfs_register(&wrapper, 1);
}

FaultVfs::~FaultVfs() {
    sqlite3_vfs_unregister(&wrapper);
    // Removing the default leaves SQLite to pick another, so the old one is named explicitly.
    // Registering a VFS again only changes whether it is the default.
    sqlite3_vfs_register(base, 1);
    active = nullptr;
}

}  // namespace testsupport
