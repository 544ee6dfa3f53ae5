// web/font.cpp -- the text face ships beside the page: DejaVu Sans Mono Bold, fetched at start.
#include "platform/system.h"

static constexpr char ShippedFace[] = "DejaVuSansMono-Bold.ttf";

TTF_Font* FindTextFace() {
  FetchFile(ShippedFace);
  return OpenFixedFace(ShippedFace, 0, true);
}
