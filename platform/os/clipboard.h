#pragma once

// The system clipboard as UTF-16 text. It needs the video subsystem (video.h): before it is
// up both calls fail with LastError "clipboard not available: video is not initialised".

#include <string>
#include <string_view>

namespace OS {

// Puts the text on the clipboard (an empty text empties it).
bool ClipboardSetText(std::u16string_view text);
// The clipboard's text (empty when it holds none); false when the clipboard can't be read.
bool ClipboardGetText(std::u16string& text);

}  // namespace OS
