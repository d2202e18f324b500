#pragma once

#include <string>

namespace server {

// Tells every other process that this one still uses a database file in WAL mode.
//
// SQLite knows a file's other users by POSIX advisory locks, and the system drops all of a
// process's locks on a file as soon as the process closes any descriptor of that file: a file
// dialog reading the database to choose its icon, a file attached from the database's folder. The
// next connection another process closes then takes itself for the file's last user, folds the
// write-ahead log into the file and removes the log, while this process goes on committing into the
// removed log: its commits are lost to every other process, and numbers drawn from the sequences
// are handed out twice.
//
// A presence lock is an open-file-description lock (which no other descriptor's closing drops)
// that reads the same bytes SQLite's exclusive lock must write: while it is held no other process
// can take itself for the last user. One descriptor per file and process serves every holder, and
// it is never closed (closing it would drop the process's SQLite locks in turn); the lock goes with
// the last holder. Where the system has no such locks nothing is held and nothing fails.
class PresenceLock {
  public:
    // Takes the lock on an existing database file, already in WAL mode (a switch of journal mode
    // needs the exclusive lock this one keeps out).
    explicit PresenceLock(const std::string& file);
    ~PresenceLock();
    PresenceLock(const PresenceLock&) = delete;
    PresenceLock& operator=(const PresenceLock&) = delete;

    bool held() const { return key_ != nullptr; }

    struct Entry;  // one per file, shared by its holders

  private:
    Entry* key_ = nullptr;
};

}  // namespace server
