// The world editor's environment window: its sections with their enable boxes and rows, and
// the apply step that sets the render globals from it.

#include <gtest/gtest.h>

#include <functional>

#include "editor/frame/editor_mode.h"
#include "editor/world/environment_window.h"
#include "editor/world/world_editor.h"
#include "engine/app/display.h"
#include "engine/core/number_text.h"
#include "engine/render/clouds.h"
#include "engine/render/renderer.h"
#include "engine/render/sky.h"
#include "engine/render/water.h"
#include "platform/os/utf.h"
#include "tests/editor/suite/editor_fixture.h"
#include "tests/support/temp_folder.h"

using namespace OE;
using namespace OE::Edit;

namespace {

// The cast selects the Char8 text of Str, so the tables of labels can hold plain char strings.
Str U(const char* s) { return Str(reinterpret_cast<const Char8*>(s)); }

// Turns a vector into something EXPECT_EQ can compare exactly and print part by part on a
// mismatch.
std::vector<float> Parts(const Vec4& v) { return {v.x, v.y, v.z, v.w}; }

// The apply step writes to render globals that outlive a test, so SetUp keeps a copy of the water
// material and TearDown sets the globals back. A test that changes a global not covered there has
// to restore it itself or extend TearDown.
class EnvironmentTest : public EditorTest {
 protected:
  EnvironmentWindow* w = nullptr;
  WaterMaterial water;  // the water rows write into the water's own material

  void SetUp() override {
    EditorTest::SetUp();
    if (HasFatalFailure()) return;
    water = TheWater;
    w = static_cast<EnvironmentWindow*>(WorldEdit.envWindow);
    ASSERT_NE(w, nullptr);
  }
  void TearDown() override {
    // The mode is left first, so that the values set below overwrite whatever leaving the editor
    // does to the scene.
    SetMode(-1);
    ResetEnvironment();
    Sun.draw_ = 1;
    TheRenderer.allowHdr = true;
    D.bloomOriginal(1.0f).bloomScale(0.3f).bloomContrast(1.0f).ambientColor(Vec(0.4f, 0.4f, 0.4f)).ambientContrast(1.2f);
    D.hdrExposure(0.7f);
    static_cast<WaterMaterial&>(TheWater) = water;
    EditorTest::TearDown();
  }

  // A missing row fails the test without ending it, because the ASSERT macros cannot be used in a
  // function that returns a value. The static Property stands in so that callers can still write
  // to the result; it is shared by every failed lookup.
  Property& row(Int section, const char* label) {
    Property* p = w->row(section, U(label));
    EXPECT_NE(p, nullptr) << label;
    static Property none;
    return p ? *p : none;
  }
  // Passes true to set, and the tests that use this call applyEnvironment themselves. The test of
  // live changes calls set without it and lets GuiFrame apply the change.
  void type(Int section, const char* label, const char* text) { row(section, label).textLine.set(U(text), true); }
  void enableAll(Bool on) {
    for (Int s = 0; s < ENV_SECTIONS; s++) w->sections[s].enable.set(on, true);
  }
};

}  // namespace

TEST_F(EnvironmentTest, EverySectionHasItsEnableBoxAndRows) {
  EXPECT_TRUE(MainMenu.exists(u"WE View/Environment"));
  EXPECT_TRUE(w->hidden) << "opened from the menu";
  EXPECT_NE(w->parent, nullptr);
  // Indexed by section number, so the lists must keep the order of the ENV_ constants.
  const std::vector<std::vector<const char*>> rows = {
      {"HDR Exposure", "HDR Contrast", "HDR Max Dark", "HDR Max Bright", "HDR Speed"},
      {"Original", "Scale", "Cut", "Contrast", "Blurs", "Half Resolution", "Overbright"},
      {"Mode", "Soft", "Contrast", "Range", "Scale", "Bias", "Jitter", "Normal", "Half Resolution", "Color"},
      {"Size", "Color", "Direction", "Light Color", "Light Volume", "Highlight", "Rays Mode", "Rays Color", "Mode"},
      {"Frac", "Density", "Horizon Exponent", "Box Blend", "Skybox", "Skybox Image 1", "Skybox Image 2", "Stars",
       "Horizon Color", "Sky Color"},
      {"Layers", "Layer 1 Image", "Layer 1 Scale", "Layer 1 Color", "Layer 2 Image", "Layer 2 Scale", "Layer 2 Color"},
      {"Density", "Color", "Affect Sky"},
      {"Density", "Color", "Specular", "Reflection", "Refraction", "Wave", "Rough", "Fresnel Power"}};
  for (Int s = 0; s < ENV_SECTIONS; s++) {
    const EnvironmentWindow::Section& sec = w->sections[s];
    EXPECT_EQ(OS::Utf16ToUtf8(sec.title.text.data), OS::Utf16ToUtf8(EnvSectionNames[s]));
    EXPECT_EQ(sec.enable.parent, &w->region) << s;
    // The labels are spread over three lists. Matching the total as well as looking up each label
    // also catches an extra row: fog lists three labels, so a fourth would fail here.
    EXPECT_EQ(sec.rows.count + sec.own.count + sec.third.count, Int(rows[size_t(s)].size())) << s;
    for (const char* label : rows[size_t(s)]) {
      const Property* p = w->row(s, U(label));
      ASSERT_NE(p, nullptr) << OS::Utf16ToUtf8(EnvSectionNames[s]) << "/" << label;
      EXPECT_EQ(p->label.parent, &w->region) << label;
    }
  }
  // The rows show the globals' values.
  EXPECT_NEAR(TextToReal(w->row(ENV_FOG, u"Density")->textLine.text.data), Fog.density, 1e-6f);
  EXPECT_EQ(OS::Utf16ToUtf8(w->row(ENV_SUN, u"Mode")->textLine.text.data), "2");
}

TEST_F(EnvironmentTest, AnEnabledSectionSetsItsGlobalsFromItsRows) {
  enableAll(true);
  type(ENV_DISPLAY, "HDR Exposure", "0.45");
  type(ENV_BLOOM, "Original", "0.8");
  type(ENV_BLOOM, "Scale", "0.6");
  type(ENV_AMBIENT, "Contrast", "2.5");
  type(ENV_AMBIENT, "Range", "");  // an empty value keeps the display's own
  // Read before the apply step, as the value that an empty Range must leave alone.
  const float range = D.ambientRange();
  type(ENV_SUN, "Size", "0.3");
  // Has length 2, so the y of 1 expected below shows that the direction was normalised to 0, 1, 0.
  type(ENV_SUN, "Direction", "0, 2, 0");
  type(ENV_SKY, "Density", "0.5");
  type(ENV_SKY, "Horizon Color", "0.1, 0.2, 0.3, 1");
  type(ENV_CLOUDS, "Layer 2 Scale", "1.5");
  type(ENV_FOG, "Density", "0.07");
  row(ENV_FOG, "Affect Sky").checkBox.set(true, true);
  type(ENV_WATER, "Density", "0.25");
  // Set against the expected value first, so that the 1 below can only come from the apply step.
  TheRenderer.allowHdr = false;
  WorldEdit.applyEnvironment(*w);

  const struct {
    const char* what;
    std::function<float()> got;
    float want;
  } cases[] = {
      {"HDR", [] { return float(TheRenderer.allowHdr); }, 1},
      {"HDR exposure", [] { return D.hdrExposure(); }, 0.45f},
      {"bloom original", [] { return D.bloomOriginal(); }, 0.8f},
      {"bloom scale", [] { return D.bloomScale(); }, 0.6f},
      {"ambient contrast", [] { return D.ambientContrast(); }, 2.5f},
      {"ambient range kept", [] { return D.ambientRange(); }, range},
      {"sun on", [] { return float(Sun.draw_); }, 1},
      {"sun size", [] { return Sun.size; }, 0.3f},
      {"sun direction normalised", [] { return Sun.dir.y; }, 1},
      {"sky density", [] { return Sky.density(); }, 0.5f},
      {"sky horizon", [] { return Sky.horizonColor().z; }, 0.3f},
      {"cloud layer 2", [] { return Clouds.layers[1].scale; }, 1.5f},
      {"fog on", [] { return float(Fog.enabled); }, 1},
      {"fog density", [] { return Fog.density; }, 0.07f},
      {"fog over the sky", [] { return float(Fog.affectSky); }, 1},
      {"water on", [] { return float(TheWater.ocean); }, 1},
      {"water density", [] { return TheWater.density; }, 0.25f},
  };
  for (const auto& c : cases) EXPECT_NEAR(c.got(), c.want, 1e-5f) << c.what;

  // The sun shines only in mode 2; the skybox option without an image keeps the atmospheric
  // sky with its colour rows.
  type(ENV_SUN, "Mode", "1");
  row(ENV_SKY, "Skybox").checkBox.set(true, true);
  type(ENV_SKY, "Sky Color", "0.5, 0.5, 0.6, 1");
  WorldEdit.applyEnvironment(*w);
  EXPECT_EQ(Sun.draw_, 0);
  EXPECT_NEAR(Sky.skyColor().z, 0.6f, 1e-5f);
  EXPECT_EQ(Sky.skyboxImage[0].image, nullptr);
}

TEST_F(EnvironmentTest, DisabledSectionsLeaveTheDefaults) {
  enableAll(false);
  // Values that a disabled section must not apply.
  type(ENV_SUN, "Size", "0.9");
  type(ENV_FOG, "Density", "0.5");
  type(ENV_WATER, "Density", "0.33");  // the water rows apply in every case
  // Taken after the rows were typed and before the apply step, so equality later means that the
  // apply step did not carry the typed 0.9 and 0.5 over.
  const float sunSize = Sun.size, fogDensity = Fog.density;
  // Fog, water and sky start out unlike the expected defaults, so the checks below show the apply
  // step switching them off or resetting them, rather than values that were right already.
  Fog.enabled = 1;
  TheWater.ocean = 1;
  Sky.density(0.3f).colors(Vec4(0.1f, 0.1f, 0.1f, 1), Vec4(0.2f, 0.2f, 0.2f, 1));
  Clouds.layers[0].image = Clouds.layers[1].image = ImagePtr();
  WorldEdit.applyEnvironment(*w);

  EXPECT_FALSE(TheRenderer.allowHdr);
  EXPECT_EQ(D.bloomOriginal(), 1.0f);
  EXPECT_EQ(D.bloomScale(), 0.0f);
  EXPECT_EQ(D.bloomContrast(), 1.0f);
  EXPECT_EQ(Parts(Vec4(D.ambientColor().x, D.ambientColor().y, D.ambientColor().z, 0)), Parts(Vec4(0, 0, 0, 0)))
      << "ambient power 0";
  EXPECT_EQ(Sun.draw_, 0);
  EXPECT_EQ(Sun.size, sunSize);
  // Unlike the sun, the fog and the water, a disabled sky section does not switch the sky off: it
  // goes back to the atmospheric sky with the colours and density checked below.
  EXPECT_EQ(Sky.enabled, 1);
  EXPECT_EQ(Sky.skyboxImage[0].image, nullptr) << "atmospheric";
  EXPECT_EQ(Parts(Sky.horizonColor()), Parts(Vec4(0.42f, 0.42f, 0.42f, 0.42f)));
  EXPECT_EQ(Parts(Sky.skyColor()), Parts(Vec4(0.42f, 0.42f, 0.42f, 0.42f)));
  EXPECT_EQ(Sky.starsImage.image, nullptr);
  EXPECT_EQ(Sky.density(), 1.0f);
  EXPECT_EQ(Clouds.layers[0].image.image, nullptr);
  EXPECT_EQ(Clouds.layers[1].image.image, nullptr);
  EXPECT_EQ(Fog.enabled, 0);
  EXPECT_EQ(Fog.density, fogDensity);
  EXPECT_EQ(TheWater.ocean, 0);
  EXPECT_NEAR(TheWater.density, 0.33f, 1e-6f);
}

TEST_F(EnvironmentTest, ShowingTheEditorChangesNothingUntilTheUserChangesARow) {
  // A scene unlike the window's look at creation: ambient light, bloom, fog and a skybox on,
  // the sun off.
  const TempFolder folder;
  {
    Image file;
    file.createSoft(2, 2, IMAGE_L8);
    ASSERT_TRUE(file.save(Str((folder / "sky.gfx").c_str())));
  }
  const ImagePtr box(Str((folder / "sky.gfx").c_str()));  // the rows know images by their cache names
  ASSERT_NE(box.image, nullptr);
  D.ambientColor(Vec(0.3f, 0.35f, 0.4f)).bloomScale(0.45f);
  Fog.enabled = 1;
  Fog.density = 0.03f;
  Sun.draw_ = 0;
  Sky.skybox(box).density(0.7f);
  // Getters rather than values, because the same list is read twice: before the editor is shown
  // and after.
  const struct {
    const char* what;
    std::function<float()> get;
  } scene[] = {
      {"HDR", [] { return float(TheRenderer.allowHdr); }},
      {"ambient", [] { return D.ambientColor().y; }},
      {"bloom original", [] { return D.bloomOriginal(); }},
      {"bloom scale", [] { return D.bloomScale(); }},
      {"sun on", [] { return float(Sun.draw_); }},
      {"skybox", [&box] { return float(Sky.skyboxImage[0].image == box.image); }},
      {"sky density", [] { return Sky.density(); }},
      {"sky horizon", [] { return Sky.horizonColor().x; }},
      {"fog on", [] { return float(Fog.enabled); }},
      {"fog density", [] { return Fog.density; }},
      {"water on", [] { return float(TheWater.ocean); }},
      {"cloud layer 1", [] { return float(Clouds.layers[0].image.image != nullptr); }},
  };
  std::vector<float> before;
  for (const auto& c : scene) before.push_back(c.get());
  // On the first show the data runs from the scene to the window: the boxes and rows take over the
  // globals' values. On later shows it runs the other way, as the end of the test checks.
  SetMode(2);
  EXPECT_FALSE(w->disabled);
  for (size_t i = 0; i < before.size(); i++) EXPECT_NEAR(scene[i].get(), before[i], 1e-6f) << scene[i].what;
  // The window shows the scene.
  EXPECT_TRUE(w->enabled(ENV_AMBIENT));
  EXPECT_TRUE(w->enabled(ENV_FOG));
  EXPECT_FALSE(w->enabled(ENV_SUN));
  EXPECT_TRUE(row(ENV_SKY, "Skybox").checkBox.on);
  EXPECT_NEAR(TextToReal(row(ENV_FOG, "Density").textLine.text.data), 0.03f, 1e-6f);

  // Opened from the menu, a changed box or row applies at once.
  MainMenu.set(u"WE View/Environment", true);
  GuiFrame();
  EXPECT_FALSE(w->hidden);
  // Calling set without the second argument acts as a user's change, which the next GuiFrame
  // applies without a call to applyEnvironment.
  w->sections[ENV_FOG].enable.set(false);
  GuiFrame();
  EXPECT_EQ(Fog.enabled, 0);
  w->sections[ENV_FOG].enable.set(true);
  row(ENV_FOG, "Density").textLine.set(u"0.06");
  GuiFrame();
  EXPECT_EQ(Fog.enabled, 1);
  EXPECT_NEAR(Fog.density, 0.06f, 1e-6f);
  SetMode(1);
  EXPECT_TRUE(w->disabled);
  EXPECT_TRUE(w->hidden);

  // From then on the window keeps its settings and puts them back when the editor is shown
  // again over a scene another editor changed.
  EXPECT_EQ(Fog.enabled, 0) << "the model editor's scene";
  // A foreign value that must lose: the 0.06 typed into the row comes back, neither this 0.5 nor
  // the 0.03 of the first scene.
  Fog.density = 0.5f;
  SetMode(2);
  EXPECT_EQ(Fog.enabled, 1);
  EXPECT_NEAR(Fog.density, 0.06f, 1e-6f);
  // The ambient rows were not touched in this test, so what comes back is the 0.35 taken over at
  // the first show.
  EXPECT_NEAR(D.ambientColor().y, 0.35f, 1e-6f);
}

TEST_F(EnvironmentTest, TheWorldComesBackAsFirstShownAfterTheOtherEditors) {
  // The world's scene at the first show: an ambient light and a sky unlike the other editors'.
  D.ambientColor(Vec(0.4f, 0.4f, 0.4f)).bloomScale(0.1f);
  // The colours and density differ from the 0.42 and 1 that the apply step gives a disabled sky,
  // so falling back to those defaults would be noticed.
  Sky.atmospheric().colors(Vec4(0.2f, 0.3f, 0.4f, 1), Vec4(0.1f, 0.2f, 0.3f, 1)).density(0.8f);
  const struct {
    const char* what;
    std::function<float()> get;
  } scene[] = {
      {"ambient", [] { return D.ambientColor().x; }},
      {"bloom scale", [] { return D.bloomScale(); }},
      {"bloom cut", [] { return D.bloomCut(); }},
      {"sky horizon", [] { return Sky.horizonColor().y; }},
      {"sky colour", [] { return Sky.skyColor().z; }},
      {"sky density", [] { return Sky.density(); }},
      {"sun on", [] { return float(Sun.draw_); }},
      {"fog on", [] { return float(Fog.enabled); }},
  };
  SetMode(2);
  // The baseline is read after the first show, not before it, so this test compares one showing
  // with the next; that the first show itself changes nothing is checked by the test above.
  std::vector<float> first;
  for (const auto& c : scene) first.push_back(c.get());
  // The model editor at its brightest ambient light, then the data browser with its own light
  // and bloom: each leaves the scene changed, and the world editor puts its own back.
  ModelEditor.ambient = 3;
  // Each of the other modes is followed by a return to the world editor and all are measured
  // against the same first values, so a small error building up from one round to the next would
  // show as well.
  for (Int other : {1, 0, 3}) {
    SetMode(other);
    SetMode(2);
    for (size_t i = 0; i < first.size(); i++)
      EXPECT_NEAR(scene[i].get(), first[i], 1e-6f) << scene[i].what << " after mode " << other;
  }
}
