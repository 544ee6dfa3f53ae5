// layer_fixture.h -- shared helpers for the layer tests: the SDL platform started under SDL's
// dummy driver and software renderer with a private lock folder, pixels read back, stderr caught.
#pragma once

#include "platform/platform.h"
#include "platform/system.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

// A fresh private folder under /tmp (mode 0700), for XDG_RUNTIME_DIR and scratch files.
inline std::string MakePrivateFolder() {
  char Template[] = "/tmp/blastboard-layer-XXXXXX";
  const char* Made = mkdtemp(Template);
  return Made != nullptr ? std::string(Made) : std::string();
}

// Removes a folder and the plain entries in it (files, links, empty folders).
inline void RemoveFolder(const std::string& Folder) {
  if (Folder.empty()) return;
  if (DIR* Listing = opendir(Folder.c_str())) {
    while (dirent* Entry = readdir(Listing)) {
      if (std::strcmp(Entry->d_name, ".") == 0 || std::strcmp(Entry->d_name, "..") == 0) continue;
      const std::string Path = Folder + "/" + Entry->d_name;
      if (unlink(Path.c_str()) != 0) rmdir(Path.c_str());
    }
    closedir(Listing);
  }
  rmdir(Folder.c_str());
}

// A private folder removed with what is in it when this goes out of scope.
struct ScratchFolder {
  std::string Path = MakePrivateFolder();
  ScratchFolder() = default;
  ~ScratchFolder() { RemoveFolder(Path); }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
};

// Points the platform at SDL's dummy video driver and the software renderer.
inline void UseDummyDriver() {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
}

// The platform started for one test and ended when this goes out of scope (even after a
// failed ASSERT). Started says whether StartPlatform answered 0. With Active, the window is
// treated as active (dummy windows never gain focus).
struct LayerSession {
  std::string RuntimeFolder;
  bool Started = false;

  explicit LayerSession(bool Active = true) {
    UseDummyDriver();
    RuntimeFolder = MakePrivateFolder();
    setenv("XDG_RUNTIME_DIR", RuntimeFolder.c_str(), 1);
    Started = StartPlatform() == 0;
    if (Started && Active) AssumeWindowActive();
  }

  ~LayerSession() {
    EndPlatform();
    RemoveFolder(RuntimeFolder);
  }

  LayerSession(const LayerSession&) = delete;
  LayerSession& operator=(const LayerSession&) = delete;
};

// The colour at (X, Y) of the current draw target as 0xRRGGBB, read before any present
// (draws queued so far are flushed by the read). 0xFF000000 when the read fails.
inline uint32_t ReadPixel(int X, int Y) {
  const SDL_Rect Spot{X, Y, 1, 1};
  uint32_t Pixel = 0;
  if (PlatformRenderer == nullptr ||
      SDL_RenderReadPixels(PlatformRenderer, &Spot, SDL_PIXELFORMAT_ARGB8888, &Pixel, 4) != 0)
    return 0xFF000000u;
  return Pixel & 0x00FFFFFFu;
}

// Standard error sent to a temporary file between BeginCapture and EndCapture.
struct StderrCapture {
  int SavedFd = -1;
  std::FILE* File = nullptr;
};

inline void BeginCapture(StderrCapture& Capture) {
  std::fflush(stderr);
  Capture.File = std::tmpfile();
  Capture.SavedFd = dup(2);
  if (Capture.File != nullptr) dup2(fileno(Capture.File), 2);
}

// Restores standard error and gives back what was written to it meanwhile.
inline std::string EndCapture(StderrCapture& Capture) {
  std::fflush(stderr);
  std::string Text;
  if (Capture.SavedFd >= 0) {
    dup2(Capture.SavedFd, 2);
    close(Capture.SavedFd);
    Capture.SavedFd = -1;
  }
  if (Capture.File != nullptr) {
    std::rewind(Capture.File);
    char Buffer[4096];
    std::size_t Got;
    while ((Got = std::fread(Buffer, 1, sizeof Buffer, Capture.File)) > 0) Text.append(Buffer, Got);
    std::fclose(Capture.File);
    Capture.File = nullptr;
  }
  return Text;
}
