// windows/font.h -- the Windows text face looked up in given folders: FindTextFace's search, open
// to the Windows layer tests.
#pragma once

#include "platform/system.h"

// The first usable face of the list (MS Gothic, Consolas Bold, Consolas, Courier New Bold,
// Courier New), each looked for in FontFolders in their order, else DejaVu Sans Mono Bold in
// ProgramFolder (null: not looked for). Folders are UTF-8 paths ending in a separator.
TTF_Font* FindTextFaceIn(const char* const* FontFolders, int FolderCount,
                         const char* ProgramFolder);
