// Entity objects: small polygon meshes (a shared vertex array and a list of entities, each a
// polygon, line loop, line strip, point set or textured polygon with its own colour and
// widths). They are read from EOBJ text, built from the current link, written back as EOBJ
// text, drawn with immediate-mode GL and rasterised into the cubic lattice.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "core/vectors.h"

// eOBJ flags.
constexpr unsigned kEobjWireframe = 1, kEobjTranslucent = 2, kEobjCull = 4, kEobjActive = 8;
// Entity flags.
constexpr unsigned kEntityFace = 1, kEntityFancy = 2, kEntityCull = 4, kEntityOwnAlpha = 8, kEntitySharedTexture = 64;
// GL primitives the entities use (the GL enum values).
constexpr int kPrimPoints = 0, kPrimLineLoop = 2, kPrimLineStrip = 3, kPrimPolygon = 9;
// The largest vertex count a mesh read from text may give.
constexpr int kMaxEobjVertices = 10000000;
// The largest EOBJ file read (ten million vertex lines fit well inside).
constexpr std::uintmax_t kMaxEobjFileBytes = 1024u * 1024u * 1024u;

struct eOBJEntity {
  int primitive = kPrimPolygon;
  double red = 1, green = 1, blue = 1, alpha = 1;
  unsigned flags = 0;
  double point_size = 1, line_width = 1;
  std::vector<std::int32_t> indices;
  Vec3 normal;
  Vec4 plane;
  std::vector<std::int32_t> normal_indices;  // fancy entities only
  unsigned texture = 0;
};

struct eOBJ {
  std::vector<eOBJEntity> entities;  // in file order
  std::vector<Vec3> vertices;
  unsigned flags = 0;
  int use_count = 0;
  Vec3 box_min, box_max;
  std::string name;
  ~eOBJ();
};

// Settings of the reader that belong to the scenery command: the vertex scale and the pair
// order of fancy faces.
extern double eobj_vertex_scale;
extern bool eobj_old_fancy_normals;

// How textures are made and deleted; the defaults use GL when graphics are on (and make none
// without). Tests install counting stand-ins.
struct EobjTextureHooks {
  unsigned (*create)(const std::vector<std::uint8_t>& rgba, int width, int height) = nullptr;
  void (*remove)(unsigned texture) = nullptr;
};
extern EobjTextureHooks eobj_texture_hooks;

// Reads one object from EOBJ text; none (after a complaint) when the text does not read.
std::unique_ptr<eOBJ> read_eobj(const std::string& text, unsigned eobj_flags, double alpha);
// The whole text of the file at path; false after "!couldn't load `NAME'" or a refusal of a
// file larger than kMaxEobjFileBytes.
bool read_eobj_text(const std::string& path, const std::string& name, std::string& text);
// Reads the file at path as EOBJ text; "!couldn't load `NAME'" when it cannot be opened.
std::unique_ptr<eOBJ> read_eobj_file(const std::string& path, const std::string& name, unsigned eobj_flags,
                                     double alpha);
// Parses the indices of one entity line (text: after the letter and the character behind it)
// and appends the entity; false after a complaint.
bool parse_entity_line(eOBJ& object, char letter, const std::string& text, bool own_alpha, int cull, double red,
                       double green, double blue, double alpha, double point_size, double line_width);
// Faces 0: the vertex lines; 1: "b", colours and the polygon faces with indices + offset.
void write_eobj_part(std::FILE* out, const eOBJ& object, int faces, int offset);
// Mode 1 a face per component, 2 bands between component pairs, 4 filaments.
std::unique_ptr<eOBJ> eobj_from_current_link(int mode, unsigned eobj_flags);
void set_eobj_alpha(eOBJ* object, double alpha);
void set_eobj_colour(eOBJ* object, const double colour[3], int low, int high);
bool eobj_box_contains(const eOBJ& object, const Vec3& point);
void compute_face_planes(eOBJ& object);
void compute_eobj_box(eOBJ& object);
// Drops one use; the last use frees the object. Returns true when it was freed.
bool release_eobj(eOBJ* object);
void free_entities(eOBJ& object);
// Forgets the texture that the next textured face of the same name would reuse.
void forget_eobj_texture_cache();

// Writes value into every lattice site inside the object (the intersection of the half-spaces
// below its face planes); grid holds n*n*n bytes, site (x,y,z) at (z*n + y)*n + x. False after
// "!bounding box of object doesn't lie within lattice".
bool rasterise_eobj(const eOBJ& object, int value, std::uint8_t* grid, int n, const IVec3& origin);

// Drawing (graphics only): the object in the current matrix, and the lit box blocks use.
void draw_eobj(const eOBJ& object);
void draw_box(const Vec3& centre, const Vec3& size, const double colour[3]);
