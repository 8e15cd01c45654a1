#include "editor/app/quit_prompt.h"

#include "editor/code/code_editor.h"
#include "editor/code/source.h"
#include "editor/frame/title_bar.h"
#include "editor/world/world_editor.h"
#include "engine/app/app.h"
#include "engine/core/file_name.h"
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
  // A failed world save shows its message; a world never saved asks for its folder first.
  if (WorldEdit.tempFolder.length && WorldEdit.unsavedChanges()) all = WorldEdit.saveInPlace() && all;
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
  FitTitleBar(*this);
  if (TheGui.desktop) TheGui.desktop->addChild(this);
  hide();
}

Str UnsavedWorld() {
  WorldEditor& w = WorldEdit;
  if (!w.tempFolder.length || !w.unsavedChanges()) return Str();
  if (!w.worldFolder.length) return Str(u"a new world, not saved before");
  Str folder = w.worldFolder;
  folder.tailSlash(false);
  return Str(u"\"") + FileNamePart(folder) + u"\"";
}

void QuitPrompt::ask(const Str& sources, const Str& world) {
  Str text;
  if (world.length) text = Str(u"World changes not saved: ") + world;
  if (sources.length) {
    if (text.length) text += u"\n";
    text += Str(u"These code editor sources have unsaved changes:\n") + sources;
  }
  message.set(text);
  show();
  activate();
}

void EditorCloseRequest() {
  const Str sources = ChangedSources(), world = UnsavedWorld();
  if (!sources.length && !world.length) {
    TheApp.closed = true;
    return;
  }
  TheQuitPrompt.ask(sources, world);
}

}  // namespace Edit
}  // namespace OE
