#pragma once

// The editor suite's language window: a combo box of the editor languages, selected to the
// application language when the window is shown, and one check box per language of a
// second table telling whether that language stands in the window's list of available
// language codes. Its worker thread is never started here; deleting the window stops it.

#include "engine/core/array.h"
#include "engine/core/thread.h"
#include "engine/gui/button.h"
#include "engine/gui/combo_box.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/text.h"
#include "engine/gui/value_widgets.h"

namespace OE {
namespace Edit {

struct LanguageEntry {
  const char* name;
  UInt code;  // primary language identifier
};

// The combo box's rows and the check boxes, in table order.
extern const LanguageEntry EditorLanguages[6];
extern const LanguageEntry CheckLanguages[7];

struct LangSelectClass : ClosableWindow {
  Text comboCaption;
  ComboBox combo;
  Text checkCaption;
  CheckBox checks[7];
  Text checkLabels[7];
  Button button;
  Thread thread;
  _Memc<Byte> languages;  // the available language codes

  ~LangSelectClass() override;
  // Stops the thread (waiting without a limit), then deletes the window.
  void del() override;
  // From hidden: the combo box to the application language (searched from the last row,
  // row 0 when none matches), the check boxes set quietly ("Default" always on); a visible
  // window is only shown again.
  void show() override;
};
extern LangSelectClass LangSelect;

}  // namespace Edit
}  // namespace OE
