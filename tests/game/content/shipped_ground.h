#pragma once

// The shipped world's description on a bare device, and its ground tiles' parts.

#include <gtest/gtest.h>

#include <functional>

#include "engine/app/bare_device.h"
#include "engine/core/chars.h"
#include "engine/core/pak.h"
#include "engine/core/xml.h"
#include "engine/mesh/mesh.h"
#include "platform/os/utf.h"
#include "tests/support/no_mesh_techniques.h"

// Data/Desc.pak of the build mounted on a bare device, meshes read without their shaders, and
// "Desc/World.dat" read into doc: its data element, or null with the failure noted.
inline OE::XmlElement* LoadShippedWorld(OE::XmlDocument& doc) {
  using namespace OE;
  if (!AttachBareDevice() || !LoadedPaks.add(Str(OE_BINARY_DIR "/Data/Desc.pak"))) {
    ADD_FAILURE() << "no bare device or no Data/Desc.pak";
    return nullptr;
  }
  TestSupport::ChooseNoMeshTechniques();
  XmlElement* data = doc.load(u"Desc/World.dat") ? doc.findElement(u"data") : nullptr;
  if (!data) ADD_FAILURE() << "Desc/World.dat has no data";
  return data;
}

// Every part of the ground tiles (the meshes under Obj/Ground/Ground of the data's "ground"
// list), made a mesh base for `part`; a failure when the list is missing or a tile does not load.
inline ::testing::AssertionResult ForEachGroundPart(OE::XmlElement& data,
                                                    const std::function<void(OE::MeshBase&)>& part) {
  using namespace OE;
  XmlElement* tiles = data.findElement(u"ground");
  if (!tiles) return ::testing::AssertionFailure() << "no ground list";
  for (Int i = 0; i < tiles->children.count; i++) {
    const XmlAttribute* path = tiles->children[i].findAttribute(u"path");
    if (!path) return ::testing::AssertionFailure() << "a ground entry has no path";
    if (!Starts(path->value.data, u"Obj/Ground/Ground")) continue;
    Mesh m;
    if (!m.load(path->value))
      return ::testing::AssertionFailure() << "the tile " << OS::Utf16ToUtf8(path->value.data) << " does not load";
    for (Int p = 0; p < m.parts.count; p++) {
      MeshBase b;
      b.create(m.parts[p].render);
      part(b);
    }
  }
  return ::testing::AssertionSuccess();
}
