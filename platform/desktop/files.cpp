// desktop/files.cpp -- on the desktop the game's files are read where they lie.
#include "platform/system.h"

void FetchFile(const char*) {}

void EnterGameFolder() {}
