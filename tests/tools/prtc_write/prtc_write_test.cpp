// The particle-file writer tool: its files load in the engine with the values given, its
// atlas files too, and a bad argument writes nothing.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/render/particles.h"
#include "engine/render/renderer.h"
#include "tests/support/temp_folder.h"
#include "tests/support/tool_run.h"

using namespace OE;

TEST(PrtcWrite, WritesWhatTheEngineLoads) {
  const TempFolder dir;
  const std::string out = dir / "tool.particle";
  // Only part of the settings is given here; the checks marked "default" below cover values the
  // tool fills in itself.
  TestSupport::ToolRun r = TestSupport::RunTool(
      OE_PRTC_WRITE, "'" + out +
                         "' count=40 life=1.5 radius=0.25 color=255,128,0,200 vel=0,1,0 accel=0,-2,0 "
                         "pos=1,2,3 shape=ball:0.5 inside=1 fadeType=1 glow=9 frameRate=8 paletteMode=1 "
                         "paletteIndex=1 palette=255,0,0,0,0,255,0,0 palette=0,0,255,0,0,0,0,255 "
                         "image=spark.gfx");
  ASSERT_EQ(r.code, 0) << r.out;
  Particles p;
  ASSERT_TRUE(p.load(Str(out.c_str())));
  EXPECT_EQ(p.count, 40);
  // Neither emit nor source is among the arguments: the file has to load with emission on and with
  // the shape as source.
  EXPECT_EQ(p.emit, 1);
  EXPECT_EQ(p.source, PARTICLE_SOURCE_SHAPE);
  EXPECT_FLOAT_EQ(p.life, 1.5f);
  EXPECT_FLOAT_EQ(p.radius, 0.25f);
  EXPECT_EQ(p.color.g, 128);
  EXPECT_EQ(p.color.a, 200);
  EXPECT_FLOAT_EQ(p.vel.y, 1);
  EXPECT_FLOAT_EQ(p.accel.y, -2);
  // The position ends up in the matrix, whose x axis keeps length 1, so placing the emitter does
  // not scale it.
  EXPECT_FLOAT_EQ(p.matrix.pos.z, 3);
  EXPECT_FLOAT_EQ(p.matrix.x.x, 1);
  EXPECT_EQ(p.shape.type, UInt(SHAPE_BALL));
  EXPECT_FLOAT_EQ(p.shape.ball.r, 0.5f);
  EXPECT_EQ(p.inside, 1);
  EXPECT_EQ(p.fadeType, 1u);
  EXPECT_EQ(p.glow, 9);
  EXPECT_FLOAT_EQ(p.frameRate, 8);
  EXPECT_FLOAT_EQ(p.sizeBase, 1) << "default";
  EXPECT_FLOAT_EQ(p.radiusGrowth, 1) << "default";
  ASSERT_EQ(p.paletteCount, 2u);
  // Taken in fours, the two palettes' sixteen numbers make four colours. Index 3 is the last,
  // 0,0,0,255, and the only one whose alpha is 255.
  EXPECT_EQ(p.palette[3].a, 255);
  EXPECT_EQ(p.renderMode, UInt(RENDER_PALETTE1));
  // The load above succeeded all the same, so a missing image does not make a particle file
  // unreadable.
  EXPECT_FALSE(p.image) << "the named image does not exist";
}

TEST(PrtcWrite, AtlasFilesAndBadArguments) {
  const TempFolder dir;
  const std::string image = dir / "tool_atlas.gfx";
  ASSERT_EQ(TestSupport::RunTool(OE_PRTC_WRITE, "atlas '" + image + "' 4 2").code, 0);
  // Starting from 0 shows that the 4 and 2 checked below come from the loaded file.
  UShort x = 0, y = 0;
  ASSERT_TRUE(LoadImageAtlas(Str(image.c_str()), x, y));
  EXPECT_EQ(x, 4);
  EXPECT_EQ(y, 2);

  const std::string out = dir / "tool_bad.particle";
  // In turn: a negative count, three colour parts instead of four, a part above 255, an unknown
  // shape, an unknown key, a key without a value, and an index too large for a byte.
  for (const char* bad : {"count=-1", "color=1,2,3", "color=256,0,0,0", "shape=cube", "unknown=1", "life",
                          "paletteIndex=300"}) {
    // Clears the path before each run, so a file found afterwards can only come from this
    // argument.
    std::remove(out.c_str());
    TestSupport::ToolRun r = TestSupport::RunTool(OE_PRTC_WRITE, "'" + out + "' " + bad);
    EXPECT_EQ(r.code, 2) << bad;
    FILE* f = std::fopen(out.c_str(), "rb");
    EXPECT_EQ(f, nullptr) << bad << ": nothing written";
    if (f) std::fclose(f);
  }
  EXPECT_EQ(TestSupport::RunTool(OE_PRTC_WRITE, "atlas x 70000 1").code, 2);
  EXPECT_EQ(TestSupport::RunTool(OE_PRTC_WRITE, "").code, 2);
}
