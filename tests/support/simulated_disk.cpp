/*
 * Puts a file layer of its own between SQLite and the real one, recording what happens to the
 * files of one folder and refusing their growth when the disk is set to be full. Open wraps each
 * real file in a File, whose method table sends writes, truncations and syncs through the
 * recording functions and passes the rest on. The record can then be replayed to show what the
 * files would hold after a power cut at chosen points, and PlaceIn writes such a state out for a
 * test to open. Connections have to be opened after the disk is made and closed before it goes, as
 * their files point back to it.
 */
#include "tests/support/simulated_disk.h"

#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <utility>

namespace platform::testing {

// Lives in memory that SQLite allocates and frees. Open constructs it there and xClose destroys
// it, with the real file further along in the same block.
struct SimulatedDisk::File {
    sqlite3_file base;  // first: SQLite sees this
    SimulatedDisk* disk;
    std::string name;  // empty when the file is not one of the folder's
    sqlite3_file* real;
};

namespace {

constexpr const char* kVfsName = "simulated-disk";

// The file of SQLite's own layer follows ours in the memory SQLite gives for one file.
constexpr std::size_t RealOffset() {
    // Rounds up to a multiple of 16 so that the real file starts on an aligned address: a size of
    // 56 becomes 71, then 64.
    return (sizeof(SimulatedDisk::File) + 15) & ~std::size_t{15};
}

sqlite3_file* RealOf(sqlite3_file* file) {
    return reinterpret_cast<SimulatedDisk::File*>(file)->real;
}

// The entries are matched to SQLite's struct by position, so their order is fixed. The leading 3
// is the version that includes the shared memory and fetch calls.
const sqlite3_io_methods kMethods = {
    3,
    [](sqlite3_file* file) {
        auto* ours = reinterpret_cast<SimulatedDisk::File*>(file);
        sqlite3_file* real = ours->real;
        const int rc = real->pMethods ? real->pMethods->xClose(real) : SQLITE_OK;
        // SQLite only frees the raw memory, so the string inside File has to be destroyed by hand.
        // The real file's pointer was copied out beforehand.
        ours->~File();
        return rc;
    },
    [](sqlite3_file* file, void* data, int amount, sqlite3_int64 offset) {
        return RealOf(file)->pMethods->xRead(RealOf(file), data, amount, offset);
    },
    nullptr,  // xWrite, xTruncate and xSync: filled in by the disk
    nullptr,
    nullptr,
    [](sqlite3_file* file, sqlite3_int64* size) {
        return RealOf(file)->pMethods->xFileSize(RealOf(file), size);
    },
    [](sqlite3_file* file, int lock) { return RealOf(file)->pMethods->xLock(RealOf(file), lock); },
    [](sqlite3_file* file, int lock) { return RealOf(file)->pMethods->xUnlock(RealOf(file), lock); },
    [](sqlite3_file* file, int* out) {
        return RealOf(file)->pMethods->xCheckReservedLock(RealOf(file), out);
    },
    [](sqlite3_file* file, int op, void* arg) {
        // A size hint grows a file without a write, out of sight of the record and of a full disk;
        // it is only a hint, and the writes that follow grow the file anyway.
        if (op == SQLITE_FCNTL_SIZE_HINT) return SQLITE_NOTFOUND;
        return RealOf(file)->pMethods->xFileControl(RealOf(file), op, arg);
    },
    [](sqlite3_file* file) { return RealOf(file)->pMethods->xSectorSize(RealOf(file)); },
    [](sqlite3_file* file) { return RealOf(file)->pMethods->xDeviceCharacteristics(RealOf(file)); },
    [](sqlite3_file* file, int page, int size, int extend, void volatile** out) {
        return RealOf(file)->pMethods->xShmMap(RealOf(file), page, size, extend, out);
    },
    [](sqlite3_file* file, int offset, int n, int flags) {
        return RealOf(file)->pMethods->xShmLock(RealOf(file), offset, n, flags);
    },
    [](sqlite3_file* file) { RealOf(file)->pMethods->xShmBarrier(RealOf(file)); },
    [](sqlite3_file* file, int deleteFlag) {
        return RealOf(file)->pMethods->xShmUnmap(RealOf(file), deleteFlag);
    },
    [](sqlite3_file* file, sqlite3_int64 offset, int amount, void** out) {
        return RealOf(file)->pMethods->xFetch(RealOf(file), offset, amount, out);
    },
    [](sqlite3_file* file, sqlite3_int64 offset, void* page) {
        return RealOf(file)->pMethods->xUnfetch(RealOf(file), offset, page);
    },
};

}  // namespace

SimulatedDisk::SimulatedDisk(std::filesystem::path folder)
    : folder_(std::filesystem::absolute(folder).lexically_normal().string()) {
    // The closing slash makes the prefix test stop at a folder's boundary: without it /tmp/a would
    // also match /tmp/ab/save.db.
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    sqlite3_initialize();
    real_ = sqlite3_vfs_find(nullptr);
    if (!real_) throw std::runtime_error("simulated disk: SQLite has no default file layer");
    // Copying the real layer first carries over its version and path limit. The functions replaced
    // below pass real_ on, not this copy, because the real layer may read its own pAppData, which
    // is overwritten here.
    vfs_ = *real_;
    vfs_.pNext = nullptr;
    vfs_.zName = kVfsName;
    vfs_.pAppData = this;
    // SQLite allocates this many bytes for a file, so it must cover both parts: an offset of 64
    // and a real file of 120 bytes need 184.
    vfs_.szOsFile = static_cast<int>(RealOffset()) + real_->szOsFile;
    vfs_.xOpen = &SimulatedDisk::Open;
    vfs_.xDelete = &SimulatedDisk::Delete;
    vfs_.xAccess = [](sqlite3_vfs* vfs, const char* name, int flags, int* out) {
        return Of(vfs).real_->xAccess(Of(vfs).real_, name, flags, out);
    };
    vfs_.xFullPathname = [](sqlite3_vfs* vfs, const char* name, int size, char* out) {
        return Of(vfs).real_->xFullPathname(Of(vfs).real_, name, size, out);
    };
    vfs_.xDlOpen = [](sqlite3_vfs* vfs, const char* name) {
        return Of(vfs).real_->xDlOpen(Of(vfs).real_, name);
    };
    vfs_.xDlError = [](sqlite3_vfs* vfs, int size, char* out) {
        Of(vfs).real_->xDlError(Of(vfs).real_, size, out);
    };
    vfs_.xDlSym = [](sqlite3_vfs* vfs, void* handle, const char* symbol) {
        return Of(vfs).real_->xDlSym(Of(vfs).real_, handle, symbol);
    };
    vfs_.xDlClose = [](sqlite3_vfs* vfs, void* handle) { Of(vfs).real_->xDlClose(Of(vfs).real_, handle); };
    vfs_.xRandomness = [](sqlite3_vfs* vfs, int size, char* out) {
        return Of(vfs).real_->xRandomness(Of(vfs).real_, size, out);
    };
    vfs_.xSleep = [](sqlite3_vfs* vfs, int micro) { return Of(vfs).real_->xSleep(Of(vfs).real_, micro); };
    vfs_.xCurrentTime = [](sqlite3_vfs* vfs, double* out) {
        return Of(vfs).real_->xCurrentTime(Of(vfs).real_, out);
    };
    vfs_.xGetLastError = [](sqlite3_vfs* vfs, int size, char* out) {
        return Of(vfs).real_->xGetLastError(Of(vfs).real_, size, out);
    };
    vfs_.xCurrentTimeInt64 = [](sqlite3_vfs* vfs, sqlite3_int64* out) {
        return Of(vfs).real_->xCurrentTimeInt64(Of(vfs).real_, out);
    };
    vfs_.xSetSystemCall = [](sqlite3_vfs* vfs, const char* name, sqlite3_syscall_ptr call) {
        return Of(vfs).real_->xSetSystemCall(Of(vfs).real_, name, call);
    };
    vfs_.xGetSystemCall = [](sqlite3_vfs* vfs, const char* name) {
        return Of(vfs).real_->xGetSystemCall(Of(vfs).real_, name);
    };
    vfs_.xNextSystemCall = [](sqlite3_vfs* vfs, const char* name) {
        return Of(vfs).real_->xNextSystemCall(Of(vfs).real_, name);
    };
    // The 1 makes this the default layer, so connections that name no layer use it. SQLite keeps
    // the pointer to vfs_, which must stay at its address while registered.
    if (sqlite3_vfs_register(&vfs_, 1) != SQLITE_OK)
        throw std::runtime_error("simulated disk: cannot install the file layer");
}

SimulatedDisk::~SimulatedDisk() {
    sqlite3_vfs_unregister(&vfs_);
    // Registering the real layer again with 1 makes it the default once more.
    sqlite3_vfs_register(real_, 1);
}

bool SimulatedDisk::Watched(const char* name) const {
    // SQLite passes a null name for temporary files, and those are not watched.
    return name && std::strncmp(name, folder_.c_str(), folder_.size()) == 0;
}

int SimulatedDisk::Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
    // Built once, at the first open, and static because each open file keeps a pointer to it.
    static const sqlite3_io_methods methods = [] {
        sqlite3_io_methods m = kMethods;
        m.xWrite = &SimulatedDisk::Write;
        m.xTruncate = &SimulatedDisk::Truncate;
        m.xSync = &SimulatedDisk::Sync;
        return m;
    }();
    SimulatedDisk* disk = &Of(vfs);
    auto* real = reinterpret_cast<sqlite3_file*>(reinterpret_cast<char*>(file) + RealOffset());
    // Zeroed so that after a failed open a set pMethods can only come from the real layer, which
    // then still expects a close.
    std::memset(real, 0, static_cast<std::size_t>(disk->real_->szOsFile));
    const int rc = disk->real_->xOpen(disk->real_, name, real, flags, outFlags);
    if (rc != SQLITE_OK) {
        if (real->pMethods) real->pMethods->xClose(real);
        // No File has been constructed at this point. A null pMethods tells SQLite not to call
        // xClose, which would otherwise destroy an object that never existed.
        file->pMethods = nullptr;
        return rc;
    }
    new (file) File{{&methods}, disk, disk->Watched(name) ? std::string(name) : std::string(), real};
    return SQLITE_OK;
}

int SimulatedDisk::Delete(sqlite3_vfs* vfs, const char* name, int syncDir) {
    SimulatedDisk* disk = &Of(vfs);
    const int rc = disk->real_->xDelete(disk->real_, name, syncDir);
    // Recorded only after the real call succeeds, as with the other events, so the record holds
    // what truly happened and in that order.
    if (rc == SQLITE_OK && disk->Watched(name)) disk->events_.push_back({Kind::Delete, name, 0, {}});
    return rc;
}

int SimulatedDisk::Write(sqlite3_file* file, const void* data, int amount, sqlite3_int64 offset) {
    auto* ours = reinterpret_cast<File*>(file);
    sqlite3_file* real = ours->real;
    if (ours->name.empty()) return real->pMethods->xWrite(real, data, amount, offset);
    if (ours->disk->full_) {
        sqlite3_int64 size = 0;
        int rc = real->pMethods->xFileSize(real, &size);
        if (rc != SQLITE_OK) return rc;
        // A full disk still takes writes over space the file already has. With 8192 bytes in the
        // file, 4096 bytes at offset 4096 pass and the same at offset 8192 are refused and
        // counted.
        if (offset + amount > size) {
            ++ours->disk->refused_;
            return ours->disk->refusal_;
        }
    }
    const int rc = real->pMethods->xWrite(real, data, amount, offset);
    if (rc == SQLITE_OK) {
        // The bytes are copied, since the buffer belongs to SQLite and is only good during the
        // call.
        ours->disk->events_.push_back(
            {Kind::Write, ours->name, offset, std::string(static_cast<const char*>(data), amount)});
    }
    return rc;
}

int SimulatedDisk::Truncate(sqlite3_file* file, sqlite3_int64 size) {
    auto* ours = reinterpret_cast<File*>(file);
    const int rc = ours->real->pMethods->xTruncate(ours->real, size);
    // The new length travels in the event's offset field, where the replay reads it.
    if (rc == SQLITE_OK && !ours->name.empty())
        ours->disk->events_.push_back({Kind::Truncate, ours->name, size, {}});
    return rc;
}

int SimulatedDisk::Sync(sqlite3_file* file, int flags) {
    auto* ours = reinterpret_cast<File*>(file);
    const int rc = ours->real->pMethods->xSync(ours->real, flags);
    if (rc == SQLITE_OK && !ours->name.empty())
        ours->disk->events_.push_back({Kind::Sync, ours->name, 0, {}});
    return rc;
}

std::size_t SimulatedDisk::Count(Kind kind, std::string_view fileEnding) const {
    std::size_t n = 0;
    for (const auto& e : events_) {
        if (e.kind != kind) continue;
        // The length is compared first so that the subtraction cannot wrap around. An ending of
        // "-wal" counts save.db-wal but not save.db, and an empty ending counts the files of every
        // name.
        if (e.file.size() >= fileEnding.size() &&
            e.file.compare(e.file.size() - fileEnding.size(), fileEnding.size(), fileEnding) == 0)
            ++n;
    }
    return n;
}

// A cut of k falls after the first k events, so 0 comes before any of them. For write, sync,
// write, a cut at 1 shows no file, and cuts at 2 and 3 both show only the first write. The cuts
// must be in ascending order, as the record is replayed once; repeated cuts are visited each time.
// The map passed to visit changes as the replay goes on, so a visitor that wants to keep it must
// copy it.
void SimulatedDisk::ForEachPowerCut(const std::vector<std::size_t>& cuts,
                                    const std::function<void(std::size_t, const Files&)>& visit) const {
    Files written;  // what the running program sees
    Files synced;   // what survives a cut
    std::size_t next = 0;
    for (std::size_t at = 0;; ++at) {
        while (next < cuts.size() && cuts[next] == at)
            visit(cuts[next++], synced);
        // Tested after the visits, so that a cut after the last event is still served.
        if (at == events_.size() || next == cuts.size()) break;
        const Event& e = events_[at];
        switch (e.kind) {
            case Kind::Write: {
                std::string& bytes = written[e.file];
                const auto end = static_cast<std::size_t>(e.offset) + e.bytes.size();
                // A write beyond the end fills the gap with zeros: 100 bytes at offset 4096 of an
                // empty file make it 4196 bytes long.
                if (bytes.size() < end) bytes.resize(end, '\0');
                bytes.replace(static_cast<std::size_t>(e.offset), e.bytes.size(), e.bytes);
                break;
            }
            case Kind::Truncate:
                written[e.file].resize(static_cast<std::size_t>(e.offset), '\0');
                break;
            case Kind::Sync:
                // A sync carries over the whole file as it stands, truncations included, but no
                // other file.
                synced[e.file] = written[e.file];
                break;
            case Kind::Delete:
                // A deletion takes effect in both maps at once, so in this model it survives a cut
                // without any sync.
                written.erase(e.file);
                synced.erase(e.file);
                break;
        }
    }
}

void SimulatedDisk::PlaceIn(const Files& files, const std::filesystem::path& folder) {
    for (const auto& [path, bytes] : files) {
        // Only the last part of the path is kept, so the files must differ in name, or a later one
        // overwrites an earlier one. The folder must already exist.
        const auto target = folder / std::filesystem::path(path).filename();
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        // A failed open leaves the stream failed as well, so one test covers opening and writing.
        if (!out) throw std::runtime_error("simulated disk: cannot write " + target.string());
    }
}

}  // namespace platform::testing
