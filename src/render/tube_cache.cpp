#include "render/tube_cache.h"

#define GL_GLEXT_PROTOTYPES
#include <GL/freeglut.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/output_functions.h"
#include "render/screen_culling.h"
#include "render/tube_generator.h"
#include "render/tube_radius.h"

int tube_cache_enabled = 1;
long long tube_cache_replays = 0;
long long tube_cache_recordings = 0;

namespace {
// Everything the generator reads to shape one component's tube. Positions and neighbours
// are compared whole (not hashed), so a changed bead is never mistaken for the old one.
struct TubeShape {
  std::vector<double> settings;
  std::vector<Vec3> positions;
  std::vector<int> neighbours;  // previous and next of every bead of the component

  bool operator==(const TubeShape& o) const {
    return settings == o.settings && neighbours == o.neighbours && positions.size() == o.positions.size() &&
           (positions.empty() ||
            std::memcmp(positions.data(), o.positions.data(), positions.size() * sizeof(Vec3)) == 0);
  }
};

// A recorded tube is a sequence of steps in drawing order: display lists for what is drawn
// directly (end caps, anything between batches) and buffer objects for the batches of quads,
// which hold each shared ring point once. A batch is as a rule the whole tube, kept in one
// buffer (positions, then normals), with a copy of its positions and its quads in memory: each
// replay picks the triangles that can colour a pixel of the view from them (the screen
// culling) and draws those from the buffer in one call.
struct TubeStep {
  GLuint list = 0;
  GLuint buffer = 0;           // vertices then normals
  GLsizei normals_offset = 0;  // bytes
  std::vector<float> positions;
  std::vector<unsigned int> quads;
  float extent[3] = {0, 0, 0};  // measure_extent of the positions
  // The former path's batches: triangles in an index buffer, every one drawn.
  GLuint triangle_buffer = 0;
  GLsizei triangle_count = 0;
};

struct CachedTube {
  TubeShape shape;              // the shape of the last frame
  std::vector<TubeStep> steps;  // the recording of `shape`
  bool recorded = false;
  int window = 0;  // the window whose GL context holds the recording
  double best_twist = 0, test_twist = 0;  // the closing-twist results of the recording
};
std::vector<CachedTube> cache;
TubeShape current;
int recording = -1;

void open_list_step(CachedTube& e) {
  TubeStep step;
  step.list = glGenLists(1);
  if (step.list) glNewList(step.list, GL_COMPILE_AND_EXECUTE);
  e.steps.push_back(std::move(step));
}

void draw_buffer_step(const TubeStep& step) {
  glBindBuffer(GL_ARRAY_BUFFER, step.buffer);
  glEnableClientState(GL_VERTEX_ARRAY);
  glEnableClientState(GL_NORMAL_ARRAY);
  glVertexPointer(3, GL_FLOAT, 0, nullptr);
  glNormalPointer(GL_FLOAT, 0, reinterpret_cast<const void*>(static_cast<std::uintptr_t>(step.normals_offset)));
  if (step.triangle_buffer) {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, step.triangle_buffer);
    glDrawElements(GL_TRIANGLES, step.triangle_count, GL_UNSIGNED_INT, nullptr);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
  } else {
    draw_visible_quads(step.positions.data(), step.positions.size() / 3, step.extent, step.quads.data(),
                       step.quads.size() / 4);
  }
  glDisableClientState(GL_NORMAL_ARRAY);
  glDisableClientState(GL_VERTEX_ARRAY);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
}

// The batch sink while a tube is recorded: the open display list is closed, the batch goes
// into a buffer object and is drawn from there as a replay draws it, and a new list takes
// what follows.
void record_batch(const float* vertices, const float* normals, std::size_t vertex_count, const unsigned int* indices,
                  std::size_t index_count) {
  CachedTube& e = cache[static_cast<std::size_t>(recording)];
  if (e.steps.back().list) glEndList();
  TubeStep step;
  glGenBuffers(1, &step.buffer);
  const auto bytes = static_cast<GLsizeiptr>(vertex_count * 3 * sizeof(float));
  glBindBuffer(GL_ARRAY_BUFFER, step.buffer);
  glBufferData(GL_ARRAY_BUFFER, 2 * bytes, nullptr, GL_STATIC_DRAW);
  glBufferSubData(GL_ARRAY_BUFFER, 0, bytes, vertices);
  glBufferSubData(GL_ARRAY_BUFFER, bytes, bytes, normals);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  step.normals_offset = static_cast<GLsizei>(bytes);
  if (former_frame_path) {
    // Each quad as the two triangles the renderer makes of a quad, in an index buffer.
    std::vector<unsigned int> triangles;
    append_quad_triangles(indices, index_count / 4, triangles);
    glGenBuffers(1, &step.triangle_buffer);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, step.triangle_buffer);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(triangles.size() * sizeof(unsigned int)),
                 triangles.data(), GL_STATIC_DRAW);
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, 0);
    step.triangle_count = static_cast<GLsizei>(triangles.size());
  } else {
    step.positions.assign(vertices, vertices + 3 * vertex_count);
    step.quads.assign(indices, indices + index_count / 4 * 4);
    measure_extent(vertices, vertex_count, step.extent);
  }
  e.steps.push_back(std::move(step));
  draw_buffer_step(e.steps.back());
  open_list_step(e);
}

void replay(const CachedTube& e) {
  for (const TubeStep& step : e.steps) {
    if (step.list)
      glCallList(step.list);
    else if (step.buffer)
      draw_buffer_step(step);
  }
}

// Buffer objects came with GL 1.5; a context without them draws every tube afresh.
bool buffers_available() {
  const auto* v = reinterpret_cast<const char*>(glGetString(GL_VERSION));
  if (!v || v[0] < '0' || v[0] > '9' || v[1] != '.') return false;
  return v[0] > '1' || (v[2] >= '5' && v[2] <= '9');
}

// The tube generator's shaping state in one row; a new setting the generator reads belongs here.
void read_settings(std::vector<double>& s, int component, int from, int to) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(component)];
  s.assign({static_cast<double>(glutGetWindow()), static_cast<double>(from), static_cast<double>(to),
            static_cast<double>(r.first), static_cast<double>(r.last), static_cast<double>(r.closed),
            static_cast<double>(par::nsegments), static_cast<double>(par::ncurve), par::sradius,
            static_cast<double>(par::vcn), par::vcA, par::vcphi, par::twist, static_cast<double>(par::itw),
            static_cast<double>(par::atw), static_cast<double>(par::twalign), static_cast<double>(par::match),
            par::bezcpp, static_cast<double>(par::PanicAllow), par::HVC, static_cast<double>(trough_installed),
            static_cast<double>(maxnseg), static_cast<double>(former_frame_path)});
  for (const auto& table : tube_circle_tables) {
    const std::size_t n = std::min(table.size(), static_cast<std::size_t>(std::max(par::nsegments, 0) + 1));
    s.insert(s.end(), table.begin(), table.begin() + static_cast<std::ptrdiff_t>(n));
  }
}

void read_shape(TubeShape& t, int component, int from, int to) {
  read_settings(t.settings, component, from, to);
  const ComponentRecord& r = component_table[static_cast<std::size_t>(component)];
  // The end caps and the closing reach the beads around the drawn range: take the whole record.
  t.positions.assign(bead_positions.data() + r.first, bead_positions.data() + r.last + 1);
  t.neighbours.clear();
  for (int b = r.first; b <= r.last; ++b) {
    t.neighbours.push_back(bead_prev[b]);
    t.neighbours.push_back(bead_next[b]);
  }
}

void drop_recording(CachedTube& e) {
  // List and buffer names belong to the context of the window that made them: they are
  // deleted there (and the current window comes back), never in another context, where they
  // would name other objects.
  if (graphics_on && !e.steps.empty() && e.window > 0) {
    const int current_window = glutGetWindow();
    if (current_window != e.window) glutSetWindow(e.window);
    if (glutGetWindow() == e.window) {
      for (TubeStep& step : e.steps) {
        if (step.list) glDeleteLists(step.list, 1);
        if (step.buffer) glDeleteBuffers(1, &step.buffer);
        if (step.triangle_buffer) glDeleteBuffers(1, &step.triangle_buffer);
      }
    }
    if (current_window > 0 && glutGetWindow() != current_window) glutSetWindow(current_window);
  }
  e.steps.clear();
  e.recorded = false;
}
}  // namespace

bool replay_cached_tube(int component, int from, int to) {
  recording = -1;
  // Only the screen method draws through GL in batches; a radius program may read the clock
  // or colour the tube bead by bead, so its tubes are made afresh on each frame.
  if (!graphics_on || !tube_cache_enabled || !screen_method_installed() || radius_function_mode != 0 ||
      component < 0 || component >= component_count || !buffers_available())
    return false;
  trim_tube_cache();
  if (cache.size() <= static_cast<std::size_t>(component)) cache.resize(static_cast<std::size_t>(component) + 1);
  CachedTube& e = cache[static_cast<std::size_t>(component)];
  read_shape(current, component, from, to);
  const bool same = !par::locdirty && current == e.shape;
  if (same && e.recorded) {
    flush_quad_batch();
    replay(e);
    par::best_twist = e.best_twist;
    par::test_twist = e.test_twist;
    ++tube_cache_replays;
    return true;
  }
  if (!same) {
    drop_recording(e);
    std::swap(e.shape, current);
    return false;
  }
  // The second frame with this shape: record it while drawing it. Not inside a list that
  // someone else is compiling, though: lists do not nest.
  GLint open_list = 0;
  glGetIntegerv(GL_LIST_INDEX, &open_list);
  if (open_list) return false;
  flush_quad_batch();
  drop_recording(e);
  recording = component;
  e.window = glutGetWindow();
  open_list_step(e);
  quad_batch_sink = record_batch;
  quad_batch_whole = !former_frame_path;
  return false;
}

void finish_tube_recording() {
  if (recording < 0) return;
  CachedTube& e = cache[static_cast<std::size_t>(recording)];
  flush_quad_batch();
  quad_batch_sink = nullptr;
  quad_batch_whole = false;
  recording = -1;
  if (e.steps.back().list) glEndList();
  e.recorded = true;
  // A degenerate path stops the drawing; such a tube is not worth keeping.
  if (!par::Drawing) {
    drop_recording(e);
    e.shape = TubeShape{};
    return;
  }
  e.best_twist = par::best_twist;
  e.test_twist = par::test_twist;
  ++tube_cache_recordings;
}

void trim_tube_cache() {
  // Components gone from the store leave their recordings behind: free them.
  const auto count = static_cast<std::size_t>(std::max(component_count, 0));
  while (cache.size() > count) {
    drop_recording(cache.back());
    cache.pop_back();
  }
}

void clear_tube_cache() {
  for (CachedTube& e : cache) drop_recording(e);
  cache.clear();
}
