// The code editor's small windows: renaming a project item, going to a line of the current
// source, and the options with their switches.

#include "editor/code/code_editor.h"
#include "engine/app/keyboard.h"
#include "engine/core/number_text.h"
#include "engine/gui/gui.h"
#include "platform/os/key_codes.h"

namespace OE {
namespace Edit {

namespace {

// The Enter key of this frame: the typed carriage return or the key itself.
Bool EnterPushed() { return TheKeyboard.character == 13 || TheKeyboard.key == OS::VK_RETURN; }

void EatEnter() {
  TheKeyboard.eat(OS::DIK_RETURN);
  TheKeyboard.character = 0;
  TheKeyboard.key = 0;
}

// The scroll options of every source follow the switch.
void ImmediateScrollChanged(void*) {
  for (Int i = 0; i < CodeEditor.sourceCount(); i++)
    CodeEditor.source(i).setScrollOptions(CodeEditor.options.immediate_scroll.on);
}

}  // namespace

void CodeEditorClass::RenameWindow::update(const GuiCtx& ctx) {
  ClosableWindow::update(ctx);
  if (TheGui.activeWindow == this && EnterPushed()) {
    if (owner) {
      owner->renameItem(text.text);
      // The tree was listed anew: the item stays at the cursor.
      const CodeEditorClass::Filter* item = owner->findItem(owner->rename_id);
      for (Int r = 0; item && r < owner->item_list.visibleElms; r++)
        if (owner->item_list.visToData(r) == item) owner->item_list.cursor = r;
    }
    hide();
    EatEnter();
  }
}

void CodeEditorClass::GotoLineWindow::activate() {
  if (owner && owner->cur) {
    const Source& s = *owner->cur;
    Str title(u"Go To Line (1..");
    title += s.lineCount() > 1 ? s.lineCount() : 1;
    title += u")";
    setTitle(title);
    Str line;
    line += s.cursor.y + 1;
    text.set(line);
    text.selectAll();
  }
  ClosableWindow::activate();
}

void CodeEditorClass::GotoLineWindow::update(const GuiCtx& ctx) {
  const Bool shown = !hidden;
  ClosableWindow::update(ctx);
  if (TheGui.activeWindow == this && EnterPushed()) {
    if (owner && owner->cur) {
      owner->rememberPos();
      owner->cur->gotoLine(TextToInt(text.text.data) - 1, false);
    }
    hide();
    EatEnter();
  }
  // Closed by Enter or Escape: the keys go to the source again, not to the hidden number field.
  if (shown && hidden && owner && owner->cur) GuiObj::setKeyboardFocus(owner->cur);
}

void CodeEditorClass::createWindows() {
  Desktop* desktop = TheGui.desktop;
  if (!desktop) return;
  rename_window.create(Rect(-0.4f, -0.05f, 0.4f, 0.1f), u"Rename");
  rename_window.text.create(Rect(0.02f, -0.08f, 0.76f, -0.02f));
  rename_window.addChild(&rename_window.text);
  rename_window.owner = this;
  goto_window.create(Rect(-0.3f, -0.05f, 0.3f, 0.1f), u"Go To Line");
  goto_window.text.create(Rect(0.02f, -0.08f, 0.56f, -0.02f));
  goto_window.addChild(&goto_window.text);
  goto_window.owner = this;
  // Escape closes a closable window only when it shows its close button.
  rename_window.buttons[2].show();
  goto_window.buttons[2].show();

  Options& o = options;
  o.create(Rect(-0.5f, -0.3f, 0.5f, 0.3f), u"Options");
  o.label.create(Rect(0.02f, -0.08f, 0.4f, -0.02f), u"Visual Studio Path");
  o.vs_path_line.create(Rect(0.42f, -0.08f, 0.96f, -0.02f));
  o.buttons2[0].create(Rect(0.42f, -0.16f, 0.68f, -0.1f), u"Browse");
  o.buttons2[1].create(Rect(0.7f, -0.16f, 0.96f, -0.1f), u"Detect");
  const struct {
    Button* button;
    const Char* caption;
  } switches[] = {{&o.color, u"Color"},
                  {&o.autocomplete_on_enter_only, u"Autocomplete on Enter only"},
                  {&o.simple_mode, u"Simple Mode"},
                  {&o.immediate_scroll, u"Immediate Scroll"}};
  float y = -0.2f;
  for (const auto& s : switches) {
    s.button->create(Rect(0.02f, y - 0.06f, 0.6f, y), s.caption);
    s.button->mode = BUTTON_TOGGLE;
    y -= 0.08f;
  }
  o.immediate_scroll.func = ImmediateScrollChanged;
  for (GuiObj* c : {static_cast<GuiObj*>(&o.label), static_cast<GuiObj*>(&o.vs_path_line),
                    static_cast<GuiObj*>(&o.buttons2[0]), static_cast<GuiObj*>(&o.buttons2[1]),
                    static_cast<GuiObj*>(&o.color), static_cast<GuiObj*>(&o.autocomplete_on_enter_only),
                    static_cast<GuiObj*>(&o.simple_mode), static_cast<GuiObj*>(&o.immediate_scroll)})
    o.addChild(c);
  o.folder_dialog.create(Str(), Str(), Str(), nullptr, nullptr);
  for (GuiObj* w : {static_cast<GuiObj*>(&rename_window), static_cast<GuiObj*>(&goto_window),
                    static_cast<GuiObj*>(&o), static_cast<GuiObj*>(&o.folder_dialog)}) {
    desktop->addChild(w);
    w->hide();
  }
}

}  // namespace Edit
}  // namespace OE
