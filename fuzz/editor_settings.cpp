// The editor program's settings file ("Editor.dat"), read over defaults and written back.
#include "editor/app/editor_settings.h"
#include "fuzz/support/target.h"

FUZZ_TARGET(data, size) {
  OE::Edit::EditorSettings s;
  if (!OE::Edit::LoadEditorSettings(OEFuzz::TempFile(data, size, "dat"), s)) return;
  if ((s.width && (s.width < OE::Edit::EDITOR_MIN_SIZE || s.width > OE::Edit::EDITOR_MAX_SIZE)) ||
      (s.height && (s.height < OE::Edit::EDITOR_MIN_SIZE || s.height > OE::Edit::EDITOR_MAX_SIZE)))
    __builtin_trap();
  OE::Edit::SaveEditorSettings(OE::Str((OEFuzz::TempFolder() + "/written.dat").c_str()), s);
}
