// desktop_files.cpp -- on the desktop the game's files are read where they lie.
#include "platform/sdl_internal.h"

void FetchFile(const char*) {}
