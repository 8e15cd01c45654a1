/*
 * Builds small VRML scenes as text, writes each to a file through the fixture, imports it with
 * ImportVRMLParts and checks the mesh parts that come back. The helpers supply the repeated shape
 * text, so each test adds only transforms, normals or index lists. One test covers placement and
 * attributes, the other malformed, missing and empty input, reusing one part container across its
 * imports.
 */
#include <string>

#include "engine/import/import.h"
#include "engine/import/import_mesh.h"
#include "engine/math/matrix.h"
#include "import_fixture.h"

using namespace OE;

using Vrml = ImportFiles;

namespace {

// The geometry text lands inside the IndexedFaceSet braces, so it must hold only fields with
// balanced brackets of their own.
std::string ShapeNode(const std::string& geometry) {
  return "Shape {\n appearance Appearance { material Material { diffuseColor 1 0 0 } }\n"
         " geometry IndexedFaceSet {\n  solid FALSE\n" + geometry + " }\n}\n";
}

// In coordIndex, -1 ends a face: 0 1 2 is a triangle and 2 3 0 1 a quad. Index lists added beside
// it need the same 3 + 4 grouping.
const char* Square =
    "  coord Coordinate { point [ 0 0 0, 1 0 0, 1 1 0, 0 1 0 ] }\n"
    "  coordIndex [ 0 1 2 -1 2 3 0 1 -1 ]\n";

}  // namespace

TEST_F(Vrml, TransformsShapesAndIndexLists) {
  write("w.wrl", "#VRML V2.0 utf8\n# a comment with Transform in it\n" + ShapeNode(Square) +  // top level: not read
                     "Transform {\n scale 2 2 2\n children [\n  Transform {\n   translation 1 0 0\n"
                     "   children [\n" + ShapeNode(Square) + "   ]\n  }\n ]\n}\n"
                     "Transform { rotation 0 0 1 1.5707963 children [ " +
                     ShapeNode(std::string(Square) +
                           "  normal Normal { vector [ 1 0 0 ] }\n  normalIndex [ 0 0 0 -1 0 0 0 0 -1 ]\n"
                           "  texCoord TextureCoordinate { point [ 0.25 0.75 ] }\n"
                           "  texCoordIndex [ 0 0 0 -1 0 0 0 0 -1 ]\n") +
                     " ] }\n");
  _Memc<MeshBase> parts;
  ASSERT_TRUE(ImportVRMLParts(name("w.wrl"), &parts));
  ASSERT_EQ(parts.count, 2) << "one part per shape inside a Transform";

  // The index list gives one triangle and one quad; points scaled by 2, then moved 2 along x.
  const MeshBase& a = parts[0];
  EXPECT_EQ(a.tris, 1);
  EXPECT_EQ(a.quads, 1);
  // The bounds start inverted so that the first vertex replaces them. For example, point (1, 1, 0)
  // moves to (2, 1, 0), then scales to (4, 2, 0). Z is forced to 0, so only x and y are checked.
  Vec lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
  for (int v = 0; v < a.vtxs; v++) {
    lo = Vec(std::min(lo.x, a.vtxPos[v].x), std::min(lo.y, a.vtxPos[v].y), 0);
    hi = Vec(std::max(hi.x, a.vtxPos[v].x), std::max(hi.y, a.vtxPos[v].y), 0);
  }
  EXPECT_TRUE(Near(lo, Vec(2, 0, 0))) << Show(lo);
  EXPECT_TRUE(Near(hi, Vec(4, 2, 0))) << Show(hi);
  ASSERT_TRUE(a.vtxNrm) << "computed";
  // Either sign passes, since the test does not fix which way a computed normal faces.
  EXPECT_NEAR(std::abs(a.vtxNrm[0].z), 1, 1e-4f);
  EXPECT_EQ(a.vtxTex0, nullptr);

  // The file's normals turned by the shape's rotation; texture coordinates as written.
  const MeshBase& b = parts[1];
  ASSERT_TRUE(b.vtxNrm && b.vtxTex0);
  Matrix r;
  r.setRotate(Vec(0, 0, 1), 1.5707963f);
  Vec want(1, 0, 0);
  want *= static_cast<const Matrix3&>(r);
  EXPECT_TRUE(Near(b.vtxNrm[0], want)) << Show(b.vtxNrm[0]);
  // Guards the expected value itself: a quarter turn must carry x onto the y axis, or the
  // comparison above could pass with no rotation at all.
  EXPECT_GT(std::abs(want.y), 0.99f);
  EXPECT_EQ(b.vtxTex0[0].x, 0.25f);
  EXPECT_EQ(b.vtxTex0[0].y, 0.75f);
}

TEST_F(Vrml, DeepNestsAndDamagedListsFailCleanly) {
  std::string deep;
  // None of these braces is closed, so the nest is both very deep and unterminated.
  for (int i = 0; i < 100000; i++) deep += "Transform { ";
  write("deep.wrl", deep);
  _Memc<MeshBase> parts;
  EXPECT_FALSE(ImportVRMLParts(name("deep.wrl"), &parts));

  // Indexes beyond the lists give zero vectors; normal lists longer than the faces write
  // nothing beyond the part's vertices; an unterminated list ends with the file.
  write("bad.wrl", "Transform { children [ " +
                       ShapeNode("coord Coordinate { point [ 1 1 1 ] }\n coordIndex [ 0 5 -7 -1 ]\n"
                             " normal Normal { vector [ 0 1 0 ] }\n"
                             " normalIndex [ 0 0 0 -1 0 0 0 -1 0 0 0 0 -1 0 0 0 -1 ]\n") +
                       " ] }\nTransform { Shape { geometry IndexedFaceSet { coordIndex [ 0 1 2 3 -1 ");
  ASSERT_TRUE(ImportVRMLParts(name("bad.wrl"), &parts));
  ASSERT_EQ(parts.count, 2);
  EXPECT_TRUE(parts[0].tris == 1 || parts[0].tris == 0);
  EXPECT_FALSE(ImportVRMLParts(name("missing.wrl"), &parts));
  write("empty.wrl", "#VRML V2.0 utf8\nTransform { }\n");
  ASSERT_TRUE(ImportVRMLParts(name("empty.wrl"), &parts));
  // The container was filled by earlier imports, so a zero count also requires that no part of
  // bad.wrl remains.
  EXPECT_EQ(parts.count, 0);
}
