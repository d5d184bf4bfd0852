#include "render/tube_cache.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/knot_store.h"
#include "core/parameters.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/tube_radius.h"
#include "shell/startup.h"

int tube_cache_enabled = 1;
long long tube_cache_replays = 0;
long long tube_cache_recordings = 0;

namespace {
// Everything the generator reads to shape one component's tube. Positions and neighbours
// are compared whole (not hashed), so a changed bead is never mistaken for the old one.
struct TubeShape {
  std::vector<double> settings;
  std::vector<Vec3> positions;
  std::vector<int> neighbours;  // previous and next of every bead drawn

  bool operator==(const TubeShape& o) const {
    return settings == o.settings && neighbours == o.neighbours && positions.size() == o.positions.size() &&
           (positions.empty() ||
            std::memcmp(positions.data(), o.positions.data(), positions.size() * sizeof(Vec3)) == 0);
  }
};

struct CachedTube {
  TubeShape shape;     // the shape of the last frame
  GLuint list = 0;     // the recorded tube of `shape`, 0 for none
  double best_twist = 0, test_twist = 0;  // the closing-twist results of the recording
};
std::vector<CachedTube> cache;
TubeShape current;
int recording = -1;

// The tube generator's shaping state in one row; a new setting the generator reads belongs here.
void read_settings(std::vector<double>& s, int component, int from, int to) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(component)];
  s.assign({static_cast<double>(glutGetWindow()), static_cast<double>(from), static_cast<double>(to),
            static_cast<double>(r.first), static_cast<double>(r.last), static_cast<double>(r.closed),
            static_cast<double>(par::nsegments), static_cast<double>(par::ncurve), par::sradius,
            static_cast<double>(par::vcn), par::vcA, par::vcphi, par::twist, static_cast<double>(par::itw),
            static_cast<double>(par::atw), static_cast<double>(par::twalign), static_cast<double>(par::match),
            par::bezcpp, static_cast<double>(par::PanicAllow), par::HVC, static_cast<double>(trough_installed),
            static_cast<double>(maxnseg)});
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

void drop_list(CachedTube& e) {
  if (e.list && graphics_on) glDeleteLists(e.list, 1);
  e.list = 0;
}
}  // namespace

bool replay_cached_tube(int component, int from, int to) {
  recording = -1;
  // Only the screen method draws through GL in batches; a radius program may read the clock
  // or colour the tube bead by bead, so its tubes are made afresh on each frame.
  if (!graphics_on || !tube_cache_enabled || !screen_method_installed() || radius_function_mode != 0 ||
      component < 0 || component >= component_count)
    return false;
  if (cache.size() <= static_cast<std::size_t>(component)) cache.resize(static_cast<std::size_t>(component) + 1);
  CachedTube& e = cache[static_cast<std::size_t>(component)];
  read_shape(current, component, from, to);
  const bool same = !par::locdirty && current == e.shape;
  if (same && e.list) {
    flush_quad_batch();
    glCallList(e.list);
    par::best_twist = e.best_twist;
    par::test_twist = e.test_twist;
    ++tube_cache_replays;
    return true;
  }
  if (!same) {
    drop_list(e);
    std::swap(e.shape, current);
    return false;
  }
  // Second frame with this shape: record it while drawing it.
  flush_quad_batch();
  e.list = glGenLists(1);
  if (!e.list) return false;
  glNewList(e.list, GL_COMPILE_AND_EXECUTE);
  recording = component;
  return false;
}

void finish_tube_recording() {
  if (recording < 0) return;
  CachedTube& e = cache[static_cast<std::size_t>(recording)];
  recording = -1;
  flush_quad_batch();
  glEndList();
  // A degenerate path stops the drawing; such a tube is not worth keeping.
  if (!par::Drawing) {
    drop_list(e);
    e.shape = TubeShape{};
    return;
  }
  e.best_twist = par::best_twist;
  e.test_twist = par::test_twist;
  ++tube_cache_recordings;
}

void clear_tube_cache() {
  for (CachedTube& e : cache) drop_list(e);
  cache.clear();
}
