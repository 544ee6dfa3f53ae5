// dialog_probe.cpp -- reads and presses the dialog boxes that Windows (here Wine) shows, such as
// a message box of the setup program, through the controls themselves rather than pixels.
//
//   dialog_probe list          one line a visible dialog: "dialog HANDLE TITLE", then one line
//                              a control: "text TEXT" or "button TEXT" (without the & marks)
//   dialog_probe press HANDLE BUTTON
//                              clicks the button labelled BUTTON of dialog HANDLE; exits 1 when
//                              there is no such dialog or button
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <string>

namespace {

std::wstring TextOf(HWND Window) {
  wchar_t Text[1024] = L"";
  GetWindowTextW(Window, Text, 1024);
  std::wstring Plain;
  for (const wchar_t* At = Text; *At; ++At) {
    if (*At != L'&') Plain += *At;
  }
  return Plain;
}

bool IsButton(HWND Control) {
  wchar_t Class[64] = L"";
  GetClassNameW(Control, Class, 64);
  return _wcsicmp(Class, L"Button") == 0;
}

BOOL CALLBACK ListControl(HWND Control, LPARAM) {
  if (!IsWindowVisible(Control)) return TRUE;
  std::wstring Text = TextOf(Control);
  if (!Text.empty()) {
    std::printf("%s %ls\n", IsButton(Control) ? "button" : "text", Text.c_str());
  }
  return TRUE;
}

BOOL CALLBACK ListDialog(HWND Window, LPARAM) {
  wchar_t Class[64] = L"";
  GetClassNameW(Window, Class, 64);
  if (!IsWindowVisible(Window) || std::wcscmp(Class, L"#32770") != 0) return TRUE;
  std::printf("dialog %llu %ls\n", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(Window)),
              TextOf(Window).c_str());
  EnumChildWindows(Window, ListControl, 0);
  return TRUE;
}

struct Search {
  const wchar_t* Label;
  HWND Found;
};

BOOL CALLBACK FindButton(HWND Control, LPARAM Data) {
  Search* Wanted = reinterpret_cast<Search*>(Data);
  if (IsButton(Control) && IsWindowVisible(Control) && TextOf(Control) == Wanted->Label) {
    Wanted->Found = Control;
    return FALSE;
  }
  return TRUE;
}

}  // namespace

int wmain(int Count, wchar_t** Arguments) {
  if (Count == 2 && std::wcscmp(Arguments[1], L"list") == 0) {
    EnumWindows(ListDialog, 0);
    return 0;
  }
  if (Count == 4 && std::wcscmp(Arguments[1], L"press") == 0) {
    HWND Dialog = reinterpret_cast<HWND>(static_cast<UINT_PTR>(std::wcstoull(Arguments[2], nullptr, 10)));
    Search Wanted = {Arguments[3], nullptr};
    if (!IsWindow(Dialog)) {
      std::fprintf(stderr, "dialog_probe: no dialog %ls\n", Arguments[2]);
      return 1;
    }
    EnumChildWindows(Dialog, FindButton, reinterpret_cast<LPARAM>(&Wanted));
    if (Wanted.Found == nullptr) {
      std::fprintf(stderr, "dialog_probe: dialog %ls has no button %ls\n", Arguments[2], Arguments[3]);
      return 1;
    }
    // Posted, not sent: the dialog's owner handles the click in its own time and this program
    // need not wait for it.
    PostMessageW(Wanted.Found, BM_CLICK, 0, 0);
    return 0;
  }
  std::fprintf(stderr, "usage: dialog_probe list | press HANDLE BUTTON\n");
  return 2;
}
