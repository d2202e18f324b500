#include "server/PresenceLock.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <map>
#include <mutex>
#include <utility>

namespace server {

namespace {

// The bytes of SQLite's shared and exclusive locks on the database file (os_unix.c: PENDING_BYTE
// is 0x40000000, the shared range starts two bytes after it and is 510 bytes long).
constexpr off_t kSharedFirst = 0x40000000 + 2;
constexpr off_t kSharedSize = 510;

bool setLock(int fd, short type) {
#ifdef F_OFD_SETLK
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = kSharedFirst;
    lock.l_len = kSharedSize;
    lock.l_pid = 0;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
#else
    (void)fd;
    (void)type;
    return false;
#endif
}

}  // namespace

struct PresenceLock::Entry {
    int fd = -1;
    int holders = 0;
};

namespace {

std::mutex& registryMutex() {
    static std::mutex m;
    return m;
}

// By device and inode: two names of one file share the lock. Entries are never removed, so that
// their descriptors stay open.
std::map<std::pair<dev_t, ino_t>, PresenceLock::Entry*>& registry() {
    static auto* r = new std::map<std::pair<dev_t, ino_t>, PresenceLock::Entry*>();
    return *r;
}

}  // namespace

PresenceLock::PresenceLock(const std::string& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return;
    std::lock_guard lock(registryMutex());
    Entry*& entry = registry()[{st.st_dev, st.st_ino}];
    if (!entry) {
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) return;
        entry = new Entry{fd, 0};
    }
    if (entry->holders == 0 && !setLock(entry->fd, F_RDLCK)) return;
    ++entry->holders;
    key_ = entry;
}

PresenceLock::~PresenceLock() {
    if (!key_) return;
    std::lock_guard lock(registryMutex());
    if (--key_->holders == 0) setLock(key_->fd, F_UNLCK);
}

}  // namespace server
