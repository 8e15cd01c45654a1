#pragma once

// The world editor's environment window: how the world views show the scene, in eight
// sections (display, bloom, ambient occlusion, sun, sky, clouds, fog, water), each with its
// enable box and property rows bound to the render globals the section sets. The world editor
// applies it to the scene when it is shown and whenever a box or row changes
// (WorldEditor::applyEnvironment); opened from "WE View/Environment". The editor's first show
// reads the boxes, rows and choices from the scene, so that showing the editor changes nothing;
// from then on the window keeps its own settings (the scene as first shown, or what the user
// changed) and puts them back on every show, over whatever the other editors left in the scene.
//
// The sections' targets: display, bloom and ambient occlusion the display's settings (the
// display section also switches the renderer's HDR), sun `Sun`, sky `Sky`, clouds the layered
// `Clouds`, fog `Fog`, water the default water material `TheWater`. A few rows belong to the
// window itself (EnvironmentChoices): the sun's mode, the sky's skybox option, its images and
// its stars.

#include "engine/graphics/image_cache.h"
#include "engine/gui/edit_widgets.h"
#include "engine/gui/region.h"
#include "engine/gui/text.h"
#include "engine/gui/value_widgets.h"

namespace OE {
namespace Edit {

enum : Int {
  ENV_DISPLAY,
  ENV_BLOOM,
  ENV_AMBIENT,
  ENV_SUN,
  ENV_SKY,
  ENV_CLOUDS,
  ENV_FOG,
  ENV_WATER,
  ENV_SECTIONS
};

// The section titles, in section order.
extern const Char* const EnvSectionNames[ENV_SECTIONS];

// The window's own values read by the apply step.
struct EnvironmentChoices {
  Int sunMode = 2;       // 2: the section's sun shines; 0 and 1: no sun
  Bool skybox = false;   // the sky draws its skybox images rather than the atmospheric sky
  ImagePtr skyboxImage[2];
  ImagePtr stars;
};

struct EnvironmentWindow : ClosableWindow {
  struct Section {
    OE::Text title;
    CheckBox enable;
    // Row groups: the rows bound to the section's target; the rows bound to the window's
    // choices; a third group (the sky's atmospheric colours) bound to the target.
    Memb<Property> rows{16};
    Memb<Property> own{4};
    Memb<Property> third{4};
    void* target = nullptr;
  };

  Region region;
  Section sections[ENV_SECTIONS];
  EnvironmentChoices choices;
  Bool keeps = false;  // holds the editor's own settings: read at its first show, or changed by the user

  void create();
  void del() override;

  // The row of a section by its label (any group), or null.
  Property* row(Int section, const Str& label);
  Bool enabled(Int section) const { return sections[section].enable.on != 0; }
  // Every row shows its record's current value.
  void toGui();
  // The enable boxes, the window's choices and the rows from the scene as it is: applying the
  // window right after gives the same scene.
  void fromScene();
};

}  // namespace Edit
}  // namespace OE
