#include "platform/os/message_box.h"

#include <SDL.h>

#include <cstdlib>

#include "platform/os/utf.h"

namespace OS {

ErrorBoxHook ErrorBoxCapture = nullptr;

void ShowErrorBox(const OE::Char* title, const OE::Char* text) {
  if (ErrorBoxCapture) ErrorBoxCapture(title, text);
  if (std::getenv("OE_NO_MESSAGE_BOX")) return;
  if (!SDL_WasInit(SDL_INIT_VIDEO)) return;
  char title8[64];
  char text8[4 * 1024];
  Utf16ToUtf8(title, title8, sizeof(title8));
  Utf16ToUtf8(text, text8, sizeof(text8));
  // A failure to show the box is not reported: the caller ends the process anyway.
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title8, text8, nullptr);
}

}  // namespace OS
