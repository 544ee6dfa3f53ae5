// fixture.h -- helpers for the Windows layer tests: this program's folder, scratch
// folders, child copies of this program, standard error caught.
#pragma once

#include <windows.h>

#include <SDL.h>

#include <cstdio>
#include <io.h>
#include <string>

// UTF-8 and UTF-16 forms of a path.
inline std::wstring Wide(const std::string& Text) {
  std::wstring Out(Text.size() + 1, L'\0');
  const int Length = MultiByteToWideChar(CP_UTF8, 0, Text.c_str(), -1, Out.data(), int(Out.size()));
  Out.resize(Length > 0 ? Length - 1 : 0);
  return Out;
}

inline std::string Utf8(const std::wstring& Text) {
  std::string Out(Text.size() * 4 + 1, '\0');
  const int Length = WideCharToMultiByte(CP_UTF8, 0, Text.c_str(), -1, Out.data(), int(Out.size()),
                                         nullptr, nullptr);
  Out.resize(Length > 0 ? Length - 1 : 0);
  return Out;
}

// This program's folder, ending in a separator.
inline std::string ProgramFolder() {
  char* Base = SDL_GetBasePath();
  const std::string Folder = Base != nullptr ? Base : "";
  SDL_free(Base);
  return Folder;
}

inline std::wstring ProgramPath() {
  wchar_t Path[MAX_PATH * 4];
  const DWORD Length = GetModuleFileNameW(nullptr, Path, DWORD(std::size(Path)));
  return std::wstring(Path, Length);
}

// A fresh folder under the temporary folder, removed with its files (one level of subfolders)
// when this goes out of scope. Path ends in a separator.
struct ScratchFolder {
  std::string Path;
  ScratchFolder() {
    wchar_t Temp[MAX_PATH + 1];
    const DWORD Length = GetTempPathW(MAX_PATH + 1, Temp);
    static int Made = 0;
    for (int Try = 0; Try < 100 && Path.empty(); ++Try) {
      const std::wstring Candidate = std::wstring(Temp, Length) + L"blastboard-layer-" +
                                     std::to_wstring(GetCurrentProcessId()) + L"-" +
                                     std::to_wstring(++Made);
      if (CreateDirectoryW(Candidate.c_str(), nullptr)) Path = Utf8(Candidate) + "\\";
    }
  }
  ~ScratchFolder() {
    if (!Path.empty()) Remove(Wide(Path));
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  // Makes the subfolder Name; its path, ending in a separator ("" when it cannot be made).
  std::string Subfolder(const std::string& Name) const {
    const std::string Made = Path + Name + "\\";
    return CreateDirectoryW(Wide(Made).c_str(), nullptr) ? Made : std::string();
  }

 private:
  static void Remove(const std::wstring& Folder) {
    WIN32_FIND_DATAW Entry;
    const HANDLE Find = FindFirstFileW((Folder + L"*").c_str(), &Entry);
    if (Find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring Name = Entry.cFileName;
        if (Name == L"." || Name == L"..") continue;
        if (Entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          Remove(Folder + Name + L"\\");
        else
          DeleteFileW((Folder + Name).c_str());
      } while (FindNextFileW(Find, &Entry));
      FindClose(Find);
    }
    RemoveDirectoryW(Folder.c_str());
  }
};

// A copy of this program started with one argument, ended (if still running) when this goes out
// of scope.
struct ChildCopy {
  PROCESS_INFORMATION Process{};
  bool Started = false;

  explicit ChildCopy(const std::wstring& Argument) {
    std::wstring Command = L"\"" + ProgramPath() + L"\" " + Argument;
    STARTUPINFOW Startup{};
    Startup.cb = sizeof Startup;
    Started = CreateProcessW(nullptr, Command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &Startup, &Process) != 0;
  }
  ~ChildCopy() {
    if (!Started) return;
    Kill();
    CloseHandle(Process.hThread);
    CloseHandle(Process.hProcess);
  }
  ChildCopy(const ChildCopy&) = delete;
  ChildCopy& operator=(const ChildCopy&) = delete;

  // Its exit code once it has ended, within a minute; -1 when it has not.
  int Wait() {
    if (!Started || WaitForSingleObject(Process.hProcess, 60000) != WAIT_OBJECT_0) return -1;
    DWORD Code = 0;
    GetExitCodeProcess(Process.hProcess, &Code);
    return int(Code);
  }
  // Ends it at once, as a crash or the task manager would, and waits until it has ended.
  void Kill() {
    if (WaitForSingleObject(Process.hProcess, 0) == WAIT_TIMEOUT) {
      TerminateProcess(Process.hProcess, 9);
      WaitForSingleObject(Process.hProcess, 60000);
    }
  }
};

// Standard error sent to a file in Folder between Begin and End.
struct StderrCapture {
  std::string File;
  int Saved = -1;
  std::FILE* Stream = nullptr;

  void Begin(const std::string& Folder) {
    File = Folder + "stderr.txt";
    std::fflush(stderr);
    Stream = _wfopen(Wide(File).c_str(), L"w+b");
    Saved = _dup(2);
    if (Stream != nullptr) _dup2(_fileno(Stream), 2);
  }
  // Restores standard error and gives back what was written to it meanwhile.
  std::string End() {
    std::fflush(stderr);
    std::string Text;
    if (Saved >= 0) {
      _dup2(Saved, 2);
      _close(Saved);
      Saved = -1;
    }
    if (Stream != nullptr) {
      std::rewind(Stream);
      char Buffer[4096];
      std::size_t Got;
      while ((Got = std::fread(Buffer, 1, sizeof Buffer, Stream)) > 0) Text.append(Buffer, Got);
      std::fclose(Stream);
      Stream = nullptr;
    }
    return Text;
  }
};
