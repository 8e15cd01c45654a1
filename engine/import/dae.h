#pragma once

// The COLLADA importer's own document: only what the importer uses of a file, read in one
// pass of the pull reader. Records live in block arrays whose elements never move, so they
// point to one another with plain pointers; the document owns them all.

#include "engine/core/array.h"
#include "engine/core/str.h"
#include "engine/core/xml.h"
#include "engine/import/import.h"
#include "engine/math/matrix.h"

namespace OE {

struct Mesh;

namespace DAE {

// A block array that can be an element of another (its block size fixed by the type).
template <typename T, Int BLOCK = 8>
struct List : Memb<T> {
  List() : Memb<T>(BLOCK) {}
};

// Deepest node and animation nesting that is read; a deeper file is refused.
constexpr Int MAX_DEPTH = IMPORT_MAX_DEPTH;
// Bone numbers are bytes with 255 for none.
constexpr Int MAX_BONES = IMPORT_MAX_BONES;

enum Semantic : Int {
  SEM_NONE,
  SEM_INPUT,
  SEM_OUTPUT,
  SEM_VERTEX,
  SEM_POSITION,
  SEM_NORMAL,
  SEM_TEXCOORD,
  SEM_JOINT,
  SEM_WEIGHT,
  SEM_INV_BIND_MATRIX,
};

struct Effect;
struct Skin;
struct Node;
struct Channel;

struct Image {
  Str id;
  Str file;
  void read(XmlReader& x);
};

struct Material {
  Str id, name;
  Str effectId;
  Effect* effect = nullptr;
  void read(XmlReader& x);
};

struct NewParam {
  Str sid;
  Str image;
  void read(XmlReader& x, Memb<NewParam>& params);
};

struct Effect {
  Bool doubleSided = false;
  Str id;
  Str diffuseMap, transparentMap, specularLevelMap, bumpMap;
  float specularLevel = -1;
  Vec diffuse{1, 1, 1};
  Vec specular{0, 0, 0};
  List<NewParam> params;
  void read(XmlReader& x);
};

struct Source {
  Str id;
  Int stride = 1;
  List<float, 1024> floats;
  List<NarrowStr, 64> names;

  // Element k (see the range rules of each): value, Vec, matrix of the first three rows of
  // a row-major 4x4, name.
  float value(Int k) const;
  Vec vec(Int k) const;
  Matrix matrix(Int k) const;
  const Char8* name(Int k) const;
  void read(XmlReader& x);
};

struct Mesh;

struct Input {
  Int semantic = SEM_NONE;
  Source* source = nullptr;
  Int offset = 0;
  Int set = 0;
  // mesh: for VERTEX inputs of a geometry's primitive lists.
  void read(XmlReader& x, Memb<Source>& sources, Mesh* mesh);
};

struct Vertices {
  Str id;
  List<Input> inputs;
};

struct Triangles {
  Str material;
  List<Input> inputs;
  List<Int, 1024> p;
};

struct Polylist {
  Str material;
  List<Input> inputs;
  List<Int, 1024> vcount;
  List<Int, 1024> p;
};

struct Polygons {
  Str material;
  List<Input> inputs;
  List<List<Int, 16>, 256> polygons;
};

struct Mesh {
  List<Source> sources;
  List<Vertices> vertices;
  List<Triangles> triangles;
  List<Polylist> polylists;
  List<Polygons> polygons;
  void read(XmlReader& x);
};

struct Geometry {
  Str id, name;
  List<Mesh, 2> meshes;
  Skin* skin = nullptr;
  void read(XmlReader& x);
};

struct VertexWeights {
  List<Input> inputs;
  List<Int, 1024> vcount;
  List<Int, 1024> v;
  Input* joint = nullptr;
  Input* weight = nullptr;
};

struct Document;

struct Skin {
  Geometry* geometry = nullptr;
  Matrix bindShape = Matrix().identity();
  Source* jointNames = nullptr;
  Source* invBind = nullptr;
  List<Source> sources;
  List<List<Input>, 4> joints;
  _Memc<Byte> jointBones;  // joint -> bone; grows with zeros on access (see jointBone)
  List<VertexWeights, 2> weights;

  Byte& jointBone(Int j) { return jointBones(j); }
  void read(XmlReader& x, Document& doc);
};

struct Controller {
  Str id;
  List<Skin, 2> skins;
  void read(XmlReader& x, Document& doc);
};

struct InstanceMaterial {
  Str symbol;
  Str target;
};

struct Instance {
  Str url;
  List<InstanceMaterial> materials;
  void read(XmlReader& x);
};

// A transform element of a node as written: kept so that animated angles can be put back
// into the element they belong to.
struct Transform {
  enum Kind : Int { TRANSLATE, ROTATE, SCALE, MATRIX };
  Int kind = TRANSLATE;
  Str sid;
  Vec4 value{0, 0, 0, 0};  // translate, scale: xyz; rotate: axis and degrees
  Matrix matrix = Matrix().identity();

  Matrix get(float angle) const;  // the element's matrix, a rotation by angle degrees
};

struct Node {
  Str id, name, sid;
  Bool joint = false;
  Int bone = -1;
  Vec4 color{1, 1, 1, 1};
  Matrix local = Matrix().identity();
  Matrix animLocal = Matrix().identity();
  Matrix world = Matrix().identity();
  Node* parent = nullptr;
  List<Node> children;
  List<Channel*> channels;
  List<Instance, 2> geometries;
  List<Instance, 2> controllers;
  List<Transform, 4> transforms;

  // False when the nesting below goes deeper than MAX_DEPTH.
  Bool read(XmlReader& x, Node* parent, Int depth);
  void sample(float t);
  Bool hasRotate() const;
};

struct VisualScene {
  List<Node> nodes;
  Bool read(XmlReader& x, Document& doc);
};

struct Sampler {
  Str id;
  Source* input = nullptr;
  Source* output = nullptr;
};

struct Channel {
  Str targetId;
  Source* times = nullptr;
  Source *matrix = nullptr, *translation = nullptr, *translationX = nullptr,
         *translationY = nullptr, *translationZ = nullptr, *rotationZ = nullptr,
         *rotationY = nullptr, *rotationX = nullptr, *scale = nullptr, *transparency = nullptr;
  Node* node = nullptr;
  Str element;  // the animated element's sid ("rotateZ" of "Bone/rotateZ.ANGLE")

  void read(XmlReader& x, Memb<Sampler>& samplers, Document& doc);
};

struct Animation {
  List<Source> sources;
  List<Sampler> samplers;
  List<Channel> channels;
  List<Animation, 4> children;
  Bool read(XmlReader& x, Document& doc, Int depth);
};

struct Document {
  Int upAxis = -1;
  float unit = 1;
  float maxTime = 0;
  float endTime = -1;
  List<Animation> animations;
  List<Image> images;
  List<Material> materials;
  List<Effect> effects;
  List<Geometry> geometries;
  List<Controller> controllers;
  List<VisualScene, 2> scenes;
  List<Node*, 64> bones;

  Image* findImage(const Str& id) const;
  Geometry* findGeometry(const Str& id) const;
  Controller* findController(const Str& id) const;
  Int findMaterialI(const Str& id) const;
  Int boundMaterialI(const Str& symbol, const Memb<InstanceMaterial>& bindings) const;

  // The root element's children; false for nesting deeper than MAX_DEPTH.
  Bool read(XmlReader& x);
  void readAsset(XmlReader& x);
  void readImages(XmlReader& x);
  void readMaterials(XmlReader& x);
  void readEffects(XmlReader& x);
  void readGeometries(XmlReader& x);
  void readControllers(XmlReader& x);
  Bool readVisualScenes(XmlReader& x);
  Bool readAnimations(XmlReader& x);
  void link();

  void buildSkeleton(Skeleton& skeleton, OE::Animation* animation);
  void buildAnimation(OE::Animation& animation, const Skeleton& skeleton);
  // Parts in mesh order into parts, with their names and part materials.
  void buildMesh(_Memc<MeshBase>& parts, _Memc<Str>& names, _Memc<Int>* partMaterials);
  void addGeometry(_Memc<MeshBase>& parts, _Memc<Str>& names, _Memc<Int>* partMaterials,
                   Geometry& geometry, const Memb<InstanceMaterial>& bindings, Node& node);
  void buildMaterials(_Memc<ImportMaterial>& materials, const Str& folder);
};

// The record of list whose id (or sid) equals id regardless of case, the last one first.
template <typename T>
T* FindById(const Memb<T>& list, const Str& id) {
  for (Int i = list.count - 1; i >= 0; i--)
    if (Equal(list[i].id.data, id.data)) return &list[i];
  return nullptr;
}
NewParam* FindParam(const Memb<NewParam>& list, const Str& sid);

// Word readers: each reads the current element to its end.
Str ReadText(XmlReader& x);
float ReadFloat(XmlReader& x);
Vec ReadVec(XmlReader& x);
Vec4 ReadVec4(XmlReader& x);
Matrix ReadMatrix(XmlReader& x);
void ReadInts(XmlReader& x, Memb<Int>& list);
void ReadFloats(XmlReader& x, Memb<float>& list);
void ReadNames(XmlReader& x, Memb<NarrowStr>& list);

}  // namespace DAE
}  // namespace OE
