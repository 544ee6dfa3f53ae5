// linux/font_beside.cpp -- the text face of the Linux tarball: DejaVu Sans Mono Bold, shipped beside the
// program (the game runs in that folder: linux/files_beside.cpp), so that no font service is needed.
#include "platform/system.h"

static constexpr char ShippedFace[] = "DejaVuSansMono-Bold.ttf";

TTF_Font* FindTextFace() { return OpenFixedFace(ShippedFace, 0, true); }
