/*
 * Checks how global objects load their base record, keep undo copies and react to changes, using
 * the fixture's pool, list and kind. One test feeds records built in memory to pooled objects and
 * compares bounds, area range, identifier and time. The other follows a single object from its
 * kind's list to its removal, so its steps depend on their order.
 */
#include <gtest/gtest.h>

#include "world_files_fixture.h"

using namespace OE;
using namespace OE::Edit;

TEST_F(WorldFilesTest, BaseRecordsOfEachVersion) {
  // The expected numbers rest on this size. Version 0 derives the bounds from the range, 8 units
  // inside its outer edges: 2 x 32 + 8 = 72 and (4 + 1) x 32 - 8 = 152. Version 1 derives the
  // range from the bounds, rounding down: -10 / 32 gives -1.
  WorldEdit.settings.areaSize = 32;
  const struct {
    UInt version;
    float four[4];  // bounds (version 1) or the area range's integers (version 0)
    Bool integers;
    Bool ok;
    Rect bounds;
    RectI range;
  } cases[] = {
      {0, {}, true, true, Rect(72, 104, 152, 184), RectI(2, 3, 4, 5)},
      {1, {-10, 5, 40, 70}, false, true, Rect(-10, 5, 40, 70), RectI(-1, 0, 1, 2)},
      {2, {1, 2, 3, 4}, false, false, Rect(0, 0, 0, 0), RectI(0, 0, 0, 0)},
  };
  for (const auto& c : cases) {
    float four[4];
    std::memcpy(four, c.four, 16);
    if (c.integers) {
      const Int range[4] = {2, 3, 4, 5};
      // Copies the bits unconverted, since version 0 holds integers in these 16 bytes.
      std::memcpy(four, range, 16);
    }
    const std::string bytes = GlobalEntry(c.version, four, 9);
    TestGlobal& o = *static_cast<TestGlobal*>(tests->pool.addNew());
    // A refused record must leave the identifier and time untouched.
    const UID before = o.uid;
    const DateTime beforeTime = o.modTime;
    UID id;
    id.generate();
    DateTime t;
    t.year = 2011, t.month = 2, t.day = 3;
    File f;
    f.openMemory(bytes.data(), Int(bytes.size()));
    EXPECT_EQ(o.load(f, id, t), c.ok) << c.version;
    EXPECT_TRUE(o.bounds.min.x == c.bounds.min.x && o.bounds.min.y == c.bounds.min.y &&
                o.bounds.max.x == c.bounds.max.x && o.bounds.max.y == c.bounds.max.y)
        << c.version << ": " << o.bounds.min.x << " " << o.bounds.min.y << " " << o.bounds.max.x << " " << o.bounds.max.y;
    EXPECT_EQ(o.areaRange.min, c.range.min) << c.version;
    EXPECT_EQ(o.areaRange.max, c.range.max) << c.version;
    EXPECT_EQ(std::memcmp(&o.uid, c.ok ? &id : &before, 16), 0) << c.version;
    EXPECT_EQ(Compare(o.modTime, c.ok ? t : beforeTime), 0) << c.version;
  }
}

TEST_F(WorldFilesTest, GlobalObjectsFindTheirKindAndCopyOncePerStep) {
  TestGlobal& o = *static_cast<TestGlobal*>(tests->pool.addNew());
  *tests->list.addNew() = &o;
  TestGlobal loose;
  EXPECT_EQ(o.kind(), tests->kind);
  EXPECT_EQ(loose.kind(), nullptr);
  loose.saveUndo();  // no kind: nothing
  o.value = 1;
  o.saveUndo();
  o.value = 2;
  // A second call in the same step adds no copy, so the one kept still holds 1.
  o.saveUndo();
  ASSERT_EQ(tests->kind->undo.count, 1);
  EXPECT_EQ(static_cast<TestGlobal&>(tests->kind->undoCopy(0)).value, 1u);
  EXPECT_EQ(tests->kind->undoCopy(0).kind(), nullptr) << "an undo copy belongs to no pool";
  WorldEdit.clearUndo();
  EXPECT_EQ(tests->kind->undo.count, 0);
  o.saveUndo();
  EXPECT_EQ(tests->kind->undo.count, 1);

  // changed recomputes the range and stamps the time.
  o.modTime.zero();
  o.bounds = Rect(70, 70, 130, 130);
  o.changed();
  EXPECT_EQ(o.areaRange.min, VecI2(1, 1));
  EXPECT_EQ(o.areaRange.max, VecI2(2, 2));
  EXPECT_TRUE(o.modTime.isValid());

  // Destroying an object takes it off its kind's list.
  tests->pool.removeData(&o, true);
  EXPECT_EQ(tests->list.count, 0);
}
