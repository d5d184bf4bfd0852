// The output-function table: every surface the renderer produces (tubes, cylinders, arrows,
// glyphs) is emitted through surface_primitives, so one pass of the scene can go to the
// screen, nowhere, or into a file writer. A draw method is a named filling of the table.
#pragma once
#include <cstddef>
#include <cstdio>
#include <string>

#include "core/vectors.h"

struct PrimitiveTable {
  void (*normal)(const double* n) = nullptr;
  void (*vertex)(const double* v) = nullptr;
  void (*begin_polygon)() = nullptr;
  void (*end_polygon)() = nullptr;
  void (*begin_quads)() = nullptr;
  void (*end_quads)() = nullptr;
  void (*begin_line_strip)() = nullptr;
  void (*end_line_strip)() = nullptr;
  void (*begin_line_loop)() = nullptr;
  void (*end_line_loop)() = nullptr;
};

// The quad being emitted. Emitters hand the table pointers into this record, so a
// begin_quads hook may change it in place and an end_quads sink may read it whole.
struct SurfaceQuad {
  Vec3 corners[4];
  Vec3 normals[4];
};

// The plain GL table, filled once at start-up; never changed afterwards.
extern PrimitiveTable gl_primitives;
// The table every emitter calls; filled by set_draw_method.
extern PrimitiveTable surface_primitives;
extern SurfaceQuad surface_quad;

// Number of the quad within the current component's tube (ring = quad_index / nsegments).
extern int quad_index;
extern int broken_surface;
extern std::string draw_method_name;
extern std::string saved_draw_method_name;
extern int file_sinks_allowed;
extern void (*quad_transform)();
extern FILE* geometry_output_file;
extern int expected_quad_count;

// The drawing context the scene sets for the emitters, draw methods and the radius program.
extern int current_component;
extern int current_bead;
extern double scene_time;
extern double spectrum_range;
extern double texture_step[2];

// The end_quads hooks of the file sinks (the broken DXF sinks transform the quad and then
// write it with the plain DXF sink); a writer installs its
// sink here before it runs a frame. An empty hook receives the quads and writes nothing.
enum class FileSink {
  Postscript, BrokenPostscript, Companion, Nurbs, Wavefront1, BrokenWavefront1, Alias, Wavefront2, StL,
  BrokenWavefront2, Path, RawPath, Vertex, PolygonDxf, Face3dDxf, Count
};
void install_file_sink(FileSink sink, void (*end_quads)());
// The colouring and geometric hooks of the on-screen methods other than "normal", "nothing"
// and "anormal"; until their feature fills one the quad is drawn plainly.
struct DrawMethodHooks {
  void (*spectrum)() = nullptr;
  void (*forces)() = nullptr;
  void (*broken)() = nullptr;
  void (*sbroken)() = nullptr;
  void (*newbroken)() = nullptr;
  void (*tbroken)() = nullptr;
  void (*texture)() = nullptr;
  void (*rnormal)() = nullptr;
  void (*snormal)() = nullptr;
  void (*cnormal)() = nullptr;
  void (*dnormal)() = nullptr;
  void (*circ)() = nullptr;
  void (*flat)() = nullptr;
  void (*self_emission)() = nullptr;
  void (*half_flat)() = nullptr;
  void (*enormal)() = nullptr;
  void (*skipping)() = nullptr;
};
extern DrawMethodHooks draw_method_hooks;

void fill_gl_primitives();
// Installs a method by name (prefix, first match in the fixed order); "!Unknown drawing
// function." for no match or for a sink name while file_sinks_allowed is 0.
void set_draw_method(const std::string& name);
// The table silent and no method named or saved, as at start-up (nothing gathered is drawn).
void reset_draw_method();
// op 0 saves draw_method_name, op 1 reinstalls the saved name.
void save_restore_draw_method(int op);
// Steps 2 to 5 of the quad protocol for the filled surface_quad.
void emit_surface_quad();
// The screen method gathers quads into vertex arrays; anything that draws with GL directly
// (or changes GL state) between quads flushes them first.
void flush_quad_batch();
// The screen method ("normal") is the one installed.
bool screen_method_installed();
// While set, the screen method hands each gathered batch (x y z and normal per vertex, four
// indices per quad) to this function, which must draw it, instead of drawing it from memory.
extern void (*quad_batch_sink)(const float* vertices, const float* normals, std::size_t vertex_count,
                               const unsigned int* indices, std::size_t index_count);
// While set (by the tube cache, with a sink), a batch is not cut at the batch size: the sink
// receives every quad between two other drawings at once, a whole tube as a rule.
extern bool quad_batch_whole;
// 1 draws the screen's frames the former way, for benchmarks that compare the two: every
// gathered quad goes to GL as a GL quad, and the tube cache records its batches as triangles
// in buffer objects and replays all of them. 0 (the default) leaves out of each draw the
// triangles that cannot colour a pixel (render/screen_culling.h) and records whole tubes.
extern int former_frame_path;
// Quads gathered by the screen method since start-up (a counter for tests and benchmarks).
extern long long batched_quad_total;

void register_draw_method_commands();
