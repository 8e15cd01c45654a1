#include "editor/app/quit_prompt.h"

#include "editor/code/code_editor.h"
#include "editor/code/source.h"
#include "engine/app/app.h"
#include "engine/graphics/text_style.h"
#include "engine/gui/gui.h"
#include "engine/math/scalar.h"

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
  // The buttons as wide as their labels at the buttons' height, side by side; the window as
  // wide as the row (the labels ran into each other at fixed widths).
  constexpr float h = 0.07f, gap = 0.02f, margin = 0.03f;
  TextStyle label = TheGui.textStyles[GUI_TS_BUTTON];
  label.size *= h;
  Button* const row[3] = {&saveAll, &discard, &cancel};
  const Char* const names[3] = {u"Save All and Quit", u"Quit Without Saving", u"Cancel"};
  float widths[3], total = 2 * margin + 2 * gap;
  for (Int i = 0; i < 3; i++) total += widths[i] = label.textWidth(names[i]) + 0.6f * h;
  const float w = Max(1.2f, total);
  Window::create(Rect(-w / 2, -0.3f, w / 2, 0.3f), u"Unsaved Changes");
  setLevel(0x100);
  message.create(Rect(margin, -0.42f, w - margin, -0.03f), Str());
  float x = w - margin - (total - 2 * margin);  // the row ends at the right margin
  for (Int i = 0; i < 3; i++) {
    row[i]->create(Rect(x, -0.46f - h, x + widths[i], -0.46f), names[i]);
    x += widths[i] + gap;
  }
  saveAll.setFunc(SaveAllChosen);
  discard.setFunc(DiscardChosen);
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
