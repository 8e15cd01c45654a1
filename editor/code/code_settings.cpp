// The code editor's settings: the switches of its options window, the project, the reopened
// files, the Visual Studio folder and the suggestion history, applied on the first show; kept
// across runs in an XML file of the editor suite's folder under the application-data folder.

#include "editor/code/code_editor.h"
#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/file_replace.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/text_file.h"
#include "platform/os/folders.h"
#include "platform/os/utf.h"

namespace OE {
namespace Edit {

// Moves the editor's state between the settings XML and the live objects. On the first show,
// readSettings fetches the stored tree and loadSettings applies it; the destructor has
// writeSettings build a new tree from the current state. Element and attribute names are spelled
// out on both sides and must match. Missing parts are skipped, so a first run without a file keeps
// the defaults.
_Memc<Str> SuggestionHistory;

namespace {

// Bool values are numbers: non-zero is true, a text that is not a number false.
Bool SettingBool(const Str& v) {
  // A number needs a digit after optional spaces and one sign: " -1" and "2" are true, while "0",
  // "true" and an empty text are false.
  Int i = 0;
  while (i < v.length && v.data[i] == u' ') i++;
  if (i < v.length && (v.data[i] == u'-' || v.data[i] == u'+')) i++;
  if (i >= v.length || v.data[i] < u'0' || v.data[i] > u'9') return false;
  return TextToInt(v.data) != 0;
}

void SetSwitch(Button& b, XmlElement* e, const Char* attribute) {
  if (!e) return;
  if (XmlAttribute* a = e->findAttribute(attribute)) b.set(SettingBool(a->value));
}

}  // namespace

void CodeEditorClass::loadSettings(const XmlElement& s) {
  XmlElement& settings = const_cast<XmlElement&>(s);
  SetSwitch(options.color, settings.findElement(u"Theme"), u"Color");
  XmlElement* edit = settings.findElement(u"Edit");
  SetSwitch(options.autocomplete_on_enter_only, edit, u"AutocompleteOnEnterOnly");
  SetSwitch(options.simple_mode, edit, u"SimpleMode");
  SetSwitch(options.immediate_scroll, edit, u"ImmediateScroll");
  if (XmlElement* p = settings.findElement(u"Project"))
    if (XmlAttribute* f = p->findAttribute(u"File")) loadProject(f->value);
  if (XmlElement* opened = settings.findElement(u"OpenedFiles")) {
    // Asks for the File elements by index until there is none; an entry without a name is skipped
    // and doesn't end the loop.
    for (Int i = 0;; i++) {
      XmlElement* f = opened->findElement(u"File", i);
      if (!f) break;
      XmlAttribute* name = f->findAttribute(u"Name");
      if (!name) continue;
      XmlAttribute* ro = f->findAttribute(u"Const");
      // Quiet, so a file that has since gone is passed over without a message box. On success
      // openSource has made it cur, which the cursor lines below rely on.
      if (!openSource(name->value, true, ro && SettingBool(ro->value))) continue;
      if (XmlAttribute* c = f->findAttribute(u"Cursor")) {
        // Two integers: column and line.
        const Str& v = c->value;
        // For "12 40", x is 12, at moves to the separator at 2 and then to 3, and y is 40. Without
        // a second number the line is 0.
        Int at = 0;
        while (at < v.length && v.data[at] == u' ') at++;
        const Int x = TextToInt(v.data + at);
        while (at < v.length && v.data[at] != u' ' && v.data[at] != u',') at++;
        while (at < v.length && (v.data[at] == u' ' || v.data[at] == u',')) at++;
        const Int y = at < v.length ? TextToInt(v.data + at) : 0;
        cur->cursor = VecI2(x, y);
        cur->scrollToCursor(false, true);
      }
    }
  }
  if (XmlElement* vs = settings.findElement(u"VisualStudio"))
    if (XmlAttribute* p = vs->findAttribute(u"Path")) setVisualStudioPath(p->value);
  if (XmlElement* h = settings.findElement(u"SuggestionHistory")) SuggestionHistory = h->data;
}

void CodeEditorClass::setVisualStudioPath(Str path) {
  vs_path = path;
  options.vs_path_line.set(path, true);
  detectVisualStudio();
}

void CodeEditorClass::detectVisualStudio() {
  // Reset first, so that an empty or wrong folder leaves no earlier result behind.
  vs_version = -1;
  vs_exe.clear();
  if (!vs_path.length) return;
  Str folder = vs_path;
  const Char last = folder.last();
  if (last != u'/' && last != u'\\') folder += u'\\';
  // The first that exists wins: for D:\VS it tries D:\VS\Common7\IDE\devenv.exe, then
  // VCExpress.exe beside it.
  for (const Char* exe : {u"Common7\\IDE\\devenv.exe", u"Common7\\IDE\\VCExpress.exe"}) {
    const Str candidate = folder + exe;
    if (FileExistsOS(candidate)) {
      vs_exe = candidate;
      break;
    }
  }
  // No version resources here: a found IDE has no version (-1).
}

Str CodeEditorClass::SettingsPath() {
  const std::string app = OS::AppDataFolder();
  // An empty path makes both readSettings and writeSettings return false, so without an
  // application-data folder nothing is kept.
  if (app.empty()) return Str();
  return Str(OS::Utf8ToUtf16(app + "/Orvane Editor/Code Editor.xml").c_str());
}

Bool CodeEditorClass::readSettings(const Str& path) {
  XmlDocument doc;
  if (!path.length || !FileExistsOS(path) || !doc.load(path)) return false;
  XmlElement* s = doc.findElement(u"Settings");
  if (!s) return false;
  settings = *s;
  return true;
}

Bool CodeEditorClass::writeSettings(const Str& path) const {
  if (!path.length) return false;
  XmlElement s;
  s.setName(u"Settings");
  // Each returned element is filled in before the next add, so no reference is used after the
  // children have grown.
  auto add = [&](const Char* name) -> XmlElement& {
    XmlElement& e = *s.children.addNew();
    e.setName(name);
    return e;
  };
  auto flag = [](const Button& b) { return Str(b.on ? u"1" : u"0"); };
  add(u"Theme").attributes.addNew()->set(u"Color", flag(options.color));
  XmlElement& edit = add(u"Edit");
  edit.attributes.addNew()->set(u"AutocompleteOnEnterOnly", flag(options.autocomplete_on_enter_only));
  edit.attributes.addNew()->set(u"SimpleMode", flag(options.simple_mode));
  edit.attributes.addNew()->set(u"ImmediateScroll", flag(options.immediate_scroll));
  if (project_path.length) add(u"Project").attributes.addNew()->set(u"File", project_path);
  XmlElement& opened = add(u"OpenedFiles");
  // In opening order is not kept: the opened sources in pool order, the current one last.
  for (Int pass = 0; pass < 2; pass++)
    for (Int i = 0; i < sourceCount(); i++) {
      const Source& src = source(i);
      // The first pass writes the other sources, the second the current one: with A, B and C
      // opened and B current, the order is A, C, B. loadSettings opens them in that order, so B
      // ends up current again. Built-in sources and those without a path are left out.
      if (!src.opened || src.builtin || !src.path.length || (&src == cur) != (pass == 1)) continue;
      XmlElement& f = *opened.children.addNew();
      f.setName(u"File");
      f.attributes.addNew()->set(u"Name", src.path);
      if (src.read_only) f.attributes.addNew()->set(u"Const", u"1");
      Str c;
      c += src.cursor.x;
      c += u' ';
      c += src.cursor.y;
      f.attributes.addNew()->set(u"Cursor", c);
    }
  if (vs_path.length) add(u"VisualStudio").attributes.addNew()->set(u"Path", vs_path);
  XmlElement& history = add(u"SuggestionHistory");
  history.data = SuggestionHistory;

  // Through a temporary: a failed write keeps the old settings.
  const Str folder = FolderPart(path);
  if (folder.length) FolderCreateTree(folder);
  TextFile text;
  text.encoding = TEXT_UTF16;
  // Composed in memory, so the settings file is opened only once the whole text is there.
  text.file.openGrowingMemory(1 << 14);
  WriteBOM(TEXT_UTF16, text.file);
  s.save(text, false);
  FileReplace out;
  if (!out.open(path)) return false;
  // Writing left the position at the end, and the copy has to start from the BOM.
  text.file.seek(0);
  return out.commit(text.file.copyTo(out.file));
}

}  // namespace Edit
}  // namespace OE
