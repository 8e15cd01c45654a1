/*
 * Hands text between Str and the platform clipboard as UTF-16, turning a null data pointer into an
 * empty text.
 */
#include "engine/core/clipboard.h"

#include <string>

#include "platform/os/clipboard.h"

namespace OE {

Bool SetClipboardText(Str text) {
  return OS::ClipboardSetText(std::u16string_view(text.data ? text.data : u"", size_t(text.length)));
}

Str GetClipboardText() {
  std::u16string text;
  if (!OS::ClipboardGetText(text)) return Str();
  return Str(text.c_str());
}

}  // namespace OE
