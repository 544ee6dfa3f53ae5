// windows/lock.cpp -- one copy per user: a named mutex that holds the user's security identifier,
// freed by the system when its holder ends, however it ends.
//
// The name lies in the session's own namespace (Local\), where no other session can make or
// squat it, and holds the user's SID, which no other account shares: a user name can be renamed,
// repeat across domains and hold characters that an object name may not. Any process of this
// user in this session that makes the same name meets the running copy's mutex.
#include "platform/system.h"

#include <windows.h>
#include <sddl.h>

#include <cstdio>
#include <cwchar>

static constexpr std::size_t MutexNameSize = 256;
static constexpr std::size_t TokenUserSize = 512;  // a TOKEN_USER with any SID (at most 68 bytes)

static HANDLE LockMutex = nullptr;

// Writes the mutex name, Local\blastboard-<SID>; false when the user's SID cannot be read.
static bool MakeMutexName(wchar_t* Name, std::size_t NameSize, DWORD* Error) {
  HANDLE Token = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &Token)) {
    *Error = GetLastError();
    return false;
  }
  alignas(TOKEN_USER) unsigned char Buffer[TokenUserSize];
  DWORD Size = 0;
  const bool Read = GetTokenInformation(Token, TokenUser, Buffer, sizeof Buffer, &Size) != 0;
  *Error = Read ? 0 : GetLastError();
  CloseHandle(Token);
  if (!Read) return false;
  wchar_t* Sid = nullptr;
  if (!ConvertSidToStringSidW(reinterpret_cast<TOKEN_USER*>(Buffer)->User.Sid, &Sid)) {
    *Error = GetLastError();
    return false;
  }
  const int Length = std::swprintf(Name, NameSize, L"Local\\blastboard-%ls", Sid);
  LocalFree(Sid);
  if (Length > 0 && std::size_t(Length) < NameSize) return true;
  *Error = ERROR_BUFFER_OVERFLOW;
  return false;
}

bool TakeInstanceLock(char* Why, std::size_t WhySize) {
  ReleaseInstanceLock();

  wchar_t Name[MutexNameSize];
  DWORD Error = 0;
  if (!MakeMutexName(Name, MutexNameSize, &Error)) {
    std::snprintf(Why, WhySize, "cannot read the user's identity for the lock (error %lu)",
                  static_cast<unsigned long>(Error));
    return false;
  }
  // Default security: the user's own token decides who may open it. Not inherited: a program
  // started by the game does not keep the lock.
  HANDLE Mutex = CreateMutexW(nullptr, FALSE, Name);
  Error = GetLastError();
  if (Mutex != nullptr && Error == ERROR_ALREADY_EXISTS) {
    CloseHandle(Mutex);
    std::snprintf(Why, WhySize, "another copy is already running");
    return false;
  }
  if (Mutex == nullptr) {
    // Made by someone who does not let this user open it: not a lock this copy can trust.
    std::snprintf(Why, WhySize, "cannot make the lock %ls (error %lu)", Name,
                  static_cast<unsigned long>(Error));
    return false;
  }
  LockMutex = Mutex;
  return true;
}

void ReleaseInstanceLock() {
  if (LockMutex != nullptr) {
    CloseHandle(LockMutex);
    LockMutex = nullptr;
  }
}
