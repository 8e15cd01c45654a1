// The table of what the game requires, and the check of each row with the real loaders.
#include "content_check.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "engine/app/bare_device.h"
#include "engine/app/display.h"
#include "engine/app/sound_stream.h"
#include "engine/core/cache.h"
#include "engine/core/chars.h"
#include "engine/core/file_system.h"
#include "engine/core/number_text.h"
#include "engine/core/pak.h"
#include "engine/core/text_file.h"
#include "engine/core/xml.h"
#include "engine/graphics/font.h"
#include "engine/graphics/image.h"
#include "engine/graphics/image_cache.h"
#include "engine/graphics/material.h"
#include "engine/mesh/animation.h"
#include "engine/mesh/mesh.h"
#include "engine/mesh/skeleton.h"
#include "engine/render/particles.h"
#include "game/frame/data_files.h"
#include "game/frame/localization.h"
#include "game/frame/sprite.h"
#include "game/park/game_loader.h"
#include "game/park/player.h"
#include "platform/os/utf.h"
#include "tests/support/no_mesh_techniques.h"

using namespace OE;

namespace ContentCheck {

namespace {

enum Kind {
  LANGUAGE,   // "Language.dat": its entries
  APP_NAME,   // the first quoted text
  PROFILES,   // graphics presets Low, Medium, High
  STRINGS,    // localised texts, every one non-empty
  FONT,       // a FONT file
  SPRITES,    // a sprite list: sprites, each with its image
  IMAGE,      // a GFX image
  SOUNDS,     // a list of sound files, each decoded to its end and heard
  SPLASHES,   // the splash list: "splash" elements with every attribute, images imported
  GUI,        // the menu's GUI settings: font, colour and size
  MESH,       // a mesh with its materials
  ANIMATED,   // a base name: mesh, skeleton holding the mesh's bones, animation at least count ms long
  WORLD,      // the park's description: every model it names, its clips inside their animations
  PARTICLES,  // a particle emitter with its image
  TASKS,      // the tasks: each with a goal, a time limit, items with texts, areas 1 to 5
  SETTINGS,   // the level settings: every wait and the ticket price non-zero
};

struct Row {
  Kind kind;
  const char* name;
  int count;  // what the code indexes
};

// Water images ("water/0.gfx", "water/0.n.gfx", "water/reflection.gfx"), which the menu's
// data stage loads too, are not made yet.
const Row ROWS[] = {
    // InitDataFiles: the name file, the strings file and the title folder, in that order.
    {LANGUAGE, "Language.dat", 3},
    // InitBeforeDisplay: the first non-empty quoted text names the application.
    {APP_NAME, "Desc/AppName.dat", 1},
    // InitDataFiles: presets 0 Low, 1 Medium, 2 High, selected by the settings.
    {PROFILES, "Desc/GfxProfiles.dat", 3},
    // Localization::load: texts 0 to 114 (113 the message of a save that does not load, 114 the
    // note shown while a level loads).
    {STRINGS, "Desc/Strings EN.dat", 116},
    // Localization::load, MouseCursor::load and the menu's GUI settings: the main font.
    {FONT, "Fonts/Aklatanic.font", 1},
    // The heads-up values and the boards: the brush font.
    {FONT, "Fonts/WetPaint.font", 1},
    // The area buttons' counts: the bold plain font.
    {FONT, "Fonts/Counts.font", 1},
    // MouseCursor::load: sprite 0, the pointer.
    {SPRITES, "Desc/Cursors.dat", 1},
    // ApplySettings: the software cursor's image.
    {IMAGE, "Image/Cursor/Normal.gfx", 1},
    // SoundMgr::load: 33 effects, indexes 0 to 32.
    {SOUNDS, "Desc/Sounds.dat", 33},
    // SoundMgr::load: four ambiences picked at random.
    {SOUNDS, "Desc/EnvSounds.dat", 4},
    // SoundMgr::load: the playlist; the task board restarts it from song 2.
    {SOUNDS, "Desc/Music.dat", 3},
    // StateCutScene: its own playlist.
    {SOUNDS, "Desc/MusicCutScene.dat", 1},
    // StateIntro::loadSplashes: the project's mark and the game's title.
    {SPLASHES, "Splash/Splash.dat", 2},
    // StateMenu::loadGuiSettings: "button" with "font" and "desc".
    {GUI, "Desc/GuiSettings.dat", 1},
    // StateMenu::loadData: 0 panel, 1 button, 2 and 3 arrows, 4 and 5 switch, 6 and 7 select,
    // 8 delete, 9 create, 10 volume segment.
    {SPRITES, "Desc/MenuSprites.dat", 11},
    // StateMenu::loadData: the full-screen background and the logo.
    {IMAGE, "Image/BackgroundW.gfx", 1},
    {IMAGE, "Image/Logo.gfx", 1},
    // StateMenu::loadData: the sun's image.
    {IMAGE, "gfx/sky/sun.gfx", 1},
    // Water::create (the renderer's create step): colour, normals with the wave height in
    // alpha, the fixed reflection.
    {IMAGE, "water/0.gfx", 1},
    {IMAGE, "water/0.n.gfx", 1},
    {IMAGE, "water/reflection.gfx", 1},
    // Hud::load: 0 to 4 the areas' buttons (Tourist wishes too), 5 waiting tourist, 7 busy,
    // 8 cash note, 9 menu button, 10 money panel, 11 and 12 time warning, 13 to 15 status.
    {SPRITES, "Desc/HudGfx.dat", 16},
    // Hud::load: mood button by rating 0 to 2; the boards' time-up and done pictures 3 to 5.
    {SPRITES, "Desc/MoodIcons.dat", 6},
    // HudGps::load: route panel, boat, stop pointer.
    {SPRITES, "Desc/GpsSprites.dat", 3},
    // GameLoader::load: the plant icons (only loaded), the animals' bubbles 0 and 1, a fruit
    // per area, the action bubbles up to 6 (3 bar, 4 vet, 6 parrot and hyena).
    {SPRITES, "Desc/PlantIcons.dat", 1},
    {SPRITES, "Desc/AnimalIcons.dat", 3},
    {SPRITES, "Desc/GfxFruits.dat", 5},
    {SPRITES, "Desc/ActionIcons.dat", 7},
    // GameLoader::loadWorldData: the tourists' faces for moods 0 to 2 and their bubble.
    {SPRITES, "Desc/TouristIcons.dat", 4},
    // GameLoader::loadPlayerData: nine tasks and a level-settings record per task.
    {TASKS, "Desc/Tasks.dat", 9},
    {SETTINGS, "Desc/LevelSetts.dat", 9},
    // GameLoader::loadGameBoard: the task, task-done, time-up and finished boards.
    {SPRITES, "Desc/BoardSprites.dat", 4},
    // GameLoader::loadTutorials: the panel and two arrows; a picture per step of pages 0 to
    // 3; page 4 is never shown.
    {SPRITES, "Desc/Tutorial0.dat", 3},
    {SPRITES, "Desc/Tutorial1.dat", 18},
    {SPRITES, "Desc/Tutorial2.dat", 1},
    {SPRITES, "Desc/Tutorial3.dat", 2},
    {SPRITES, "Desc/Tutorial4.dat", 3},
    {SPRITES, "Desc/Tutorial5.dat", 0},
    // StateMap::init: strip tile, page arrows, task-bar ends; the upgrade icons 0 to 30; the
    // photos (only loaded).
    {SPRITES, "Desc/MapSprites.dat", 5},
    {SPRITES, "Desc/MapUpgradesIcons.dat", 31},
    {SPRITES, "Desc/MapPhotos.dat", 1},
    // StateCutScene::start: A0 to A18 of the opening story, B0 to B6 of the closing one.
    {SPRITES, "Desc/Cut-scene/Scene01.dat", 19},
    {SPRITES, "Desc/Cut-scene/Scene02.dat", 7},
};

std::string Utf8(const Str& s) { return OS::Utf16ToUtf8(s.data); }
Str Engine(const std::string& s) { return Str(OS::Utf8ToUtf16(s.c_str()).c_str()); }

struct Checker {
  std::vector<std::string>& problems;
  std::vector<std::string> failedImages;  // names the image cache could not load

  void missing(const std::string& what) { problems.push_back("missing: " + what); }
  void shortOf(const std::string& name, int got, int want, const char* items) {
    problems.push_back("short: " + name + " has " + std::to_string(got) + " " + items + ", the game indexes " +
                       std::to_string(want));
  }

  // Decoded to the end through the engine's stream reader, and not silent.
  void sound(const std::string& name, const std::string& list, int line) {
    std::string where = name + " (line " + std::to_string(line) + " of " + list + ")";
    SoundStream s;
    if (!s.open(Engine(name).data)) return missing(where);
    char buffer[16384];
    Int at = 0, loudest = 0;
    for (;;) {
      Int n = s.read(buffer, at, sizeof buffer);
      if (n < 0) return problems.push_back("broken: " + where);
      if (n == 0) break;
      if (s.format.bits == 16)
        for (Int i = 0; i + 1 < n; i += 2) {
          short v;
          std::memcpy(&v, buffer + i, 2);
          loudest = std::max<Int>(loudest, v < 0 ? -Int(v) : Int(v));
        }
      at += n;
    }
    if (at == 0 || Long(at) != Long(s.format.size)) problems.push_back("short: " + where + " ends early");
    else if (loudest < 1000) problems.push_back("silent: " + where);
  }

  void mesh(const std::string& name) {
    Mesh m;
    size_t failed = failedImages.size();
    if (!m.load(Engine(name))) return missing(name);
    for (size_t i = failed; i < failedImages.size(); i++) missing(failedImages[i] + " (an image of " + name + ")");
    for (Int p = 0; p < m.parts.count; p++)
      if (!m.parts[p].materials[0]) problems.push_back("no material: part " + std::to_string(p) + " of " + name);
    if (m.parts.count == 0) problems.push_back("empty: " + name);
  }

  // The base name's skeleton, skinned mesh and animation; `ms` the latest clip end.
  void animated(const std::string& base, int ms) {
    Skeleton skel;
    if (!skel.load(Engine(base + ".skel"))) return missing(base + ".skel");
    Mesh m;
    if (!m.load(Engine(base + ".mesh"))) return missing(base + ".mesh");
    if (!m.skeleton || m.boneMapCount == 0) problems.push_back("not skinned: " + base + ".mesh");
    for (Int i = 0; i < m.boneMapCount; i++)
      if (skel.findBoneI(m.boneName(i)) < 0)
        problems.push_back("missing: bone " + std::string(m.boneName(i)) + " of " + base + ".mesh in its skeleton");
    Animation a;
    if (!a.load(Engine(base + ".anim"))) return missing(base + ".anim");
    if (a.length * 1000 + 0.5f < float(ms))
      problems.push_back("short: " + base + ".anim lasts " + std::to_string(a.length) + " s, its clips run to " +
                         std::to_string(ms / 1000.0) + " s");
    bool moves = false;
    for (Int b = 0; b < a.bones.count; b++) moves = moves || a.bones[b].keys.orns.count > 1 || a.bones[b].keys.poss.count > 1;
    if (!moves) problems.push_back("still: " + base + ".anim moves no bone");
  }

  // Every element naming a "path": meshes as such, other names as animated models whose
  // "anim" children (file, start, end, speed) end inside their animation.
  void world(const std::string& name, int areas) {
    XmlDocument doc;
    if (!doc.load(Engine(name))) return missing(name);
    XmlElement* data = doc.findElement(u"data");
    if (!data) return missing("\"data\" in " + name);
    int got = 0;
    std::vector<XmlElement*> stack{data};
    while (!stack.empty()) {
      XmlElement* e = stack.back();
      stack.pop_back();
      if (Equal(e->name.data, u"area") && e != data) got++;
      for (Int i = 0; i < e->children.count; i++) stack.push_back(&e->children[i]);
      XmlAttribute* path = e->findAttribute(u"path");
      if (!path) continue;
      const std::string model = Utf8(path->value);
      if (model.size() > 5 && model.substr(model.size() - 5) == ".mesh") {
        mesh(model);
        continue;
      }
      float end = 0;
      for (Int i = 0; i < e->children.count; i++) {
        XmlElement& c = e->children[i];
        if (Equal(c.name.data, u"anim") && c.attributes.count > 2) end = std::max(end, TextToReal(c.attributes[2].value.data));
      }
      animated(model, int(end * 1000 + 0.5f));
    }
    if (got < areas) shortOf(name, got, areas, "areas");
  }

  void row(const Row& r, const std::string& root) {
    std::string name = r.name;
    switch (r.kind) {
      case LANGUAGE: {
        SVGame::AppNameFile = u"";
        SVGame::StringsFile = u"";
        SVGame::TitleFolder = u"";
        SVGame::ReadLanguageFile(Engine(root + "/" + name));
        int got = (SVGame::AppNameFile.length > 0) + (SVGame::StringsFile.length > 0) +
                  (SVGame::TitleFolder.length > 0);
        if (got < r.count) shortOf(name, got, r.count, "entries");
        return;
      }
      case APP_NAME: {
        TextFile f;
        if (!f.openRead(Engine(name))) return missing(name);
        while (f.nextWord())
          if (f.getQuoted().length) return;
        return shortOf(name, 0, r.count, "names");
      }
      case PROFILES: {
        TextFile f;
        if (!f.openRead(Engine(name))) return missing(name);
        SVGame::ReadGfxProfiles(Engine(name));
        // Low reads no effect; Medium bloom; High bloom and HDR: a preset that was not read
        // stays all zero.
        const SVGame::GfxProfile* p = SVGame::GfxProfiles;
        int got = (p[0].ambientColor.x > 0 && !p[0].bloomEnabled && !p[0].hdrEnabled) + (p[1].bloomEnabled != 0) +
                  (p[2].bloomEnabled && p[2].hdrEnabled);
        if (got < r.count) shortOf(name, got, r.count, "presets");
        return;
      }
      case STRINGS: {
        SVGame::StringsFile = Engine(name);
        SVGame::Localization::table.clear();
        if (!SVGame::Localization::load() && SVGame::Localization::table.count == 0) return missing(name);
        int got = SVGame::Localization::table.count;
        if (got < r.count) shortOf(name, got, r.count, "texts");
        for (int i = 0; i < got && i < r.count; i++)
          if (!SVGame::Localization::text(i).length) problems.push_back("empty: text " + std::to_string(i) + " of " + name);
        return;
      }
      case FONT: {
        Font font;
        if (!font.load(Engine(name))) return missing(name);
        if (!font.glyph(u'A') || !font.glyph(u'0')) problems.push_back("short: " + name + " lacks letters or digits");
        return;
      }
      case IMAGE: {
        Image img;
        if (!img.load(Engine(name))) return missing(name);
        if (img.w < 1 || img.h < 1) problems.push_back("empty: " + name);
        return;
      }
      case SPRITES: {
        _Memc<SVGame::Sprite> list;
        size_t failed = failedImages.size();
        if (!SVGame::LoadSpriteList(Engine(name), list)) return missing(name);
        for (size_t i = failed; i < failedImages.size(); i++) missing(failedImages[i] + " (an image of " + name + ")");
        if (list.count < r.count) shortOf(name, list.count, r.count, "sprites");
        for (Int i = 0; i < list.count; i++)
          if (!list[i].image) problems.push_back("no image: sprite " + std::to_string(i) + " of " + name);
        return;
      }
      case SOUNDS: {
        TextFile f;
        if (!f.openRead(Engine(name))) return missing(name);
        int lines = 0;
        while (!f.atEnd()) {
          Str& line = f.getLine();
          Str kept;
          for (Int i = 0; i < line.length; i++)
            if (line.data[i] >= 32) kept += line.data[i];
          lines++;
          if (kept.length) sound(Utf8(kept), name, lines);
          else problems.push_back("empty: line " + std::to_string(lines) + " of " + name);
        }
        if (lines < r.count) shortOf(name, lines, r.count, "sounds");
        return;
      }
      case SPLASHES: {
        XmlDocument doc;
        if (!doc.load(Engine(name))) return missing(name);
        int got = 0;
        for (Int i = 0; i < doc.elements.count; i++) {
          XmlElement& e = doc.elements[i];
          if (!Equal(e.name.data, u"splash")) continue;
          got++;
          for (const char16_t* a : {u"name", u"show_time", u"show_alpha_time", u"hide_time", u"hide_alpha_time"})
            if (!e.findAttribute(Str(a))) problems.push_back("missing: " + Utf8(Str(a)) + " of splash " + std::to_string(got) + " in " + name);
          if (XmlAttribute* image = e.findAttribute(u"name")) {
            Image img;
            if (!img.import(image->value)) missing(Utf8(image->value) + " (a splash of " + name + ")");
          }
        }
        if (got < r.count) shortOf(name, got, r.count, "splashes");
        return;
      }
      case MESH: return mesh(name);
      case ANIMATED: return animated(name, r.count);
      case WORLD: return world(name, r.count);
      case PARTICLES: {
        Particles p;
        size_t failed = failedImages.size();
        if (!p.load(Engine(name))) return missing(name);
        for (size_t i = failed; i < failedImages.size(); i++) missing(failedImages[i] + " (the image of " + name + ")");
        if (!p.image) problems.push_back("no image: " + name);
        return;
      }
      case TASKS: {
        SVGame::Gplay::Player player;
        // Only the tasks are checked here: the selection object it loads last is the
        // park's model and is not needed to read them.
        SVGame::GameLoader::loadPlayerData(player);
        if (player.tasks.count == 0) return missing(name);
        if (player.tasks.count < r.count) shortOf(name, player.tasks.count, r.count, "tasks");
        for (Int i = 0; i < player.tasks.count; i++) {
          const SVGame::Gplay::Task& t = player.tasks[i];
          std::string task = "task " + std::to_string(i) + " of " + name;
          if (t.cashGoals.count < 1 || t.cashGoals[0] <= 0) problems.push_back("no goal: " + task);
          if (t.timeLimit == 0) problems.push_back("no time limit: " + task);
          if (t.items.count == 0) problems.push_back("no item: " + task);
          for (Int k = 0; k < t.items.count; k++)
            if (!t.items[k].text.length) problems.push_back("empty: item " + std::to_string(k) + " of " + task);
          for (Int k = 0; k < t.availableAreas.count; k++)
            if (t.availableAreas[k] < 1 || t.availableAreas[k] > SVGame::PARK_AREAS)
              problems.push_back("bad area: " + std::to_string(t.availableAreas[k]) + " in " + task);
        }
        return;
      }
      case SETTINGS: {
        SVGame::Gplay::Player player;
        SVGame::GameLoader::loadPlayerData(player);
        if (player.settings.count == 0) return missing(name);
        if (player.settings.count < r.count) shortOf(name, player.settings.count, r.count, "records");
        for (Int i = 0; i < player.settings.count; i++) {
          const Int* field = reinterpret_cast<const Int*>(&player.settings[i]);
          for (Int k = 0; k < Int(sizeof(SVGame::Gplay::LevelSettings) / sizeof(Int)); k++)
            if (field[k] <= 0)
              problems.push_back("zero: field " + std::to_string(k) + " of record " + std::to_string(i) + " in " + name);
        }
        return;
      }
      case GUI: {
        XmlDocument doc;
        if (!doc.load(Engine(name))) return missing(name);
        XmlElement* button = doc.findElement(u"button");
        if (!button) return shortOf(name, 0, r.count, "\"button\" elements");
        XmlElement* font = button->findElement(u"font");
        XmlAttribute* fontName = font ? font->findAttribute(u"name") : nullptr;
        Font loaded;
        if (!fontName) problems.push_back("missing: the font of " + name);
        else if (!loaded.load(fontName->value)) missing(Utf8(fontName->value) + " (the font of " + name + ")");
        XmlElement* desc = button->findElement(u"desc");
        for (const char16_t* a : {u"r", u"g", u"b", u"a", u"width", u"height"})
          if (!desc || !desc->findAttribute(Str(a))) problems.push_back("missing: \"" + Utf8(Str(a)) + "\" of the text style in " + name);
        return;
      }
    }
  }
};

Checker* Current = nullptr;
CacheLoad ImageLoader = nullptr;

// The image cache's own loader, noting the names it could not load.
Bool NoteFailures(void* image, Str name, void*) {
  Bool ok = ImageLoader(image, name);
  if (!ok && Current) Current->failedImages.push_back(Utf8(name));
  return ok;
}

}  // namespace

bool Run(const std::string& root, std::vector<std::string>& problems) {
  problems.clear();
  if (!AttachBareDevice()) {
    problems.push_back("no device for the images and fonts");
    return false;
  }
  SoundFileCallbacks();
  for (const char* pak : {"Data/Engine.pak", "Data/Desc.pak"})
    if (!LoadedPaks.add(Engine(root + "/" + pak))) problems.push_back("missing: " + std::string(pak));
  if (!problems.empty()) {
    LoadedPaks.clear();
    return false;
  }
  // A missing image is reported instead of ending the check.
  Int mode = Images.mode;
  Images.mode = CACHE_NULL;
  ImageLoader = Images.load;
  Checker checker{problems, {}};
  Current = &checker;
  Images.setLoadUser(NoteFailures, nullptr);
  // Meshes are read without the shader files: no technique is chosen.
  auto techHook = D.meshTechHook;
  auto forwardHook = D.forwardSetHook;
  auto blendLightHook = D.blendLightSetHook;
  TestSupport::ChooseNoMeshTechniques();
  for (const Row& r : ROWS) checker.row(r, root);
  D.meshTechHook = techHook;
  D.forwardSetHook = forwardHook;
  D.blendLightSetHook = blendLightHook;
  ClearMeshCache();
  ClearMaterialCache();
  ClearSkeletonCache();
  Images.load = ImageLoader;
  Images.loadUser = nullptr;
  Images.mode = mode;
  Current = nullptr;
  LoadedPaks.clear();
  for (const std::string& p : problems) std::fprintf(stderr, "content check: %s\n", p.c_str());
  return problems.empty();
}

}  // namespace ContentCheck
