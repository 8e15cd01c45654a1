#include "editor/app/quit_prompt.h"

#include "editor/code/code_editor.h"
#include "editor/code/source.h"
#include "engine/app/app.h"
#include "engine/gui/gui.h"

namespace OE {
namespace Edit {

QuitPrompt TheQuitPrompt;

namespace {

constexpr Int MAX_NAMED = 8;  // sources named in the prompt; the rest counted

void SaveAllChosen(void*) {
  Bool all = true;
  for (Int i = 0; i < CodeEditor.sourceCount(); i++) {
    Source& s = CodeEditor.source(i);
    if (s.changed()) all = CodeEditor.saveSource(s, s.path) && all;  // a failure shows its message
  }
  TheQuitPrompt.hide();
  if (all) TheApp.closed = true;
}

void DiscardChosen(void*) {
  TheQuitPrompt.hide();
  TheApp.closed = true;
}

}  // namespace

Str ChangedSources() {
  Str out;
  Int named = 0, more = 0;
  for (Int i = 0; i < CodeEditor.sourceCount(); i++) {
    const Source& s = CodeEditor.source(i);
    if (!s.changed()) continue;
    if (named == MAX_NAMED) {
      more++;
      continue;
    }
    if (named++) out += u"\n";
    out += s.name.length ? s.name : Str(u"(new source)");
  }
  if (more) out = out + u"\n" + u"and " + more + u" more";
  return out;
}

void QuitPrompt::create() {
  Window::create(Rect(-0.6f, -0.3f, 0.6f, 0.3f), u"Unsaved Changes");
  setLevel(0x100);
  message.create(Rect(0.03f, -0.42f, 1.17f, -0.03f), Str());
  saveAll.create(Rect(0.03f, -0.53f, 0.43f, -0.46f), u"Save All and Quit");
  saveAll.setFunc(SaveAllChosen);
  discard.create(Rect(0.45f, -0.53f, 0.85f, -0.46f), u"Quit Without Saving");
  discard.setFunc(DiscardChosen);
  cancel.create(Rect(0.87f, -0.53f, 1.17f, -0.46f), u"Cancel");
  cancel.setFunc(GuiObj::hideFunc, this);
  for (GuiObj* o : {static_cast<GuiObj*>(&message), static_cast<GuiObj*>(&saveAll), static_cast<GuiObj*>(&discard),
                    static_cast<GuiObj*>(&cancel)})
    addChild(o);
  if (TheGui.desktop) TheGui.desktop->addChild(this);
  hide();
}

void QuitPrompt::ask() {
  message.set(Str(u"These code editor sources have unsaved changes:\n") + ChangedSources());
  show();
  activate();
}

void EditorCloseRequest() {
  if (!ChangedSources().length) {
    TheApp.closed = true;
    return;
  }
  TheQuitPrompt.ask();
}

}  // namespace Edit
}  // namespace OE
