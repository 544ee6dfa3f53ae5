// test_lock.cpp -- the one-copy-per-user lock: held against other processes, freed by death,
// never following planted links, falling back from an unsafe XDG_RUNTIME_DIR.
#include "tests/layer/layer_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <sys/wait.h>

namespace {

// Tests the instance lock from three sides: TakeInstanceLock called in this process, called in a
// forked child, and a separate flock probe on the lock file. Each test points XDG_RUNTIME_DIR at a
// scratch folder through RuntimeFolderScope, prepares the folder or the lock path, then checks the
// result, the reason text and the file left behind. The lock belongs to the whole process, so a
// test that takes it must release it before the next attempt can mean anything. Cases that need a
// foreign owner run only as root, since they use chown.
constexpr uid_t OtherUser = 65534;  // nobody

std::string FallbackLockPath() {
  return "/tmp/blastboard-" + std::to_string(getuid()) + "/blastboard.lock";
}

// True when some other open file holds an flock on Path.
bool LockHeldElsewhere(const std::string& Path) {
  // flock belongs to the open file description, so this fresh open conflicts even with a lock held
  // by the calling process. A missing file or a symlink fails to open and counts as not held.
  const int Fd = open(Path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (Fd < 0) return false;
  // If the probe itself gets the lock, the close below gives it up again.
  const bool Held = flock(Fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
  close(Fd);
  return Held;
}

// lstat looks at the name itself, so a dangling symlink counts as existing.
bool Exists(const std::string& Path) {
  struct stat Info;
  return lstat(Path.c_str(), &Info) == 0;
}

// Runs TakeInstanceLock in a child process: 0 when it took the lock, 1 when refused as
// "another copy", 2 when refused for another reason.
int TakeLockInChild() {
  const pid_t Child = fork();
  if (Child == 0) {
    // _exit skips the exit handlers and stdio buffers copied from the test process.
    char Why[256] = "";
    if (TakeInstanceLock(Why, sizeof Why)) _exit(0);
    _exit(std::strstr(Why, "another copy is already running") != nullptr ? 1 : 2);
  }
  int Status = 0;
  waitpid(Child, &Status, 0);
  // A child ended by a signal gives -1, which matches none of the expected results.
  return WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
}

// A fresh private XDG_RUNTIME_DIR; the lock is released and the folder removed at the end.
struct RuntimeFolderScope {
  ScratchFolder Scratch;
  const std::string& Folder = Scratch.Path;
  RuntimeFolderScope() { setenv("XDG_RUNTIME_DIR", Folder.c_str(), 1); }
  // This body runs before Scratch is destroyed, so the lock is released while its folder still
  // exists.
  ~RuntimeFolderScope() { ReleaseInstanceLock(); }
};

TEST(InstanceLock, SecondCopyRefusedUntilTheHolderIsKilled) {
  RuntimeFolderScope Scope;
  int Ready[2];
  ASSERT_EQ(pipe(Ready), 0);
  const pid_t Holder = fork();
  if (Holder == 0) {
    char Why[256];
    const char Taken = TakeInstanceLock(Why, sizeof Why) ? 'y' : 'n';
    (void)!write(Ready[1], &Taken, 1);
    for (;;) pause();
  }
  // With the parent's write end closed, a child that dies before writing makes the read return 0
  // instead of blocking forever.
  close(Ready[1]);
  char Taken = 0;
  ASSERT_EQ(read(Ready[0], &Taken, 1), 1);
  close(Ready[0]);
  ASSERT_EQ(Taken, 'y');

  char Why[256] = "";
  EXPECT_FALSE(TakeInstanceLock(Why, sizeof Why));
  EXPECT_STREQ(Why, "another copy is already running");
  EXPECT_EQ(TakeLockInChild(), 1);

  kill(Holder, SIGKILL);
  // Once the child is reaped its descriptors are closed, so the next attempt cannot race with its
  // death.
  waitpid(Holder, nullptr, 0);
  EXPECT_TRUE(TakeInstanceLock(Why, sizeof Why)) << Why;
  EXPECT_TRUE(LockHeldElsewhere(Scope.Folder + "/blastboard.lock"));
  // Held by this process now: a child (inheriting the descriptor) is still a second copy.
  EXPECT_EQ(TakeLockInChild(), 1);
  ReleaseInstanceLock();
  EXPECT_FALSE(LockHeldElsewhere(Scope.Folder + "/blastboard.lock"));
  EXPECT_EQ(TakeLockInChild(), 0);
}

TEST(InstanceLock, PlantedSymlinkIsNotFollowed) {
  RuntimeFolderScope Scope;
  const std::string Target = Scope.Folder + "/target";
  // The target does not exist, so a create that followed the link would make it appear; the Exists
  // checks look for that.
  ASSERT_EQ(symlink(Target.c_str(), (Scope.Folder + "/blastboard.lock").c_str()), 0);

  char Why[256] = "";
  EXPECT_FALSE(TakeInstanceLock(Why, sizeof Why));
  EXPECT_NE(std::strstr(Why, "symbolic link"), nullptr) << Why;
  EXPECT_FALSE(Exists(Target));

  // The start refuses with one line, before SDL is started.
  UseDummyDriver();
  StderrCapture Capture;
  BeginCapture(Capture);
  const int Result = StartPlatform();
  const std::string Said = EndCapture(Capture);
  EXPECT_EQ(Result, -1);
  // rfind from position 0 can only match at the start, so 0 means the message begins with this
  // prefix.
  EXPECT_EQ(Said.rfind("blastboard: ", 0), 0u) << Said;
  EXPECT_NE(Said.find("symbolic link"), std::string::npos) << Said;
  EXPECT_EQ(std::count(Said.begin(), Said.end(), '\n'), 1) << Said;
  // A mask of 0 asks for all initialised subsystems.
  EXPECT_EQ(SDL_WasInit(0), 0u);
  EXPECT_FALSE(Exists(Target));
  EndPlatform();
}

TEST(InstanceLock, LockPathThatIsNotOurRegularFileIsRefused) {
  struct Case {
    const char* Name;
    bool NeedsRoot;
  };
  for (const Case& C :
       {Case{"folder", false}, Case{"fifo", false}, Case{"another user's file", true}}) {
    SCOPED_TRACE(C.Name);
    if (C.NeedsRoot && getuid() != 0) continue;
    RuntimeFolderScope Scope;
    const std::string Path = Scope.Folder + "/blastboard.lock";
    if (std::strcmp(C.Name, "folder") == 0) {
      ASSERT_EQ(mkdir(Path.c_str(), 0700), 0);
    } else if (std::strcmp(C.Name, "fifo") == 0) {
      ASSERT_EQ(mkfifo(Path.c_str(), 0600), 0);
    } else {
      const int Fd = open(Path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
      ASSERT_GE(Fd, 0);
      close(Fd);
      // Root can open the file whatever its mode, so the refusal has to come from its owner.
      ASSERT_EQ(chown(Path.c_str(), OtherUser, OtherUser), 0);
    }
    char Why[256] = "";
    EXPECT_FALSE(TakeInstanceLock(Why, sizeof Why));
    // The reason must name the path, which the "another copy" text would not.
    EXPECT_NE(std::strstr(Why, Path.c_str()), nullptr) << Why;
  }
}

TEST(InstanceLock, UnsafeRuntimeFolderFallsBackToPrivateTmpFolder) {
  enum Kind { GroupWritable, OtherWritable, NotOurs, Relative, Unset, Missing };
  struct Case {
    const char* Name;
    Kind What;
  };
  const Case Cases[] = {{"group-writable", GroupWritable},
                        {"other-writable", OtherWritable},
                        {"not ours", NotOurs},
                        {"relative", Relative},
                        {"unset", Unset},
                        {"missing", Missing}};
  for (const Case& C : Cases) {
    SCOPED_TRACE(C.Name);
    if (C.What == NotOurs && getuid() != 0) continue;
    RuntimeFolderScope Scope;
    switch (C.What) {
      case GroupWritable:
        ASSERT_EQ(chmod(Scope.Folder.c_str(), 0770), 0);
        break;
      case OtherWritable:
        ASSERT_EQ(chmod(Scope.Folder.c_str(), 0703), 0);
        break;
      case NotOurs:
        ASSERT_EQ(chown(Scope.Folder.c_str(), OtherUser, OtherUser), 0);
        break;
      case Relative:
        // Skipping the first character drops the leading slash: "/tmp/a" becomes "tmp/a".
        setenv("XDG_RUNTIME_DIR", Scope.Folder.c_str() + 1, 1);
        break;
      case Unset:
        unsetenv("XDG_RUNTIME_DIR");
        break;
      case Missing:
        setenv("XDG_RUNTIME_DIR", (Scope.Folder + "/missing").c_str(), 1);
        break;
    }
    char Why[256] = "";
    const bool Taken = TakeInstanceLock(Why, sizeof Why);
    // A game running meanwhile holds the fallback lock: refused, but by that very lock.
    if (!Taken) {
      EXPECT_STREQ(Why, "another copy is already running");
    }
    // Holds in both outcomes, whether this process or a running game has the lock.
    EXPECT_TRUE(LockHeldElsewhere(FallbackLockPath()));
    EXPECT_FALSE(Exists(Scope.Folder + "/blastboard.lock"));
    struct stat Info;
    ASSERT_EQ(lstat(("/tmp/blastboard-" + std::to_string(getuid())).c_str(), &Info), 0);
    EXPECT_TRUE(S_ISDIR(Info.st_mode));
    // The 07777 mask also covers the setuid, setgid and sticky bits, so the mode must be exactly
    // 0700.
    EXPECT_EQ(Info.st_mode & 07777, 0700u);
    // The scope's destructor releases once more, so the call is also made with no lock held.
    ReleaseInstanceLock();
    chmod(Scope.Folder.c_str(), 0700);
  }
}

TEST(InstanceLock, SafeRuntimeFolderHoldsTheLock) {
  RuntimeFolderScope Scope;
  char Why[256] = "";
  ASSERT_TRUE(TakeInstanceLock(Why, sizeof Why)) << Why;
  const std::string Path = Scope.Folder + "/blastboard.lock";
  EXPECT_TRUE(LockHeldElsewhere(Path));
  struct stat Info;
  ASSERT_EQ(lstat(Path.c_str(), &Info), 0);
  EXPECT_TRUE(S_ISREG(Info.st_mode));
  EXPECT_EQ(Info.st_mode & 0777, 0600u);
  // Closed on exec: a program started by the game does not keep the lock.
  int LockFds = 0;
  if (DIR* Fds = opendir("/proc/self/fd")) {
    while (dirent* Entry = readdir(Fds)) {
      char Link[4096];
      const std::string FdPath = std::string("/proc/self/fd/") + Entry->d_name;
      // readlink adds no terminator, so one byte is kept for it.
      const ssize_t Length = readlink(FdPath.c_str(), Link, sizeof Link - 1);
      // The "." and ".." entries are not links; readlink fails on them and they are skipped.
      if (Length <= 0) continue;
      Link[Length] = '\0';
      if (Path == Link) {
        LockFds++;
        EXPECT_NE(fcntl(std::atoi(Entry->d_name), F_GETFD) & FD_CLOEXEC, 0);
      }
    }
    closedir(Fds);
  }
  // The probe above has closed its own descriptor, leaving just the lock's. If /proc/self/fd
  // cannot be opened, the count stays 0 and this fails.
  EXPECT_EQ(LockFds, 1);
}

}  // namespace
