// linux/lock.cpp -- one copy per user: an flock on a private lock file, freed when its holder dies.
#include "platform/system.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

static constexpr std::size_t LockPathSize = 4096;
static constexpr char LockFileName[] = "blastboard.lock";

static int LockFd = -1;

// $XDG_RUNTIME_DIR when it is an absolute path to a directory of ours that nobody else may write.
static bool RuntimeFolderUsable(const char* Folder) {
  if (Folder == nullptr || Folder[0] != '/') return false;
  if (std::strlen(Folder) + 1 + sizeof LockFileName >= LockPathSize) return false;
  struct stat Info;
  if (stat(Folder, &Info) != 0) return false;
  return S_ISDIR(Info.st_mode) && Info.st_uid == getuid() &&
         (Info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

// Makes (or checks) /tmp/blastboard-<uid>: a real directory of ours, mode 0700.
static bool MakeFallbackFolder(char* Folder, std::size_t FolderSize, char* Why,
                               std::size_t WhySize) {
  std::snprintf(Folder, FolderSize, "/tmp/blastboard-%u", unsigned(getuid()));
  if (mkdir(Folder, 0700) != 0 && errno != EEXIST) {
    std::snprintf(Why, WhySize, "cannot make the lock folder %s: %s", Folder, std::strerror(errno));
    return false;
  }
  struct stat Info;
  if (lstat(Folder, &Info) != 0) {
    std::snprintf(Why, WhySize, "cannot check the lock folder %s: %s", Folder,
                  std::strerror(errno));
    return false;
  }
  if (!S_ISDIR(Info.st_mode) || Info.st_uid != getuid() || (Info.st_mode & 07777) != 0700) {
    std::snprintf(Why, WhySize,
                  "unsafe lock folder %s (not a private folder of ours with mode 0700)", Folder);
    return false;
  }
  return true;
}

bool TakeInstanceLock(char* Why, std::size_t WhySize) {
  ReleaseInstanceLock();

  char Path[LockPathSize];
  const char* Runtime = std::getenv("XDG_RUNTIME_DIR");
  if (RuntimeFolderUsable(Runtime)) {
    std::snprintf(Path, sizeof Path, "%s/%s", Runtime, LockFileName);
  } else {
    char Folder[64];
    if (!MakeFallbackFolder(Folder, sizeof Folder, Why, WhySize)) return false;
    std::snprintf(Path, sizeof Path, "%s/%s", Folder, LockFileName);
  }

  // O_NOFOLLOW: a symbolic link planted at the path is refused, never followed.
  const int Fd = open(Path, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (Fd < 0) {
    if (errno == ELOOP)
      std::snprintf(Why, WhySize, "unsafe lock file %s (a symbolic link)", Path);
    else
      std::snprintf(Why, WhySize, "cannot open the lock file %s: %s", Path, std::strerror(errno));
    return false;
  }
  struct stat Info;
  if (fstat(Fd, &Info) != 0 || !S_ISREG(Info.st_mode) || Info.st_uid != getuid()) {
    std::snprintf(Why, WhySize, "unsafe lock file %s (not a regular file of ours)", Path);
    close(Fd);
    return false;
  }
  int Result;
  do {
    Result = flock(Fd, LOCK_EX | LOCK_NB);
  } while (Result != 0 && errno == EINTR);
  if (Result != 0) {
    if (errno == EWOULDBLOCK)
      std::snprintf(Why, WhySize, "another copy is already running");
    else
      std::snprintf(Why, WhySize, "cannot lock %s: %s", Path, std::strerror(errno));
    close(Fd);
    return false;
  }
  LockFd = Fd;
  return true;
}

void ReleaseInstanceLock() {
  if (LockFd >= 0) {
    close(LockFd);
    LockFd = -1;
  }
}
