// linux/files_beside.cpp -- in the Linux tarball the game's files lie beside the program: the game runs
// in the program's own folder, wherever the tarball was unpacked and however it was started (a
// file manager, a terminal in another folder, a symbolic link to the program).
#include "platform/system.h"

#include <unistd.h>

void EnterGameFolder() {
  // SDL reads /proc/self/exe, which names the program itself, not a link to it; the folder ends
  // in a separator.
  char* Folder = SDL_GetBasePath();
  if (Folder != nullptr && chdir(Folder) != 0) {
    // The game stays where it was started: its files are missing there, as from any other
    // folder, and it plays on without them.
  }
  SDL_free(Folder);
}

void FetchFile(const char*) {}
