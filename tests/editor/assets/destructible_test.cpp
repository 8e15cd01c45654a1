// Destructible files and the language window.

#include <atomic>
#include <string>
#include <vector>

#include "editor/assets/destructible.h"
#include "editor/frame/lang_select.h"
#include "engine/app/app.h"
#include "engine/core/memory.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/engine/core/file_test_helpers.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// Checks how destructible files are loaded, directly and through their cache, and how the language
// window follows its settings and ends its thread. The writer appends to an in-memory file, so the
// order of the chained calls is the order of the bytes: header, piece count, pieces, link count,
// links. The tests write those bytes, whole, cut or altered, into a temporary folder and load them
// from there. LangSelect is global, so its fixture builds the window before each test and deletes
// it afterwards.
struct DstrWriter {
  File f;
  DstrWriter() { f.openGrowingMemory(256); }
  DstrWriter& raw(const void* p, Int n) {
    f.put(p, n);
    return *this;
  }
  DstrWriter& u32(UInt v) { return raw(&v, 4); }
  DstrWriter& header(UInt version) {
    raw("DSTR", 4);
    f.putVarUInt(version);
    return *this;
  }
  // A piece: a mesh of `vtxs` positions, then a box body.
  DstrWriter& piece(Int vtxs) {
    Mesh m;
    m.create(1);
    m.parts[0].base.create(vtxs, 0, 0, 0, MESH_VTX_POSITION);
    EXPECT_TRUE(m.save(f, nullptr));
    PhysPart p;
    p.create(Box(Vec(0, 0, 0), Vec(1, 1, 1)), 2);
    EXPECT_TRUE(p.save(f));
    return *this;
  }
  std::vector<Byte> bytes() { return Contents(f); }
};

}  // namespace

TEST(Destructible, ReadsPiecesAndLinksAndKeepsWhatWasReadBeforeAFailure) {
  TempFolder dir;
  const std::string empty = dir / "empty.dstr";
  DstrWriter w0;
  w0.header(0).u32(0).u32(0);
  // Four signature bytes, one for version 0 as a var-uint and two 4-byte counts: 4 + 1 + 4 + 4 =
  // 13.
  ASSERT_EQ(w0.bytes().size(), 13u);
  WriteBytes(empty, w0.bytes());

  const std::string full = dir / "full.dstr";
  DstrWriter w1;
  w1.header(0).u32(2).piece(3).piece(5).u32(2).raw("abcdefgh12345678", 16);
  const std::vector<Byte> fullBytes = w1.bytes();
  WriteBytes(full, fullBytes);

  Destructible d;
  ASSERT_TRUE(d.load(EngineName(full)));
  ASSERT_EQ(d.pieces.count, 2);
  EXPECT_EQ(d.pieces[0].mesh.parts[0].base.vtxs, 3);
  EXPECT_EQ(d.pieces[1].mesh.parts[0].base.vtxs, 5);
  EXPECT_EQ(d.pieces[1].phys.density, 2);
  ASSERT_EQ(d.links.count, 2);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.links.data), 16), "abcdefgh12345678");

  // Loading again leaves only the second file's content.
  ASSERT_TRUE(d.load(EngineName(empty)));
  EXPECT_EQ(d.pieces.count, 0);
  EXPECT_EQ(d.links.count, 0);

  // Cut inside the links: false with every piece loaded.
  const std::string cut = dir / "cut.dstr";
  // 13 of the 16 link bytes remain, enough for one whole 8-byte link, yet no link is kept.
  WriteBytes(cut, std::vector<Byte>(fullBytes.begin(), fullBytes.end() - 3));
  ASSERT_TRUE(d.load(EngineName(full)));
  EXPECT_FALSE(d.load(EngineName(cut)));
  EXPECT_EQ(d.pieces.count, 2);
  EXPECT_EQ(d.pieces[1].mesh.parts[0].base.vtxs, 5);
  EXPECT_EQ(d.links.count, 0);

  // Cut inside the second piece: the first stays complete.
  WriteBytes(cut, std::vector<Byte>(fullBytes.begin(), fullBytes.end() - 40));
  // Of the 40 missing bytes, 20 are the links and their count, so the other 20 come off the second
  // piece. The piece count still reads 2: it tells how many the file announced, not how many were
  // read whole.
  EXPECT_FALSE(d.load(EngineName(cut)));
  ASSERT_EQ(d.pieces.count, 2);
  EXPECT_EQ(d.pieces[0].mesh.parts[0].base.vtxs, 3);
  EXPECT_EQ(d.links.count, 0);

  // Refused headers and counts leave it empty; a huge count allocates nothing.
  DstrWriter version1, signature, huge, hugeLinks;
  version1.header(1).u32(0).u32(0);
  signature.raw("DSTX", 4).u32(0).u32(0);
  huge.header(0).u32(4000000000u).u32(0);
  hugeLinks.header(0).u32(0).u32(4000000000u).raw("12345678", 8);
  for (DstrWriter* bad : {&version1, &signature, &huge, &hugeLinks}) {
    // Filled first, so that the zero counts below can only come from the refused load.
    ASSERT_TRUE(d.load(EngineName(full)));
    WriteBytes(cut, bad->bytes());
    // Measured with the full content still loaded; from here the load may raise the peak by less
    // than 1 MiB.
    const ULong before = AllocatedBytes();
    ResetPeakAllocatedBytes();
    EXPECT_FALSE(d.load(EngineName(cut)));
    EXPECT_LT(PeakAllocatedBytes(), before + (1u << 20));
    EXPECT_EQ(d.pieces.count, 0);
    EXPECT_EQ(d.links.count, 0);
  }
  EXPECT_FALSE(d.load(EngineName(dir / "missing.dstr")));
}

TEST(Destructible, CacheLoadsByName) {
  TempFolder dir;
  DstrWriter w;
  w.header(0).u32(1).piece(4).u32(0);
  WriteBytes(dir / "rock.dstr", w.bytes());
  Destructible* d = DestructibleCache.get(EngineName(dir / "rock.dstr"), nullptr, true);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->pieces.count, 1);
  EXPECT_EQ(DestructibleCache.get(EngineName(dir / "none.dstr"), nullptr, true), nullptr);
  // The successful get() is paired with one decRef() before the global cache is emptied; the
  // failed one returned nothing to give back.
  DestructibleCache.decRef(d);
  DestructibleCache.del();
}

// ---------------------------------------------------------------- language window

class LangSelectTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // A fatal failure in the base SetUp() only returns from that function, so it has to be asked
    // for here.
    if (HasFatalFailure()) return;
    LangSelect.create(Rect(-0.5f, -0.5f, 0.5f, 0.5f), u"Language");
    for (Int i = 0; i < 6; i++) texts[i] = EditorLanguages[i].name;
    LangSelect.combo.create(Rect(0.01f, -0.1f, 0.4f, -0.02f)).setData(texts, 6);
    LangSelect.addChild(&LangSelect.combo);
    for (CheckBox& c : LangSelect.checks) {
      c.create();
      LangSelect.addChild(&c);
      c.setFunc(Count, &calls);
    }
    // show() changes nothing on a visible window, so the tests have to start from a hidden one.
    LangSelect.hide();
  }
  void TearDown() override {
    LangSelect.languages.clear();
    LangSelect.del();
    EditorTest::TearDown();
  }
  static void Count(void* user) { ++*static_cast<Int*>(user); }
  Int calls = 0;
  const char* texts[6] = {};  // the combo box keeps pointing at them

  std::vector<Int> checks() const {
    std::vector<Int> on;
    for (const CheckBox& c : LangSelect.checks) on.push_back(c.on);
    return on;
  }
};

TEST_F(LangSelectTest, ShowingSelectsTheLanguageAndTicksTheAvailableOnes) {
  const struct {
    Int language, row;
  } rows[] = {{4, 1}, {12, 0}, {22, 5}, {9, 0}, {21, 3}};
  for (const auto& r : rows) {
    TheApp.language = r.language;
    LangSelect.hide();
    LangSelect.show();
    EXPECT_EQ(LangSelect.combo.selection, r.row) << r.language;
    EXPECT_FALSE(LangSelect.hidden);
  }
  EXPECT_EQ(checks(), (std::vector<Int>{1, 0, 0, 0, 0, 0, 0})) << "an empty list: Default only";

  LangSelect.hide();
  // The list holds language numbers, not check box positions: 12 ticks box 3 and 25 ticks box 5.
  LangSelect.languages.add(12);
  LangSelect.languages.add(25);
  LangSelect.show();
  EXPECT_EQ(checks(), (std::vector<Int>{1, 0, 0, 1, 0, 1, 0}));
  EXPECT_EQ(calls, 0) << "set quietly";

  // Already visible: nothing changes.
  TheApp.language = 7;
  LangSelect.languages.clear();
  LangSelect.show();
  // Row 3 still belongs to language 21, the last one of the loop above.
  EXPECT_EQ(LangSelect.combo.selection, 3);
  EXPECT_EQ(checks(), (std::vector<Int>{1, 0, 0, 1, 0, 1, 0}));
  TheApp.language = 9;
}

// Deleting the window stops its thread and waits for its end.
TEST_F(LangSelectTest, DeletingStopsTheThread) {
  // Static, so the lambda needs no capture, and atomic because the window's thread writes it while
  // the test reads it.
  static std::atomic<Int> rounds{0};
  ASSERT_TRUE(LangSelect.thread.start([](Thread&) -> Bool {
    rounds++;
    return true;
  }));
  // A second round shows that returning true keeps the thread going, so del() meets a running
  // thread.
  while (rounds.load() < 2) {
  }
  // The fixture's TearDown() calls del() again, so it must also work on a window already deleted.
  LangSelect.del();
  EXPECT_EQ(LangSelect.thread.handle, nullptr);
  EXPECT_FALSE(LangSelect.thread.running);
}
