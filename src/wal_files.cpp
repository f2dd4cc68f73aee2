#include "wal_files.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quillotrax {
namespace {

// SQLite's lock bytes in a database file: past the first gigabyte, the
// pending byte, the reserved byte, then the 510 shared bytes.
constexpr off_t kPendingByte = 0x40000000;
constexpr off_t kSharedFirst = kPendingByte + 2;
constexpr off_t kSharedSize = 510;

const char* const kLogSuffix = "-wal";
const char* const kIndexSuffix = "-shm";

// The bytes of the regular file open at `fd`, from its start; nothing when
// they cannot all be read.
std::optional<std::string> ReadAll(int fd) {
  struct stat info;
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  std::string bytes(static_cast<size_t>(info.st_size), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(fd, bytes.data() + done, bytes.size() - done,
                              static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    done += static_cast<size_t>(got);
  }
  return bytes;
}

// Makes the file open at `fd` hold exactly `bytes`.
void WriteAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t put = pwrite(fd, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(done));
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return;
    done += static_cast<size_t>(put);
  }
  (void)ftruncate(fd, static_cast<off_t>(bytes.size()));
}

// Opens `path` itself, not a link there, without waiting on a FIFO.
int OpenFile(const std::string& path, int flags) {
  return open(path.c_str(), flags | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
}

bool IsRegularFile(const std::string& path, off_t* size = nullptr) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (size != nullptr) *size = info.st_size;
  return true;
}

void PutBackLog(const std::string& log, const WalFiles& before) {
  off_t size = 0;
  if (!before.log_existed && IsRegularFile(log, &size) && size == 0) {
    unlink(log.c_str());
  }
}

void PutBackIndex(const std::string& index, const WalFiles& before) {
  if (!before.index_existed) {
    if (IsRegularFile(index)) unlink(index.c_str());
    return;
  }
  if (!before.index_bytes) return;
  const int fd = OpenFile(index, O_RDWR);
  if (fd < 0) return;
  if (ReadAll(fd) != before.index_bytes) WriteAll(fd, *before.index_bytes);
  close(fd);
}

}  // namespace

WalFiles LookAtWalFiles(const std::string& database) {
  WalFiles files;
  struct stat info;
  const std::string log = database + kLogSuffix;
  if (lstat(log.c_str(), &info) != 0 && errno == ENOENT) {
    files.log_existed = false;
  }
  const std::string index = database + kIndexSuffix;
  if (lstat(index.c_str(), &info) != 0) {
    files.index_existed = errno != ENOENT;
  } else if (S_ISREG(info.st_mode)) {
    const int fd = OpenFile(index, O_RDONLY);
    if (fd >= 0) {
      files.index_bytes = ReadAll(fd);
      close(fd);
    }
  }
  return files;
}

void PutBackWalFiles(const std::string& database, const WalFiles& before) {
  const int fd = open(database.c_str(), O_RDWR | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return;
  struct flock lock = {};
  lock.l_type = F_WRLCK;
  lock.l_whence = SEEK_SET;
  lock.l_start = kSharedFirst;
  lock.l_len = kSharedSize;
  if (fcntl(fd, F_SETLK, &lock) == 0) {
    PutBackLog(database + kLogSuffix, before);
    PutBackIndex(database + kIndexSuffix, before);
  }
  close(fd);  // releases the lock
}

}  // namespace quillotrax
