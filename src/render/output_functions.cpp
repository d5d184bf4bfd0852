#include "render/output_functions.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/relaxation_utilities.h"
#include "render/arrow_glyph.h"
#include "render/draw_method_hooks.h"
#include "render/screen_culling.h"
#include "render/view_display.h"
#include "render/window_table.h"

namespace {
void empty_point(const double*) {}
void do_nothing() {}
}  // namespace

PrimitiveTable gl_primitives;
// Silent until a method is chosen, so that no emitter ever finds an empty slot, even in a
// process that draws before any method was set.
constexpr PrimitiveTable kSilentPrimitives{empty_point, empty_point, do_nothing, do_nothing, do_nothing,
                                           do_nothing,  do_nothing,  do_nothing, do_nothing, do_nothing};
PrimitiveTable surface_primitives = kSilentPrimitives;
SurfaceQuad surface_quad;
int quad_index = 0;
int broken_surface = 0;
std::string draw_method_name;
std::string saved_draw_method_name;
int file_sinks_allowed = 1;
FILE* geometry_output_file = nullptr;
int expected_quad_count = 0;
int current_component = 0;
int current_bead = 0;
double scene_time = 0.0;
double spectrum_range = 360.0;
double texture_step[2] = {0.0, 0.0};
long long batched_quad_total = 0;
bool quad_batch_whole = false;
int former_frame_path = 0;
void (*quad_batch_sink)(const float*, const float*, std::size_t, const unsigned int*, std::size_t) = nullptr;
DrawMethodHooks draw_method_hooks;

namespace {
void no_quad_transform() {}
}  // namespace
void (*quad_transform)() = no_quad_transform;

namespace {

// ---- GL in immediate mode (the plain table). Every slot checks graphics_on so that a GL
// method installed without a display never reaches the library.
void gl_normal(const double* n) {
  if (graphics_on) glNormal3dv(n);
}
void gl_vertex(const double* v) {
  if (graphics_on) glVertex3dv(v);
}
void gl_begin_polygon() {
  if (graphics_on) glBegin(GL_POLYGON);
}
void gl_begin_quads() {
  if (graphics_on) glBegin(GL_QUADS);
}
void gl_begin_line_strip() {
  if (graphics_on) glBegin(GL_LINE_STRIP);
}
void gl_begin_line_loop() {
  if (graphics_on) glBegin(GL_LINE_LOOP);
}
void gl_end() {
  if (graphics_on) glEnd();
}

// ---- The screen method: quads are gathered into indexed vertex arrays and drawn in batches;
// everything else is drawn at once, after the batch so far. Neighbouring quads of a tube or a
// cylinder share their corners exactly (the same ring points), so a corner equal in position
// and normal to the matching corner of the quad before, or of the quad one ring back, is
// stored once: the renderer then lights each ring point once instead of four times.
constexpr std::size_t kBatchQuads = 8192;
std::vector<float> batch_vertices;  // x y z per stored vertex
std::vector<float> batch_normals;
std::vector<unsigned int> batch_indices;  // four per quad
bool batch_in_quad = false;
int batch_corner = 0;
float batch_normal[3] = {0.0f, 0.0f, 1.0f};
float quad_points[4][3], quad_normals[4][3];

// Equal bit for bit (a -0 against a 0 merely stores the corner twice).
bool same_vertex(unsigned int index, const float* p, const float* n) {
  const float* q = &batch_vertices[3 * static_cast<std::size_t>(index)];
  const float* m = &batch_normals[3 * static_cast<std::size_t>(index)];
  return std::memcmp(q, p, 3 * sizeof(float)) == 0 && std::memcmp(m, n, 3 * sizeof(float)) == 0;
}

// The index of corner c of the quad being ended: an earlier corner when one matches.
unsigned int corner_index(int c, std::size_t quads, std::size_t ring) {
  // (quads back, corner there) where the same ring point stands in a tube's bands.
  static constexpr int kCandidates[4][2][2] = {{{1, 1}, {0, 3}}, {{0, 2}, {-1, 0}}, {{-1, 3}, {-1, 3}}, {{1, 2}, {1, 2}}};
  for (const auto& cand : kCandidates[c]) {
    std::size_t back = cand[0] == 1 ? 1 : (cand[0] == 0 ? ring : ring - 1);
    if (back == 0 || back > quads) continue;
    unsigned int index = batch_indices[4 * (quads - back) + static_cast<std::size_t>(cand[1])];
    if (same_vertex(index, quad_points[c], quad_normals[c])) return index;
  }
  for (int k = 0; k < 3; ++k) batch_vertices.push_back(quad_points[c][k]);
  for (int k = 0; k < 3; ++k) batch_normals.push_back(quad_normals[c][k]);
  return static_cast<unsigned int>(batch_vertices.size() / 3 - 1);
}

void batched_normal(const double* n) {
  batch_normal[0] = static_cast<float>(n[0]);
  batch_normal[1] = static_cast<float>(n[1]);
  batch_normal[2] = static_cast<float>(n[2]);
  if (!batch_in_quad && graphics_on) glNormal3dv(n);
}
void batched_vertex(const double* v) {
  if (!batch_in_quad || batch_corner > 3) {
    if (!batch_in_quad && graphics_on) glVertex3dv(v);
    return;
  }
  float* p = quad_points[batch_corner];
  float* n = quad_normals[batch_corner];
  p[0] = static_cast<float>(v[0]), p[1] = static_cast<float>(v[1]), p[2] = static_cast<float>(v[2]);
  n[0] = batch_normal[0], n[1] = batch_normal[1], n[2] = batch_normal[2];
  ++batch_corner;
}
void batched_begin_quads() {
  batch_in_quad = true;
  batch_corner = 0;
}
void batched_end_quads() {
  batch_in_quad = false;
  if (batch_corner != 4) return;  // not a whole quad: nothing to draw
  ++batched_quad_total;
  const std::size_t quads = batch_indices.size() / 4;
  const std::size_t ring = par::nsegments > 1 ? static_cast<std::size_t>(par::nsegments) : 1;
  for (int c = 0; c < 4; ++c) batch_indices.push_back(corner_index(c, quads, ring));
  if (quads + 1 >= kBatchQuads && !quad_batch_whole) flush_quad_batch();
}
// The quad of surface_quad gathered at once: what begin_quads, four normals and vertices and
// end_quads of the screen method do one call at a time.
void gather_surface_quad() {
  for (int c = 0; c < 4; ++c)
    for (int k = 0; k < 3; ++k) {
      quad_points[c][k] = static_cast<float>(surface_quad.corners[c][k]);
      quad_normals[c][k] = static_cast<float>(surface_quad.normals[c][k]);
    }
  std::copy(quad_normals[3], quad_normals[3] + 3, batch_normal);
  batch_in_quad = true;
  batch_corner = 4;
  batched_end_quads();
}
void batched_begin_polygon() {
  flush_quad_batch();
  gl_begin_polygon();
}
void batched_begin_line_strip() {
  flush_quad_batch();
  gl_begin_line_strip();
}
void batched_begin_line_loop() {
  flush_quad_batch();
  gl_begin_line_loop();
}

// ---- The arrow hook of "anormal": the quad as GL, then at a ring start the surface normal.
void arrow_end_quads() {
  gl_end();
  if (par::nsegments > 0 && quad_index % par::nsegments == 0)
    draw_arrow(surface_quad.corners[0], surface_quad.normals[0], par::nsegments, par::nscale, 7, 22, 42, 12);
}

// A colouring or geometric hook followed by the GL polygon that carries the quad; a hook not
// built yet leaves only the polygon.
template <void (*DrawMethodHooks::*Slot)()>
void hooked_begin_polygon() {
  if (auto hook = draw_method_hooks.*Slot) hook();
  gl_begin_polygon();
}
template <void (*DrawMethodHooks::*Slot)()>
void hooked_end() {
  if (auto hook = draw_method_hooks.*Slot) hook();
}

std::array<void (*)(), static_cast<std::size_t>(FileSink::Count)> file_sink_hooks{};
template <FileSink S>
void sink_end_quads() {
  if (auto hook = file_sink_hooks[static_cast<std::size_t>(S)]) hook();
}
template <FileSink S>
void transformed_sink_end_quads() {
  quad_transform();
  sink_end_quads<S>();
}

void set_colour_material(bool on) {
  if (!graphics_on) return;
  if (on)
    glEnable(GL_COLOR_MATERIAL);
  else
    glDisable(GL_COLOR_MATERIAL);
}

// The slots every method assigns: normal and vertex, and the two quad slots.
void assign(void (*normal)(const double*), void (*vertex)(const double*), void (*begin_quads)(),
            void (*end_quads)()) {
  surface_primitives.normal = normal;
  surface_primitives.vertex = vertex;
  surface_primitives.begin_quads = begin_quads;
  surface_primitives.end_quads = end_quads;
}
void assign_polygons(void (*begin)(), void (*end)()) {
  surface_primitives.begin_polygon = begin;
  surface_primitives.end_polygon = end;
}
void assign_sink(void (*end_quads)()) { assign(empty_point, empty_point, do_nothing, end_quads); }

// The method names in the order of matching; the sinks are those from "postscript" to
// "broken-3dface-dxf".
constexpr const char* kMethodNames[] = {
    "normal", "nothing", "anormal", "bnormal", "spectrum", "forces", "broken", "sbroken", "newbroken", "tbroken",
    "t2broken", "texture", "rnormal", "snormal", "cnormal", "dnormal", "circ", "flat", "SE", "shadow", "wshadow",
    "hflat", "enormal", "postscript", "broken-postscript", "companion", "NURBS", "wavefront-1", "bwavefront-1",
    "alias", "wavefront-2", "StL", "bwavefront-2", "path", "rawpath", "vertex", "polygon-dxf",
    "broken-polygon-dxf", "3dface-dxf", "broken-3dface-dxf", "skipping"};
constexpr int kFirstSink = 23, kLastSink = 39;

// Installs the method of the given position in kMethodNames; false for "shadow" and
// "wshadow", which only run their script.
bool install_method(int m) {
  const PrimitiveTable& gl = gl_primitives;
  switch (m) {
    case 0:  // normal
      assign(batched_normal, batched_vertex, batched_begin_quads, batched_end_quads);
      assign_polygons(batched_begin_polygon, gl.end_polygon);
      surface_primitives.begin_line_strip = batched_begin_line_strip;
      surface_primitives.end_line_strip = gl.end_line_strip;
      surface_primitives.begin_line_loop = batched_begin_line_loop;
      surface_primitives.end_line_loop = gl.end_line_loop;
      set_colour_material(false);
      break;
    case 1:  // nothing
      surface_primitives = kSilentPrimitives;
      break;
    case 2:  // anormal
      assign(gl.normal, gl.vertex, gl.begin_quads, arrow_end_quads);
      assign_polygons(gl.begin_polygon, gl.end_polygon);
      break;
    case 3:
    case 4:  // bnormal, spectrum
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::spectrum>, gl.end_quads);
      set_colour_material(true);
      break;
    case 5:  // forces: the colours are scaled by the largest force
      if (par::fmax == 0.0) report_max_force("set");
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::forces>, gl.end_quads);
      break;
    case 6:  // broken: polygons are transformed too
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::broken>, gl.end_quads);
      assign_polygons(hooked_begin_polygon<&DrawMethodHooks::broken>, gl.end_polygon);
      broken_surface = 1;
      break;
    case 7:  // sbroken
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::sbroken>, gl.end_quads);
      assign_polygons(gl.begin_polygon, gl.end_polygon);
      broken_surface = 1;
      set_colour_material(true);
      break;
    case 8:  // newbroken
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::newbroken>, gl.end_quads);
      assign_polygons(gl.begin_polygon, gl.end_polygon);
      broken_surface = 1;
      break;
    case 9:
    case 10:  // tbroken, t2broken
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::tbroken>, gl.end_quads);
      assign_polygons(gl.begin_polygon, gl.end_polygon);
      broken_surface = 1;
      break;
    case 11:  // texture
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::texture>, gl.end_quads);
      break;
    case 12:
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::rnormal>, gl.end_quads);
      set_colour_material(true);
      break;
    case 13:
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::snormal>, gl.end_quads);
      set_colour_material(true);
      break;
    case 14:
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::cnormal>, gl.end_quads);
      break;
    case 15:  // dnormal: the outline of each quad
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::dnormal>, gl.end_quads);
      break;
    case 16:
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::circ>, gl.end_quads);
      break;
    case 17:
      assign(empty_point, empty_point, do_nothing, hooked_end<&DrawMethodHooks::flat>);
      break;
    case 18:  // SE: self-emission draws on black
      par::background = 0;
      set_clear_colour_packed(0);
      assign(empty_point, empty_point, do_nothing, hooked_end<&DrawMethodHooks::self_emission>);
      break;
    case 19:
      run_own_script("draw-shadow.sks");
      return false;
    case 20:
      run_own_script("draw-wshadow.sks");
      return false;
    case 21:
      assign(empty_point, empty_point, do_nothing, hooked_end<&DrawMethodHooks::half_flat>);
      break;
    case 22:
      assign(gl.normal, gl.vertex, hooked_begin_polygon<&DrawMethodHooks::enormal>, gl.end_quads);
      break;
    case 23: assign_sink(sink_end_quads<FileSink::Postscript>); break;
    case 24: assign_sink(sink_end_quads<FileSink::BrokenPostscript>); break;
    case 25: assign_sink(sink_end_quads<FileSink::Companion>); break;
    case 26: assign_sink(sink_end_quads<FileSink::Nurbs>); break;
    case 27: assign_sink(sink_end_quads<FileSink::Wavefront1>); break;
    case 28:
      assign_sink(sink_end_quads<FileSink::BrokenWavefront1>);
      broken_surface = 1;
      break;
    case 29: assign_sink(sink_end_quads<FileSink::Alias>); break;
    case 30: assign_sink(sink_end_quads<FileSink::Wavefront2>); break;
    case 31: assign_sink(sink_end_quads<FileSink::StL>); break;
    case 32:
      assign_sink(sink_end_quads<FileSink::BrokenWavefront2>);
      broken_surface = 1;
      break;
    case 33: assign_sink(sink_end_quads<FileSink::Path>); break;
    case 34: assign_sink(sink_end_quads<FileSink::RawPath>); break;
    case 35: assign_sink(sink_end_quads<FileSink::Vertex>); break;
    case 36: assign_sink(sink_end_quads<FileSink::PolygonDxf>); break;
    case 37: assign_sink(transformed_sink_end_quads<FileSink::PolygonDxf>); break;
    case 38: assign_sink(sink_end_quads<FileSink::Face3dDxf>); break;
    case 39: assign_sink(transformed_sink_end_quads<FileSink::Face3dDxf>); break;
    case 40:  // skipping: the gate sets the other slots per quad
      if (par::i + par::j + par::k <= 0) {
        complain("!i + j + k must be greater than zero.");
        par::k = 102;
      }
      // The gate opens the GL polygon itself, and only for a quad it lets through.
      surface_primitives.begin_quads = hooked_end<&DrawMethodHooks::skipping>;
      break;
    default:
      return false;
  }
  return true;
}
}  // namespace

void install_file_sink(FileSink sink, void (*end_quads)()) {
  if (sink == FileSink::Count) return;
  file_sink_hooks[static_cast<std::size_t>(sink)] = end_quads;
}

void fill_gl_primitives() {
  gl_primitives.normal = gl_normal;
  gl_primitives.vertex = gl_vertex;
  gl_primitives.begin_polygon = gl_begin_polygon;
  gl_primitives.end_polygon = gl_end;
  gl_primitives.begin_quads = gl_begin_quads;
  gl_primitives.end_quads = gl_end;
  gl_primitives.begin_line_strip = gl_begin_line_strip;
  gl_primitives.end_line_strip = gl_end;
  gl_primitives.begin_line_loop = gl_begin_line_loop;
  gl_primitives.end_line_loop = gl_end;
}

void flush_quad_batch() {
  if (batch_indices.empty()) return;
  if (quad_batch_sink) {
    quad_batch_sink(batch_vertices.data(), batch_normals.data(), batch_vertices.size() / 3, batch_indices.data(),
                    batch_indices.size());
  } else if (graphics_on) {
    glEnableClientState(GL_VERTEX_ARRAY);
    glEnableClientState(GL_NORMAL_ARRAY);
    glVertexPointer(3, GL_FLOAT, 0, batch_vertices.data());
    glNormalPointer(GL_FLOAT, 0, batch_normals.data());
    if (former_frame_path)
      glDrawElements(GL_QUADS, static_cast<GLsizei>(batch_indices.size()), GL_UNSIGNED_INT, batch_indices.data());
    else
      draw_visible_quads(batch_vertices.data(), batch_vertices.size() / 3, nullptr, batch_indices.data(),
                         batch_indices.size() / 4);
    glDisableClientState(GL_NORMAL_ARRAY);
    glDisableClientState(GL_VERTEX_ARRAY);
  }
  batch_vertices.clear();
  batch_normals.clear();
  batch_indices.clear();
}

bool screen_method_installed() { return surface_primitives.end_quads == batched_end_quads; }

void set_draw_method(const std::string& name) {
  if (!gl_primitives.normal) fill_gl_primitives();
  flush_quad_batch();
  broken_surface = 0;
  if (graphics_on) make_view_current();
  int found = -1;
  int m = 0;
  for (const char* method : kMethodNames) {
    bool sink = m >= kFirstSink && m <= kLastSink;
    if ((!sink || file_sinks_allowed) && match_option(name, method)) {
      found = m;
      break;
    }
    ++m;
  }
  if (found < 0) {
    complain("!Unknown drawing function.");
    return;
  }
  if (!install_method(found)) return;
  draw_method_name = name;
  par::dirty = 1;
}

void reset_draw_method() {
  batch_vertices.clear();
  batch_normals.clear();
  batch_indices.clear();
  batch_in_quad = false;
  surface_primitives = kSilentPrimitives;
  draw_method_name.clear();
  saved_draw_method_name.clear();
  broken_surface = 0;
  file_sinks_allowed = 1;
  quad_transform = no_quad_transform;
}

void save_restore_draw_method(int op) {
  if (op == 0)
    saved_draw_method_name = draw_method_name;
  else if (op == 1)
    set_draw_method(saved_draw_method_name);
}

void emit_surface_quad() {
  // The screen method, and nothing but it, in every slot a quad goes through.
  if (!former_frame_path && surface_primitives.begin_quads == batched_begin_quads &&
      surface_primitives.normal == batched_normal &&
      surface_primitives.vertex == batched_vertex && surface_primitives.end_quads == batched_end_quads) {
    gather_surface_quad();
    ++quad_index;
    return;
  }
  surface_primitives.begin_quads();
  for (int k = 0; k < 4; ++k) {
    surface_primitives.normal(surface_quad.normals[k].data());
    surface_primitives.vertex(surface_quad.corners[k].data());
  }
  surface_primitives.end_quads();
  ++quad_index;
}

namespace {
void draw_command(CommandArgs& a) {
  if (a.argc < 1) {
    complain("!needs at least one argument");
    return;
  }
  if (a.argc == 1) {
    file_sinks_allowed = 0;
    set_draw_method(a.words[1]);
    file_sinks_allowed = 1;
    return;
  }
  static const char* const forms = "draw METHOD, draw SE LINEAR [QUADRATIC [AMBIENT [CLAMP [DISTANCE]]]]";
  if (!match_option(a.words[1], "SE")) {
    no_more_arguments(a, 1, forms);
    return;
  }
  double v = 0;
  int clamp = 0;
  // A negative value keeps the one in force.
  for (int k = 1; k < a.argc && k <= 3; ++k)
    if (!real_argument(a, k, "a rendering parameter", &v)) return;
  if ((a.argc >= 5 && !integer_argument(a, 4, INT_MIN, INT_MAX, "a clamp", &clamp)) ||
      (a.argc >= 6 && !real_argument(a, 5, "a distance", &v)) || !no_more_arguments(a, 6, forms))
    return;
  // The rendering parameters of self-emission belong to that method's hook.
  {
    set_draw_method("SE");
    set_render_parameters(a.ints[4], a.argc - 1, a.doubles[1], a.doubles[2], a.doubles[3], a.doubles[5]);
  }
}

void fun_command(CommandArgs&) { print_message_string("`Fun' is no longer available (for now)\n"); }
}  // namespace

void register_draw_method_commands() {
  register_command("draw", draw_command);
  register_command("Fun", fun_command);
}
