/*
 * Fills the language window from two fixed tables when it goes from hidden to shown, and stops its
 * thread when it is deleted or destroyed. The tables' sizes are repeated in the loops and in the
 * control arrays, so they must change together.
 */
#include "editor/frame/lang_select.h"

#include "engine/app/app.h"

namespace OE {
namespace Edit {

const LanguageEntry EditorLanguages[6] = {{"English", 9}, {"Chinese", 4}, {"German", 7},
                                          {"Polish", 21}, {"Russian", 25}, {"Portuguese", 22}};
const LanguageEntry CheckLanguages[7] = {{"Default", 9}, {"Chinese", 4}, {"German", 7},    {"French", 12},
                                         {"Polish", 21}, {"Russian", 25}, {"Portuguese", 22}};

LangSelectClass::~LangSelectClass() {
  languages.del();
  // Repeated here for a window destroyed without del.
  thread.shutdown(-1);
}

void LangSelectClass::del() {
  thread.shutdown(-1);
  Window::del();
}

void LangSelectClass::show() {
  if (hidden) {
    Int row = 0;
    for (Int i = 5; i >= 0; i--)
      if (EditorLanguages[i].code == UInt(TheApp.language)) {
        row = i;
        break;
      }
    combo.set(row);
    for (Int i = 0; i < 7; i++) {
      // Code 9 is on whatever the list holds; the others need a matching byte in languages.
      Bool on = CheckLanguages[i].code == 9;
      for (Int k = 0; k < languages.count && !on; k++) on = languages[k] == Byte(CheckLanguages[i].code);
      checks[i].set(on, true);
    }
  }
  GuiObj::show();
}

}  // namespace Edit
}  // namespace OE
