// COLLADA reading: one pass of the pull reader into the importer's document, then the links
// between its records.

#include <cstring>

#include "engine/core/chars.h"
#include "engine/core/file_name.h"
#include "engine/core/number_text.h"
#include "engine/math/scalar.h"
#include "engine/import/dae.h"

namespace OE {
namespace DAE {

namespace {

// Fills a document's records from a COLLADA stream in one forward pass, then ties them together. A
// read method enters its element, steps through it with next() and hands nested elements to the
// read methods of newly added records. Inputs, sampler sources, texture parameters and a skin's
// geometry are looked up while reading, so their targets must stand earlier in the stream. Effects
// of materials, nodes driven by channels and bones behind joint names wait for Document::link,
// which has to run after Document::read has succeeded. Records point at each other inside the
// lists, so a linked document must keep its elements in place.
constexpr float DEG = 0.017453292519943295f;

// The reader's text is the name of the current element or attribute, or the current word,
// depending on x.kind. It changes with the next step, so tests on a name have to come before the
// element is read.
Bool Is(const XmlReader& x, const Char* name) { return Equal(x.file.text.data, name); }
Bool IsElement(const XmlReader& x, const Char* name) { return x.kind == XML_ELEMENT && Is(x, name); }
Bool IsAttribute(const XmlReader& x, const Char* name) { return x.kind == XML_ATTRIBUTE && Is(x, name); }

// An id reference without its leading "#".
Str Ref(const Str& t) { return Str(SkipStart(t.data, u"#")); }

// The words of the current element as numbers into out (at most n), and the element's "sid".
Int ReadWords(XmlReader& x, float* out, Int n, Str* sid = nullptr) {
  // Counts words past n as well, so a 16-word matrix read with n = 12 returns 16 while only 12 are
  // stored. Callers must limit their loops by both numbers.
  Int got = 0;
  x.enterElement();
  while (x.next()) {
    if (x.kind == XML_TEXT) {
      if (got < n) out[got] = TextToReal(x.file.text.data);
      got++;
    } else if (sid && IsAttribute(x, u"sid")) {
      *sid = x.value;
    }
  }
  return got;
}

// Matrix component i of a row-major 4x4 (first three rows): row i / 4 of engine axis i % 4.
void SetMatrixValue(Matrix& m, Int i, float v) {
  // The array order makes i % 4 pick the axis: word 7 goes to axes[3], the position, component 7 /
  // 4 = 1, which is y. Words 3, 7 and 11 are thus the translation. i must stay below 12, and the
  // indexing relies on x, y and z of a Vec lying next to each other.
  Vec* axes[4] = {&m.x, &m.y, &m.z, &m.pos};
  (&axes[i % 4]->x)[i / 4] = v;
}

// Reads the children of an element that only holds the one kind of child wanted.
template <typename F>
void EachChild(XmlReader& x, const Char* name, F&& f) {
  // The callback runs with the reader on the child and has to read through it itself. It runs once
  // per matching child, so a callback that assigns a value keeps the last one.
  x.enterElement();
  while (x.next())
    if (IsElement(x, name)) f();
}

// A texture reference of an effect: attribute "texture" through the effect's parameters.
void ReadTexture(XmlReader& x, const Memb<NewParam>& params, Str& map) {
  // The parameter is looked up at once, so it must already be in params. An unknown name leaves
  // map as it was.
  x.enterElement();
  while (x.next())
    if (IsAttribute(x, u"texture"))
      if (NewParam* p = FindParam(params, x.value)) map = p->image;
}

// Whether an extra's technique profile is one of the exporters' whose extras are read.
Bool MaxProfile(const Str& v) {
  return Equal(v.data, u"FCOLLADA") || Equal(v.data, u"3dsMaxNextGen") ||
         Equal(v.data, u"OpenCOLLADA3dsMax");
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Word readers

Str ReadText(XmlReader& x) {
  // Only the first word is kept, but the loop still runs to the end of the element so that the
  // caller's next() carries on behind it.
  Str out;
  Bool got = false;
  x.enterElement();
  while (x.next())
    if (x.kind == XML_TEXT && !got) {
      out = x.file.text;
      got = true;
    }
  return out;
}

// An empty element gives 0, and words after the first are passed over.
float ReadFloat(XmlReader& x) {
  float v = 0;
  ReadWords(x, &v, 1);
  return v;
}

// Missing words stay 0, so "1 0.5" gives (1, 0.5, 0). A colour with four words loses its fourth.
Vec ReadVec(XmlReader& x) {
  float v[3] = {0, 0, 0};
  ReadWords(x, v, 3);
  return Vec(v[0], v[1], v[2]);
}

// Works as ReadVec does, with room for a fourth word that is also 0 when missing.
Vec4 ReadVec4(XmlReader& x) {
  float v[4] = {0, 0, 0, 0};
  ReadWords(x, v, 4);
  return Vec4(v[0], v[1], v[2], v[3]);
}

// Takes the first three rows; the fourth row of an affine matrix is 0 0 0 1 and carries nothing.
// Components without a word keep their identity value.
Matrix ReadMatrix(XmlReader& x) {
  float v[12];
  Int n = ReadWords(x, v, 12);
  Matrix m;
  m.identity();
  // Both limits matter: n is 16 for a full matrix while v holds 12, and with fewer words the rest
  // of v was never set.
  for (Int i = 0; i < n && i < 12; i++) SetMatrixValue(m, i, v[i]);
  return m;
}

namespace {

// The numbers of the current element's words appended to list, gathered a batch at a time.
template <typename T, typename F, typename F8>
void ReadNumbers(XmlReader& x, Memb<T>& list, F&& number, F8&& number8) {
  // Numbers collect in a local array so that the list grows once per 256 numbers instead of once
  // per number.
  constexpr Int BATCH = 256;
  T batch[BATCH];
  Int n = 0;
  auto flush = [&] {
    // The index of the first new element. What the list held before is kept, so a second element
    // read into the same list extends it.
    Int at = list.addCount(n);
    for (Int k = 0; k < n;) {
      Int i = at + k;
      // The list is stored in blocks, so one copy may run only to the end of the current block.
      // With blocks of 256, i = 250 and 20 numbers left, c is 6 and the next round copies the
      // other 14. The mask gives the place within the block only if blockElements is a power of
      // two.
      Int c = Min(list.blockElements - (i & (list.blockElements - 1)), n - k);
      // Copying raw bytes limits T to plain types; the callers use Int and float.
      std::memcpy(&list[i], batch + k, sizeof(T) * size_t(c));
      k += c;
    }
    n = 0;
  };
  x.enterElement();
  for (;;) {
    // Plain words straight from the file's buffer; their numbers are those of the words.
    const Char8* words[64];
    // Asks for no more words than the batch has room for: at n = 250 at most 6, so the inner loop
    // can't run past its end.
    if (Int got = x.plainWords(words, Min(Int(64), BATCH - n))) {
      for (Int k = 0; k < got; k++) batch[n++] = number8(words[k]);
    } else {
      // Taken when no plain words are to be had: this step passes attributes, yields words that
      // need the general route and finds the end of the element. Both routes append to the same
      // batch, which keeps the numbers in file order.
      if (!x.next()) break;
      if (x.kind != XML_TEXT) continue;
      batch[n++] = number(x.file.text.data);
    }
    // Emptying the batch as soon as it is full leaves room for at least one word in the next
    // round, which the single-word route relies on.
    if (n == BATCH) flush();
  }
  // The last batch is rarely full, and its numbers would be lost without this.
  if (n) flush();
}

}  // namespace

// Two converters are passed because a word may arrive wide from next() or narrow from plainWords.
void ReadInts(XmlReader& x, Memb<Int>& list) {
  ReadNumbers(x, list, [](const Char* t) { return TextToInt(t); }, [](const Char8* t) { return TextToInt(t); });
}

// Narrow words are parsed by TextNumber and then reduced to float, wide ones by TextToReal. The
// two must agree, as the route a word takes depends only on the reader.
void ReadFloats(XmlReader& x, Memb<float>& list) {
  ReadNumbers(x, list, [](const Char* t) { return TextToReal(t); }, [](const Char8* t) {
    CalcValue v;
    TextNumber(t, v);
    return float(v.asReal());
  });
}

// Each word becomes an entry of its own, so the position in the list is the number by which a
// joint is known to the skin.
void ReadNames(XmlReader& x, Memb<NarrowStr>& list) {
  x.enterElement();
  while (x.next())
    if (x.kind == XML_TEXT) *list.addNew() = x.file.text;
}

// Searches from the end, so a sid declared twice resolves to the later parameter. The result
// points into the list itself.
NewParam* FindParam(const Memb<NewParam>& list, const Str& sid) {
  for (Int i = list.count - 1; i >= 0; i--)
    if (Equal(list[i].sid.data, sid.data)) return &list[i];
  return nullptr;
}

// ---------------------------------------------------------------------------------------------
// Sources

float Source::value(Int k) const {
  // The product is formed in Long because stride times k may not fit an Int; it is narrowed only
  // after the range check. Entry 5 with stride 3 starts at 15.
  Long i = Long(stride) * k;
  return k >= 0 && i < floats.count ? floats[Int(i)] : 0;
}

// All three floats must exist, or the result is the zero vector. With stride 3 and 9 floats, k = 2
// ends at index 8 and is read, while k = 3 is out of range.
Vec Source::vec(Int k) const {
  Long i = Long(stride) * k;
  if (k < 0 || i + 2 >= floats.count) return Vec(0, 0, 0);
  return Vec(floats[Int(i)], floats[Int(i + 1)], floats[Int(i + 2)]);
}

// Needs 12 floats from the start of the entry, whatever the stride, so with stride 16 the fourth
// row is skipped. An entry out of range gives the identity.
Matrix Source::matrix(Int k) const {
  Long i = Long(stride) * k;
  Matrix m;
  m.identity();
  if (k < 0 || i + 11 >= floats.count) return m;
  for (Int c = 0; c < 12; c++) SetMatrixValue(m, c, floats[Int(i + c)]);
  return m;
}

// Gives an empty text instead of null for an entry that is out of range or unset, so callers can
// compare the result directly.
const Char8* Source::name(Int k) const {
  Long i = Long(stride) * k;
  return k >= 0 && i < names.count && names[Int(i)].data ? names[Int(i)].data : "";
}

void Source::read(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"id")) {
      id = x.value;
    } else if (x.kind != XML_ELEMENT) {
    } else if (Is(x, u"float_array")) {
      ReadFloats(x, floats);
    } else if (Is(x, u"name_array")) {
      ReadNames(x, names);
    } else if (Is(x, u"technique_common")) {
      // The accessor sits one level down and only its stride is used. Max turns 0 or a negative
      // number into 1, which keeps separate entries apart and their indices from going below zero.
      EachChild(x, u"accessor", [&] {
        x.enterElement();
        while (x.next())
          if (IsAttribute(x, u"stride")) stride = Max(1, TextToInt(x.value.data));
      });
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Inputs and geometry

// The attributes are resolved together once all are read, so that their order in the element
// does not matter; "offset" and "set" given in the element win over a vertices input's.
void Input::read(XmlReader& x, Memb<Source>& sources, Mesh* mesh) {
  // Reference, offset and set are held here until the loop ends, because a vertices input may
  // replace the whole record by assignment.
  Str ref;
  Bool hasOffset = false, hasSet = false;
  Int ownOffset = 0, ownSet = 0;
  x.enterElement();
  while (x.next()) {
    if (x.kind != XML_ATTRIBUTE) continue;
    if (Is(x, u"semantic")) {
      // The order has to match the SEM_ constants from SEM_INPUT on, since the position is added
      // to it: "POSITION" at index 3 becomes SEM_INPUT + 3.
      static const Char* const names[] = {u"INPUT",  u"OUTPUT", u"VERTEX", u"POSITION", u"NORMAL",
                                          u"TEXCOORD", u"JOINT", u"WEIGHT", u"INV_BIND_MATRIX"};
      // A semantic that isn't in the table stays SEM_NONE.
      semantic = SEM_NONE;
      for (Int i = 0; i < 9; i++)
        if (Equal(x.value.data, names[i])) semantic = SEM_INPUT + i;
    } else if (Is(x, u"source")) {
      ref = Ref(x.value);
    } else if (Is(x, u"offset")) {
      hasOffset = true;
      ownOffset = TextToInt(x.value.data);
    } else if (Is(x, u"set")) {
      hasSet = true;
      ownSet = TextToInt(x.value.data);
    }
  }
  if (ref.length) {
    // A VERTEX input names a vertices element instead of a source. The first input of that element
    // is copied over this one, semantic included, so a VERTEX input usually turns into a POSITION
    // input.
    if (semantic == SEM_VERTEX && mesh)
      for (Int i = mesh->vertices.count - 1; i >= 0; i--) {
        Vertices& v = mesh->vertices[i];
        if (v.inputs.count && Equal(v.id.data, ref.data)) {
          *this = v.inputs[0];
          break;
        }
      }
    // Reached with a source already set when the copy above brought one; otherwise the reference
    // is looked up among the sources directly.
    if (!source) source = FindById(sources, ref);
  }
  // Done after the copy, which would otherwise overwrite them. A VERTEX input with offset 2 keeps
  // 2, and without a set of its own it takes over the copied one.
  if (hasOffset) offset = ownOffset;
  if (hasSet) set = ownSet;
}

// Inputs are resolved as they are met, so sources have to come before vertices, and both before
// the triangles, polylist or polygons that use them.
void Mesh::read(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (x.kind != XML_ELEMENT) continue;
    if (Is(x, u"source")) {
      sources.addNew()->read(x);
    } else if (Is(x, u"vertices")) {
      Vertices& v = *vertices.addNew();
      x.enterElement();
      while (x.next()) {
        if (IsAttribute(x, u"id"))
          v.id = x.value;
        else if (IsElement(x, u"input"))
          v.inputs.addNew()->read(x, sources, this);
      }
    } else if (Is(x, u"triangles") || Is(x, u"polylist") || Is(x, u"polygons")) {
      // The three primitive kinds share one loop and differ in where their indices go: triangles
      // fill p, a polylist also fills vcount, and polygons fill a list of lists. Pointers left
      // null tell the loop which kind it has.
      Str* material;
      Memb<Input>* inputs;
      Memb<Int>* vc = nullptr;
      Memb<Int>* p = nullptr;
      List<List<Int, 16>, 256>* polys = nullptr;
      if (Is(x, u"triangles")) {
        Triangles& t = *triangles.addNew();
        material = &t.material, inputs = &t.inputs, p = &t.p;
      } else if (Is(x, u"polylist")) {
        Polylist& t = *polylists.addNew();
        material = &t.material, inputs = &t.inputs, p = &t.p, vc = &t.vcount;
      } else {
        Polygons& t = *polygons.addNew();
        material = &t.material, inputs = &t.inputs, polys = &t.polygons;
      }
      x.enterElement();
      while (x.next()) {
        if (IsAttribute(x, u"material")) {
          *material = x.value;
        } else if (x.kind != XML_ELEMENT) {
        } else if (Is(x, u"input")) {
          inputs->addNew()->read(x, sources, this);
        } else if (Is(x, u"p")) {
          // In polygons each p element is one polygon and gets its own list. In the other kinds
          // the indices of further p elements are appended to the same list.
          ReadInts(x, polys ? *polys->addNew() : *p);
        } else if (vc && Is(x, u"vcount")) {
          ReadInts(x, *vc);
        }
      }
    }
  }
}

void Geometry::read(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"id"))
      id = x.value;
    else if (IsAttribute(x, u"name"))
      name = x.value;
    else if (IsElement(x, u"mesh"))
      meshes.addNew()->read(x);
  }
}

// ---------------------------------------------------------------------------------------------
// Images, materials, effects

void Image::read(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"id")) {
      id = x.value;
    } else if (IsElement(x, u"init_from")) {
      // The path is a URL, in which spaces are written as %20; no other escape is converted here.
      Str t = Replace(ReadText(x), u"%20", u" ");
      const Char* rest = SkipStartPath(t.data, u"file:///");
      file = rest ? Str(rest) : Str();
    }
  }
}

// The effect is kept only by its id, because the effects may follow the materials in the file.
// Document::link looks it up later.
void Material::read(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"id")) {
      id = x.value;
    } else if (IsAttribute(x, u"name")) {
      name = x.value;
    } else if (IsElement(x, u"instance_effect")) {
      x.enterElement();
      while (x.next())
        if (IsAttribute(x, u"url")) effectId = Ref(x.value);
    }
  }
}

// A sampler2D names a surface parameter, and the surface names an image. The image is copied into
// the sampler, so a texture needs one lookup: surface "s" with image "img" and a sampler on "s"
// make the sampler's image "img" too.
void NewParam::read(XmlReader& x, Memb<NewParam>& params) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"sid")) {
      sid = x.value;
    } else if (IsElement(x, u"surface")) {
      EachChild(x, u"init_from", [&] { image = ReadText(x); });
    } else if (IsElement(x, u"sampler2D")) {
      EachChild(x, u"source", [&] {
        // Searches the parameters read so far, so the surface must be declared before its sampler.
        // If it isn't found, the image is cleared.
        NewParam* p = FindParam(params, ReadText(x));
        image = p ? p->image : Str();
      });
    }
  }
}

// Textures are looked up in params the moment they are met, so newparam elements have to precede
// the technique that uses them.
void Effect::read(XmlReader& x) {
  // Shared by blinn and phong, from which the same three children are taken.
  auto shading = [&] {
    x.enterElement();
    while (x.next()) {
      if (x.kind != XML_ELEMENT) continue;
      if (Is(x, u"diffuse")) {
        x.enterElement();
        while (x.next()) {
          if (IsElement(x, u"color"))
            diffuse = ReadVec(x);
          else if (IsElement(x, u"texture"))
            ReadTexture(x, params, diffuseMap);
        }
      } else if (Is(x, u"specular")) {
        EachChild(x, u"color", [&] { specular = ReadVec(x); });
      } else if (Is(x, u"transparent")) {
        // Only a texture is taken from transparent; a plain colour there changes nothing.
        EachChild(x, u"texture", [&] { ReadTexture(x, params, transparentMap); });
      }
    }
  };
  auto techniqueExtra = [&] {
    EachChild(x, u"technique", [&] {
      // Starts off for each technique and is switched by its profile. This works in one pass
      // because XML puts an element's attributes before its children.
      Bool on = false;
      x.enterElement();
      while (x.next()) {
        if (IsAttribute(x, u"profile")) {
          on = MaxProfile(x.value);
        } else if (!on || x.kind != XML_ELEMENT) {
        } else if (Is(x, u"spec_level") || Is(x, u"specularLevel")) {
          // The level may be given as a number, as a map or as both, and each goes to its own
          // field.
          x.enterElement();
          while (x.next()) {
            if (IsElement(x, u"float"))
              specularLevel = ReadFloat(x);
            else if (IsElement(x, u"texture"))
              ReadTexture(x, params, specularLevelMap);
          }
        } else if (Is(x, u"bump")) {
          EachChild(x, u"texture", [&] { ReadTexture(x, params, bumpMap); });
        }
      }
    });
  };
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"id")) {
      id = x.value;
    } else if (IsElement(x, u"profile_COMMON")) {
      x.enterElement();
      while (x.next()) {
        if (IsElement(x, u"newparam")) {
          params.addNew()->read(x, params);
        } else if (IsElement(x, u"technique")) {
          x.enterElement();
          while (x.next()) {
            if (IsElement(x, u"blinn") || IsElement(x, u"phong"))
              shading();
            else if (IsElement(x, u"extra"))
              techniqueExtra();
          }
        }
      }
    } else if (IsElement(x, u"extra")) {
      // This extra belongs to the effect itself, not to the technique inside profile_COMMON, and
      // only its MAX3D profile is read.
      EachChild(x, u"technique", [&] {
        Bool on = false;
        x.enterElement();
        while (x.next()) {
          if (IsAttribute(x, u"profile")) {
            on = Equal(x.value.data, u"MAX3D");
          } else if (on && IsElement(x, u"double_sided")) {
            x.enterElement();
            while (x.next())
              if (x.kind == XML_TEXT) doubleSided = TextToBool(x.file.text.data);
          }
        }
      });
    }
  }
}

// ---------------------------------------------------------------------------------------------
// Controllers

void Skin::read(XmlReader& x, Document& doc) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"source")) {
      // The geometry is looked up at once, so library_geometries has to come before
      // library_controllers. The link goes both ways, and when several skins name one geometry,
      // the last one read stays in geometry->skin.
      geometry = doc.findGeometry(Ref(x.value));
      if (geometry) geometry->skin = this;
    } else if (x.kind != XML_ELEMENT) {
    } else if (Is(x, u"bind_shape_matrix")) {
      bindShape = ReadMatrix(x);
    } else if (Is(x, u"source")) {
      sources.addNew()->read(x);
    } else if (Is(x, u"joints")) {
      Memb<Input>& list = *joints.addNew();
      EachChild(x, u"input", [&] { list.addNew()->read(x, sources, nullptr); });
    } else if (Is(x, u"vertex_weights")) {
      VertexWeights& w = *weights.addNew();
      x.enterElement();
      while (x.next()) {
        if (x.kind != XML_ELEMENT) continue;
        if (Is(x, u"input"))
          w.inputs.addNew()->read(x, sources, nullptr);
        else if (Is(x, u"vcount"))
          ReadInts(x, w.vcount);
        else if (Is(x, u"v"))
          ReadInts(x, w.v);
      }
      // Pointers into the inputs are taken once the list has stopped growing. Walking backwards
      // makes the first usable input of each semantic win, and as those without a source are
      // skipped, joint and weight always lead to a source once set.
      for (Int i = w.inputs.count - 1; i >= 0; i--) {
        Input& in = w.inputs[i];
        if (!in.source) continue;
        if (in.semantic == SEM_JOINT) w.joint = &in;
        if (in.semantic == SEM_WEIGHT) w.weight = &in;
      }
    }
  }
  // Runs after the whole skin is read. As above, going backwards lets the first joints input with
  // a source win.
  for (Int l = joints.count - 1; l >= 0; l--)
    for (Int i = joints[l].count - 1; i >= 0; i--) {
      Input& in = joints[l][i];
      if (!in.source) continue;
      if (in.semantic == SEM_JOINT) jointNames = in.source;
      if (in.semantic == SEM_INV_BIND_MATRIX) invBind = in.source;
    }
}

void Controller::read(XmlReader& x, Document& doc) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"id"))
      id = x.value;
    else if (IsElement(x, u"skin"))
      skins.addNew()->read(x, doc);
  }
}

// ---------------------------------------------------------------------------------------------
// Scenes

Matrix Transform::get(float angle) const {
  // The angle is a parameter rather than taken from value.w, so a caller can ask for the same axis
  // at another angle. It has no effect on the other kinds.
  Matrix m;
  switch (kind) {
    case TRANSLATE:
      m.setPos(Vec(value.x, value.y, value.z));
      break;
    case ROTATE:
      // The file gives degrees and setRotate takes radians: 90 becomes about 1.5708.
      m.setRotate(Vec(value.x, value.y, value.z), angle * DEG);
      break;
    case SCALE:
      m.setScale(Vec(value.x, value.y, value.z));
      break;
    default:
      m = matrix;
      break;
  }
  return m;
}

// Each binding pairs a symbol, as used by the primitives' material attribute, with the id of a
// material. Document::boundMaterialI puts the two together.
void Instance::read(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"url")) {
      url = Ref(x.value);
    } else if (IsElement(x, u"bind_material")) {
      EachChild(x, u"technique_common", [&] {
        EachChild(x, u"instance_material", [&] {
          InstanceMaterial& m = *materials.addNew();
          x.enterElement();
          while (x.next()) {
            if (IsAttribute(x, u"symbol"))
              m.symbol = x.value;
            else if (IsAttribute(x, u"target"))
              m.target = Ref(x.value);
          }
        });
      });
    }
  }
}

Bool Node::read(XmlReader& x, Node* parentNode, Int depth) {
  // Stops runaway nesting before it can exhaust the stack, and false travels up through every
  // caller to end the whole read. The later recursive walks over the nodes are bounded by the same
  // limit.
  if (depth > MAX_DEPTH) return false;
  parent = parentNode;
  x.enterElement();
  while (x.next()) {
    if (x.kind == XML_ATTRIBUTE) {
      if (Is(x, u"id"))
        id = x.value;
      else if (Is(x, u"name"))
        name = x.value;
      else if (Is(x, u"sid"))
        sid = x.value;
      else if (Is(x, u"type"))
        joint = Equal(x.value.data, u"JOINT");
      continue;
    }
    if (x.kind != XML_ELEMENT) continue;
    if (Is(x, u"node")) {
      if (!children.addNew()->read(x, this, depth + 1)) return false;
    } else if (Is(x, u"translate") || Is(x, u"rotate") || Is(x, u"scale") || Is(x, u"matrix")) {
      // Transforms stay in file order, which matters because they are combined below and matrix
      // products can't be swapped.
      Transform& t = *transforms.addNew();
      if (Is(x, u"matrix")) {
        // Reads the words directly instead of through ReadMatrix, which would pass over the sid
        // attribute.
        float v[12];
        Str sid;
        Int n = ReadWords(x, v, 12, &sid);
        t.kind = Transform::MATRIX;
        t.sid = sid;
        for (Int i = 0; i < n && i < 12; i++) SetMatrixValue(t.matrix, i, v[i]);
      } else {
        // The kind is settled first, since ReadWords moves the reader on and the element's name is
        // gone afterwards.
        t.kind = Is(x, u"translate") ? Transform::TRANSLATE
                 : Is(x, u"rotate")  ? Transform::ROTATE
                                     : Transform::SCALE;
        // A rotate has four words, the axis in x, y, z and the angle in w: "0 0 1 90" is 90
        // degrees about z.
        ReadWords(x, &t.value.x, t.kind == Transform::ROTATE ? 4 : 3, &t.sid);
      }
    } else if (Is(x, u"instance_geometry")) {
      geometries.addNew()->read(x);
    } else if (Is(x, u"instance_controller")) {
      controllers.addNew()->read(x);
    }
  }
  // COLLADA applies the last transform listed to a point first. Going backwards and multiplying
  // each earlier one on the right does that: translate followed by rotate gives the rotation times
  // the translation, so points turn before they move.
  local.identity();
  for (Int i = transforms.count - 1; i >= 0; i--) {
    const Transform& t = transforms[i];
    local.mul(t.get(t.value.w), local);
  }
  return true;
}

// Counts only rotate elements; a rotation contained in a matrix transform is not seen.
Bool Node::hasRotate() const {
  for (Int i = 0; i < transforms.count; i++)
    if (transforms[i].kind == Transform::ROTATE) return true;
  return false;
}

Bool VisualScene::read(XmlReader& x, Document& doc) {
  x.enterElement();
  while (x.next()) {
    if (IsElement(x, u"node")) {
      if (!nodes.addNew()->read(x, nullptr, 1)) return false;
    } else if (IsElement(x, u"extra")) {
      // The end time is the largest over all scenes and techniques read, so a shorter one can't
      // cut it.
      EachChild(x, u"technique", [&] {
        Bool on = false;
        x.enterElement();
        while (x.next()) {
          if (IsAttribute(x, u"profile"))
            on = Equal(x.value.data, u"FCOLLADA");
          else if (on && IsElement(x, u"end_time"))
            doc.endTime = Max(doc.endTime, ReadFloat(x));
        }
      });
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Animations

namespace {

// The channel target's attribute names and the field each sets.
struct TargetName {
  const Char* name;
  // A pointer to member, so that a table row can choose which of the channel's Source pointers is
  // set.
  Source* Channel::*field;
};

// Exporters spell the same component differently: "translation.X", "translate.X" and
// "transform(3)(0)" all lead to translationX. The whole text after the target's slash is compared,
// and a spelling not listed sets none of these fields.
const TargetName TargetNames[] = {
    {u"transform", &Channel::matrix},         {u"matrix", &Channel::matrix},
    {u"translation", &Channel::translation},  {u"translation.X", &Channel::translationX},
    {u"translate.X", &Channel::translationX}, {u"transform(3)(0)", &Channel::translationX},
    {u"translation.Y", &Channel::translationY}, {u"translate.Y", &Channel::translationY},
    {u"transform(3)(1)", &Channel::translationY}, {u"translation.Z", &Channel::translationZ},
    {u"translate.Z", &Channel::translationZ}, {u"transform(3)(2)", &Channel::translationZ},
    {u"RotZ.ANGLE", &Channel::rotationZ},     {u"RotateZ.ANGLE", &Channel::rotationZ},
    {u"rotationZ.ANGLE", &Channel::rotationZ}, {u"RotY.ANGLE", &Channel::rotationY},
    {u"RotateY.ANGLE", &Channel::rotationY},  {u"rotationY.ANGLE", &Channel::rotationY},
    {u"RotX.ANGLE", &Channel::rotationX},     {u"RotateX.ANGLE", &Channel::rotationX},
    {u"rotationX.ANGLE", &Channel::rotationX}, {u"scale", &Channel::scale},
    {u"transparency", &Channel::transparency},
};

}  // namespace

// The channel is resolved once all its attributes are read, whatever their order.
void Channel::read(XmlReader& x, Memb<Sampler>& samplers, Document& doc) {
  Str sourceId, target;
  Bool hasTarget = false;
  x.enterElement();
  while (x.next()) {
    if (IsAttribute(x, u"source")) {
      sourceId = Ref(x.value);
    } else if (IsAttribute(x, u"target")) {
      target = x.value;
      hasTarget = true;
    }
  }
  Source* values = nullptr;
  // Looks only at samplers of the same animation read so far. Without a match values stays null.
  if (Sampler* s = FindById(samplers, sourceId)) {
    times = s->input;
    values = s->output;
  }
  if (hasTarget) {
    // "Bone01/RotZ.ANGLE" splits into the node id "Bone01" and the attribute "RotZ.ANGLE", which
    // selects rotationZ.
    Str attr = FileNamePart(target);
    targetId = FolderPart(target);
    for (const TargetName& n : TargetNames)
      if (Equal(attr.data, n.name)) {
        this->*n.field = values;
        break;
      }
    // element keeps the name without its component, "RotZ" in the example above. A text without a
    // dot, such as "transform(3)(0)", stays whole.
    Int dot = TextPos(attr.data, u'.');
    element = attr;
    if (dot >= 0) element.clip(dot);
  }
  // The last key is taken as the latest, which holds when times ascend. The count is checked first
  // because an empty list has no last key.
  if (times && times->floats.count)
    doc.maxTime = Max(doc.maxTime, times->floats[times->floats.count - 1]);
}

// Sources must precede the samplers, and samplers the channels, as each is resolved on reading.
// Nested animations have lists of their own and can't see those of the parent. The depth limit
// works as in Node::read.
Bool Animation::read(XmlReader& x, Document& doc, Int depth) {
  if (depth > MAX_DEPTH) return false;
  x.enterElement();
  while (x.next()) {
    if (x.kind != XML_ELEMENT) continue;
    if (Is(x, u"source")) {
      sources.addNew()->read(x);
    } else if (Is(x, u"sampler")) {
      Sampler& s = *samplers.addNew();
      x.enterElement();
      while (x.next()) {
        if (IsAttribute(x, u"id")) {
          s.id = x.value;
        } else if (IsElement(x, u"input")) {
          // A temporary that serves only to resolve the reference; just the pointer to the source
          // is kept in the sampler.
          Input in;
          in.read(x, sources, nullptr);
          if (in.source && in.semantic == SEM_INPUT) s.input = in.source;
          if (in.source && in.semantic == SEM_OUTPUT) s.output = in.source;
        }
      }
    } else if (Is(x, u"channel")) {
      channels.addNew()->read(x, samplers, doc);
    } else if (Is(x, u"animation")) {
      if (!children.addNew()->read(x, doc, depth + 1)) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// The document

Image* Document::findImage(const Str& id) const { return FindById(images, id); }
Geometry* Document::findGeometry(const Str& id) const { return FindById(geometries, id); }
Controller* Document::findController(const Str& id) const { return FindById(controllers, id); }

// Returns a position in materials, or -1 if there is none. For a repeated id the last material
// wins.
Int Document::findMaterialI(const Str& id) const {
  for (Int i = materials.count - 1; i >= 0; i--)
    if (Equal(materials[i].id.data, id.data)) return i;
  return -1;
}

// Goes from symbol to target id to material index. A binding whose target is unknown doesn't end
// the search, so an earlier binding of the same symbol can still answer.
Int Document::boundMaterialI(const Str& symbol, const Memb<InstanceMaterial>& bindings) const {
  for (Int i = bindings.count - 1; i >= 0; i--)
    if (Equal(bindings[i].symbol.data, symbol.data)) {
      Int m = findMaterialI(bindings[i].target);
      if (m >= 0) return m;
    }
  return -1;
}

// Values that the asset element doesn't give are left as they were. A meter of 0.01 means the file
// counts in centimetres.
void Document::readAsset(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (IsElement(x, u"unit")) {
      x.enterElement();
      while (x.next())
        if (IsAttribute(x, u"meter")) unit = TextToReal(x.value.data);
    } else if (IsElement(x, u"up_axis")) {
      x.enterElement();
      while (x.next()) {
        // The axis becomes 0, 1 or 2 for x, y or z, and any other word changes nothing.
        if (x.kind != XML_TEXT) continue;
        if (Is(x, u"X_UP"))
          upAxis = 0;
        else if (Is(x, u"Y_UP"))
          upAxis = 1;
        else if (Is(x, u"Z_UP"))
          upAxis = 2;
      }
    }
  }
}

// The library readers append, so a library split over several elements ends up in one list.
void Document::readImages(XmlReader& x) { EachChild(x, u"image", [&] { images.addNew()->read(x); }); }
void Document::readMaterials(XmlReader& x) {
  EachChild(x, u"material", [&] { materials.addNew()->read(x); });
}
void Document::readEffects(XmlReader& x) { EachChild(x, u"effect", [&] { effects.addNew()->read(x); }); }
void Document::readGeometries(XmlReader& x) {
  EachChild(x, u"geometry", [&] { geometries.addNew()->read(x); });
}
// The document is passed along because a skin looks up its geometry in it.
void Document::readControllers(XmlReader& x) {
  EachChild(x, u"controller", [&] { controllers.addNew()->read(x, *this); });
}

Bool Document::readVisualScenes(XmlReader& x) {
  // After a failure no further scene is read; the loop only runs out, and the false result makes
  // Document::read stop.
  Bool ok = true;
  x.enterElement();
  while (x.next())
    if (ok && IsElement(x, u"visual_scene")) ok = scenes.addNew()->read(x, *this);
  return ok;
}

// Handles a failure as readVisualScenes does. Top-level animations start at depth 1.
Bool Document::readAnimations(XmlReader& x) {
  Bool ok = true;
  x.enterElement();
  while (x.next())
    if (ok && IsElement(x, u"animation")) ok = animations.addNew()->read(x, *this, 1);
  return ok;
}

// The reader must stand on the element that holds the libraries. Failure comes only from nesting
// beyond MAX_DEPTH and leaves the document partly filled, so it shouldn't be linked then.
Bool Document::read(XmlReader& x) {
  x.enterElement();
  while (x.next()) {
    if (x.kind != XML_ELEMENT) continue;
    if (Is(x, u"asset")) {
      readAsset(x);
    } else if (Is(x, u"library_animations")) {
      if (!readAnimations(x)) return false;
    } else if (Is(x, u"library_images")) {
      readImages(x);
    } else if (Is(x, u"library_materials")) {
      readMaterials(x);
    } else if (Is(x, u"library_effects")) {
      readEffects(x);
    } else if (Is(x, u"library_geometries")) {
      readGeometries(x);
    } else if (Is(x, u"library_controllers")) {
      readControllers(x);
    } else if (Is(x, u"library_visual_scenes")) {
      if (!readVisualScenes(x)) return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Linking

namespace {

// Depth first from the last child: the first node with the channel's target id.
Bool LinkChannel(Node& n, Channel& c) {
  if (Equal(n.id.data, c.targetId.data)) {
    // An animated node counts as a joint even if the file doesn't say so. NumberBones depends on
    // this flag, so channels are linked before bones are numbered.
    n.joint = true;
    c.node = &n;
    Bool has = false;
    // Keeps a channel from being listed twice on the same node if linking is repeated.
    for (Int i = 0; i < n.channels.count && !has; i++) has = n.channels[i] == &c;
    if (!has) *n.channels.addNew() = &c;
    return true;
  }
  for (Int i = n.children.count - 1; i >= 0; i--)
    if (LinkChannel(n.children[i], c)) return true;
  return false;
}

void LinkAnimation(Document& doc, Animation& a) {
  for (Int i = 0; i < a.channels.count; i++) {
    Channel& c = a.channels[i];
    // An empty target would compare equal to the first node that has no id.
    if (!c.targetId.length) continue;
    Bool found = false;
    // Stops at the first match, so a channel drives a single node even if its id occurs in several
    // scenes.
    for (Int s = doc.scenes.count - 1; s >= 0 && !found; s--)
      for (Int n = doc.scenes[s].nodes.count - 1; n >= 0 && !found; n--)
        found = LinkChannel(doc.scenes[s].nodes[n], c);
  }
  for (Int i = 0; i < a.children.count; i++) LinkAnimation(doc, a.children[i]);
}

// Bone numbers in file order; nodes past the last number a byte holds get none.
void NumberBones(Document& doc, Node& n) {
  // The number is the position in doc.bones. A parent is numbered before its children, so a parent
  // bone has the lower number. Children are visited even when the node itself is no joint.
  if (n.joint && doc.bones.count < MAX_BONES) {
    n.bone = doc.bones.count;
    *doc.bones.addNew() = &n;
  }
  for (Int i = 0; i < n.children.count; i++) NumberBones(doc, n.children[i]);
}

// A skin's joint names are compared with the sid of a node, not its id. All skins are searched,
// since several may share the same bones.
void BindJoints(Document& doc, Node& n) {
  if (n.bone >= 0 && n.sid.length)
    for (Int c = 0; c < doc.controllers.count; c++)
      for (Int s = 0; s < doc.controllers[c].skins.count; s++) {
        Skin& skin = doc.controllers[c].skins[s];
        if (!skin.jointNames) continue;
        // Every entry with this name gets the bone. A node visited later overwrites an earlier one
        // with the same sid; because children are visited from the last, the first of two such
        // siblings in the file prevails.
        for (Int j = skin.jointNames->names.count - 1; j >= 0; j--)
          if (Equal(n.sid.data, skin.jointNames->name(j))) skin.jointBone(j) = Byte(n.bone);
      }
  for (Int i = n.children.count - 1; i >= 0; i--) BindJoints(doc, n.children[i]);
}

// Computes the parent's world matrix before descending, as the children multiply their local
// matrix by it.
void SetWorld(Node& n) {
  if (n.parent)
    n.local.mul(n.parent->world, n.world);
  else
    n.world = n.local;
  // The animated matrix starts out as the unanimated one.
  n.animLocal = n.local;
  for (Int i = 0; i < n.children.count; i++) SetWorld(n.children[i]);
}

}  // namespace

// The order counts: linking channels marks further nodes as joints, numbering gives the joints
// their bones, and binding writes those numbers into the skins. World matrices depend only on the
// local ones.
void Document::link() {
  for (Int i = 0; i < materials.count; i++)
    if (materials[i].effectId.length) materials[i].effect = FindById(effects, materials[i].effectId);
  for (Int i = 0; i < animations.count; i++) LinkAnimation(*this, animations[i]);
  for (Int s = 0; s < scenes.count; s++)
    for (Int n = 0; n < scenes[s].nodes.count; n++) NumberBones(*this, scenes[s].nodes[n]);
  for (Int s = 0; s < scenes.count; s++)
    for (Int n = 0; n < scenes[s].nodes.count; n++) BindJoints(*this, scenes[s].nodes[n]);
  for (Int s = 0; s < scenes.count; s++)
    for (Int n = 0; n < scenes[s].nodes.count; n++) SetWorld(scenes[s].nodes[n]);
}

}  // namespace DAE
}  // namespace OE
