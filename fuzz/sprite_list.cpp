// Sprite lists: the sprites of a list file, their sizes and one frame of their fades. The
// image "Sprite.gfx" exists in the data folder; other names are missing and end the program
// through the image cache.
#include <string>

#include "engine/core/file_system.h"
#include "engine/graphics/image.h"
#include "fuzz/support/target.h"
#include "game/frame/define_globals.h"
#include "game/frame/frame_time.h"
#include "game/frame/sprite.h"

FUZZ_TARGET(data, size) {
  if (!OEFuzz::Device()) return;
  static bool folder = [] {
    OE::SetDataFolder(OE::Str(OEFuzz::TempFolder().c_str()));
    OE::Image img;
    if (img.create(4, 4, 1, OE::IMAGE_B8G8R8A8, OE::IMAGE_MODE_TEXTURE, 1))
      img.save(OE::Str((OEFuzz::TempFolder() + "/Sprite.gfx").c_str()));
    SVGame::Settings.screenWidth = 1680;
    SVGame::Settings.screenHeight = 1050;
    return true;
  }();
  (void)folder;
  OE::_Memc<SVGame::Sprite> list;
  SVGame::LoadSpriteList(OEFuzz::TempFile(data, size, "sprites"), list);
  SVGame::FrameDelta = 0.016f;
  SVGame::FrameMs = 16;
  for (OE::Int i = 0; i < list.count; i++) {
    SVGame::Sprite& s = list[i];
    s.screenWidth();
    s.screenHeight();
    s.screenTopLeft();
    s.screenBottomRight();
    s.update();
  }
}
