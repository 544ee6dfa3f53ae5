// run_command_line.cpp -- runs one Windows command line as it stands, the way the installed-apps
// list runs an entry's UninstallString: CreateProcess with no further quoting, then waits for
// the program, prints "exit code N" (the whole code: a Linux parent of Wine sees only its low
// 8 bits) and ends with it. Wine's own start-up would quote an argument that holds spaces,
// which changes what the program sees (an uninstaller's _?=FOLDER must not be quoted). Exits
// 255 when the program cannot be started.
#include <windows.h>

#include <cstdio>
#include <cwchar>

int wmain(int Count, wchar_t** Arguments) {
  if (Count != 2) {
    std::fprintf(stderr, "usage: run_command_line \"COMMAND LINE\"\n");
    return 255;
  }
  static wchar_t Line[32768];
  std::wcsncpy(Line, Arguments[1], 32767);
  STARTUPINFOW Startup = {};
  Startup.cb = sizeof Startup;
  PROCESS_INFORMATION Process = {};
  if (!CreateProcessW(nullptr, Line, nullptr, nullptr, FALSE, 0, nullptr, nullptr, &Startup,
                      &Process)) {
    std::fprintf(stderr, "run_command_line: cannot start it (error %lu)\n", GetLastError());
    return 255;
  }
  WaitForSingleObject(Process.hProcess, INFINITE);
  DWORD Status = 255;
  GetExitCodeProcess(Process.hProcess, &Status);
  CloseHandle(Process.hThread);
  CloseHandle(Process.hProcess);
  std::printf("exit code %lu\n", Status);
  return static_cast<int>(Status);
}
