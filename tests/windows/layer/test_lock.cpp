// test_lock.cpp -- the one-copy-per-user mutex: held against other processes, freed when
// its holder is killed, named for the user, and a start refused with one line while another copy
// runs. Copies of this program play the other copies; its main() starts them in their roles.
#include "platform/platform.h"
#include "platform/system.h"
#include "tests/windows/layer/fixture.h"

#include <gtest/gtest.h>
#include <sddl.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

constexpr char AnotherCopy[] = "another copy is already running";

// Exit codes of a copy in the role --take-lock.
constexpr int LockTaken = 0;
constexpr int LockRefusedAsAnotherCopy = 1;
constexpr int LockRefusedOtherwise = 2;

// --take-lock: tries the lock once and ends, saying how it went.
int TakeLockRole() {
  char Why[256] = "";
  if (TakeInstanceLock(Why, sizeof Why)) return LockTaken;
  return std::strcmp(Why, AnotherCopy) == 0 ? LockRefusedAsAnotherCopy : LockRefusedOtherwise;
}

// --hold-lock EVENT: takes the lock, tells the test through the named event, and holds it until
// it is killed.
int HoldLockRole(const char* EventName) {
  char Why[256] = "";
  if (!TakeInstanceLock(Why, sizeof Why)) return LockRefusedOtherwise;
  const HANDLE Held = OpenEventW(EVENT_MODIFY_STATE, FALSE, Wide(EventName).c_str());
  if (Held == nullptr || !SetEvent(Held)) return LockRefusedOtherwise;
  for (;;) Sleep(INFINITE);
}

// A copy of this program that holds the lock until it goes out of scope (or is killed first).
struct LockHolder {
  std::wstring EventName = L"Local\\blastboard-test-held-" + std::to_wstring(GetCurrentProcessId());
  HANDLE Held = CreateEventW(nullptr, TRUE, FALSE, EventName.c_str());
  ChildCopy Copy{L"--hold-lock " + EventName};
  // True once the copy holds the lock (within a minute).
  bool Holding() const {
    return Held != nullptr && Copy.Started && WaitForSingleObject(Held, 60000) == WAIT_OBJECT_0;
  }
  ~LockHolder() {
    if (Held != nullptr) CloseHandle(Held);
  }
};

int TakeLockInAnotherCopy() {
  ChildCopy Copy(L"--take-lock");
  return Copy.Wait();
}

// The current user's SID as text.
std::wstring UserSid() {
  HANDLE Token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &Token)) return L"";
  DWORD Size = 0;
  GetTokenInformation(Token, TokenUser, nullptr, 0, &Size);
  std::string Buffer(Size, '\0');
  std::wstring Text;
  wchar_t* Sid = nullptr;
  if (GetTokenInformation(Token, TokenUser, Buffer.data(), Size, &Size) &&
      ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(Buffer.data())->User.Sid, &Sid)) {
    Text = Sid;
    LocalFree(Sid);
  }
  CloseHandle(Token);
  return Text;
}

struct ReleaseAtEnd {
  ~ReleaseAtEnd() { ReleaseInstanceLock(); }
};

TEST(InstanceLock, SecondCopyRefusedUntilTheHolderIsKilled) {
  ReleaseAtEnd Release;
  {
    LockHolder Holder;
    ASSERT_TRUE(Holder.Holding());
    char Why[256] = "";
    EXPECT_FALSE(TakeInstanceLock(Why, sizeof Why));
    EXPECT_STREQ(Why, AnotherCopy);
    EXPECT_EQ(TakeLockInAnotherCopy(), LockRefusedAsAnotherCopy);

    Holder.Copy.Kill();
    EXPECT_TRUE(TakeInstanceLock(Why, sizeof Why)) << Why;
  }
  // Held by this process now: every other copy is refused, until it lets go.
  EXPECT_EQ(TakeLockInAnotherCopy(), LockRefusedAsAnotherCopy);
  ReleaseInstanceLock();
  EXPECT_EQ(TakeLockInAnotherCopy(), LockTaken);
}

TEST(InstanceLock, NamedForTheUserInTheSessionsNamespace) {
  ReleaseAtEnd Release;
  const std::wstring Sid = UserSid();
  ASSERT_FALSE(Sid.empty());
  ASSERT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\blastboard-" + Sid).c_str()), nullptr)
      << "a copy of the game runs meanwhile";

  // Another user's copy in the same session does not count.
  const HANDLE Other = CreateMutexW(nullptr, FALSE, L"Local\\blastboard-S-1-5-21-1-2-3-1001");
  ASSERT_NE(Other, nullptr);
  char Why[256] = "";
  EXPECT_TRUE(TakeInstanceLock(Why, sizeof Why)) << Why;
  CloseHandle(Other);

  const HANDLE Ours = OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\blastboard-" + Sid).c_str());
  EXPECT_NE(Ours, nullptr);
  if (Ours != nullptr) CloseHandle(Ours);
  ReleaseInstanceLock();
  EXPECT_EQ(OpenMutexW(SYNCHRONIZE, FALSE, (L"Local\\blastboard-" + Sid).c_str()), nullptr)
      << "the mutex outlived the release";
}

TEST(InstanceLock, StartRefusedWithOneLineWhileAnotherCopyRuns) {
  LockHolder Holder;
  ASSERT_TRUE(Holder.Holding());
  ScratchFolder Scratch;
  ASSERT_FALSE(Scratch.Path.empty());
  StderrCapture Capture;
  Capture.Begin(Scratch.Path);
  const int Result = StartPlatform();
  const std::string Said = Capture.End();
  EXPECT_EQ(Result, -1);
  EXPECT_EQ(Said, std::string("blastboard: cannot start: ") + AnotherCopy + "\n");
  EXPECT_EQ(SDL_WasInit(0), 0u) << "SDL was started: a window may have been opened";
  EndPlatform();
}

}  // namespace

// The roles of the copies this program starts of itself; otherwise the tests.
int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--take-lock") == 0) return TakeLockRole();
  if (argc == 3 && std::strcmp(argv[1], "--hold-lock") == 0) return HoldLockRole(argv[2]);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
