// web/files.cpp -- the game's files come from the web server, relative to the page, as the
// desktop's come from the working folder. Each is fetched when the game opens it (all at start)
// into the in-memory file system; a file the server does not give stays missing.
#include "platform/system.h"

#include <emscripten.h>

EM_ASYNC_JS(void, FetchIntoMemory, (const char* PathText), {
  var path = UTF8ToString(PathText);
  try {
    FS.unlink(path);
  } catch (e) {
  }
  var bytes;
  try {
    var response = await fetch(path);
    if (!response.ok) return;
    bytes = new Uint8Array(await response.arrayBuffer());
  } catch (e) {
    return;  // no server, or a network error: the same as a missing file
  }
  var slash = path.lastIndexOf('/');
  if (slash > 0) FS.mkdirTree(path.substring(0, slash));
  FS.writeFile(path, bytes);
});

void FetchFile(const char* Path) {
  if (Path != nullptr && Path[0] != '\0') FetchIntoMemory(Path);
}

void EnterGameFolder() {}  // the page's files are fetched relative to it
