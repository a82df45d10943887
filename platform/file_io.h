// Files as every writer of this project handles them: opened without following a symbolic
// link, read and written whole, replaced atomically and durably, locked for a scope. A root's
// files are its users' data: a link planted where one should be is refused, never followed, so
// nothing outside the root is ever written through it.
#pragma once

#include <cstddef>
#include <string>

namespace fileio {

// An owned file descriptor, closed when it goes.
class Fd {
  public:
    Fd() = default;
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd();
    Fd(Fd&& other) noexcept : fd_(other.Release()) {}
    Fd& operator=(Fd&& other) noexcept;
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    int Release();
    // Closes now; false with errno when the close reports an error (a write that failed late).
    bool Close();

  private:
    int fd_ = -1;
};

// Opens `path` with `flags` (close-on-exec added), never following a symbolic link at its last
// component: a link there fails with ELOOP. Invalid with errno on failure.
Fd Open(const std::string& path, int flags, int mode = 0644);

// The whole contents of a file (which may be reached through a link: reading writes nothing)
// or of an open descriptor; false with errno (ENOENT when there is no such file).
bool ReadAll(const std::string& path, std::string* contents);
bool ReadAll(int fd, std::string* contents);
// Writes every byte; false with errno (ENOSPC for a write that took nothing).
bool WriteAll(int fd, const void* data, size_t size);

// Replaces the file's contents atomically: a new file beside it, under a name nobody else uses
// (created exclusively), written, flushed to the disk and renamed over it; then the folder is
// flushed, so the rename is on the disk too. A reader sees the old file or the new one, never
// half of either. A symbolic link where the file should be is refused (ELOOP) and left alone.
// `mode` is a new file's; a file that exists keeps its own. False with errno, the file as it was.
bool ReplaceAtomically(const std::string& path, const std::string& contents, int mode = 0644);

// Whether ReplaceAtomically could replace the file now: no link in its place, and a new file
// can be made beside it (one is, and removed again). False with errno.
bool CanReplace(const std::string& path);

// The names of ReplaceAtomically's new files start with this, then the process id and a dot:
// what a process killed in the middle of a replacement leaves behind.
std::string TemporaryPrefix(const std::string& path);
// The process id in such a name, or 0 when it is none of them.
long TemporaryOwner(const std::string& path, const std::string& name);

// Flushes a folder, so that a rename in it is on the disk.
void FlushFolder(const std::string& folder);

// Whether there is a symbolic link at `path` (its last component).
bool IsLink(const std::string& path);

// "cannot <what> "<path>": <reason>", the reason of errno `error` (a link named as one).
std::string Describe(const char* what, const std::string& path, int error);

// Holds an exclusive lock (flock) on an open file from construction to destruction; other
// processes locking the same file wait meanwhile.
class FileLock {
  public:
    explicit FileLock(int fd);
    ~FileLock();
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

  private:
    int fd_;
};

}  // namespace fileio
