/*
 * Moves text between UTF-16 strings and the system clipboard through SDL, which takes UTF-8;
 * failures return false with a message in SetLastError.
 */
#include "platform/os/clipboard.h"

#include <SDL2/SDL.h>

#include <string>

#include "platform/os/os_error.h"
#include "platform/os/utf.h"
#include "platform/os/video.h"

namespace OS {

namespace {

constexpr const char* notAvailable = "clipboard not available: video is not initialised";

}

bool ClipboardSetText(std::u16string_view text) {
  if (!VideoReady()) {
    SetLastError(notAvailable);
    return false;
  }
  std::string utf8 = Utf16ToUtf8(text);
  if (SDL_SetClipboardText(utf8.c_str()) != 0) {
    std::string e = std::string("clipboard not available: ") + SDL_GetError();
    SetLastError(e.c_str());
    return false;
  }
  return true;
}

bool ClipboardGetText(std::u16string& text) {
  // Cleared before the checks, so a false return leaves an empty string, not stale text.
  text.clear();
  if (!VideoReady()) {
    SetLastError(notAvailable);
    return false;
  }
  char* utf8 = SDL_GetClipboardText();
  if (!utf8) {
    std::string e = std::string("clipboard not available: ") + SDL_GetError();
    SetLastError(e.c_str());
    return false;
  }
  text = Utf8ToUtf16(utf8);
  // The caller owns SDL's buffer and must release it with SDL_free, after the conversion has read
  // it.
  SDL_free(utf8);
  return true;
}

}  // namespace OS
