// The OBJ writers: `objout` writes the smooth tubes as a Wavefront OBJ mesh with shared
// vertices (a file per component for a link), `lobjout` the bead polygon as OBJ lines. The
// mesh is made in two frames through the file sinks: a vertex pass ("wavefront-1") that
// writes one ring point per quad, and a face pass ("wavefront-2") that writes one face per
// quad referring to those points. The JVX writer reuses both passes with XML tags.
#pragma once
#include <string>

struct ObjLineFormat {
  std::string vertex_prefix = "v ";
  std::string vertex_suffix;
  std::string face_prefix = "f ";
  std::string face_suffix;
};
extern ObjLineFormat obj_line_format;
extern int obj_normals;
extern int obj_object_counter;
extern int obj_max_components;
extern int lobj_name_counter;
// The web address in the comment line of `lobjout`, a setting: `lobjout -address ADDRESS`
// sets it (the preferences script may), `lobjout -address` shows it.
extern std::string lobj_address;

// One tube surface as OBJ text: the vertex lines, the face lines and their counts.
struct ObjSurface {
  std::string vertices;
  std::string faces;
  long vertex_count = 0;
  long face_count = 0;
};

// Runs the vertex pass and the face pass over the smooth tubes of components first .. last
// (nothing else of the scene is drawn), with the current line format. The vertex pass of an
// open tube also writes its last ring, which no quad starts from. False, after a complaint,
// when the face pass does not match the vertices (a face index outside them, or another
// number of quads): the caller then writes nothing. between_passes runs after the vertex
// pass (the OBJ writer prints there). broken uses the sinks of broken surfaces: four
// vertices of their own per quad.
bool make_obj_surface(int first, int last, bool broken, ObjSurface& out, void (*between_passes)() = nullptr);

// The tube mesh of the whole link as text: the vertex count, the vertex lines "x y z" and the
// quads as "f a b c d", with zero-based indices when asked (the form the EOBJ reader takes)
// or OBJ's one-based ones. False after a complaint when no mesh could be made.
bool write_obj_mesh(std::string& out, bool zero_based);

// objout's body: word 1, word 2 and the argument count.
void export_obj_components(const std::string& word1, const std::string& word2, int word2_int, int n);
// One file of the current knot's tubes (components first .. last); 1 written, 0 not.
int write_obj_file(const std::string& word1, const std::string& word2, int n, int first, int last,
                   std::string* written_name = nullptr);
void write_line_obj_file(const std::string& name, int n);

void register_obj_commands();
