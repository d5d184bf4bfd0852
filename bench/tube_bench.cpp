// The tube generator into a counting sink (quads per second), and whole frames of the view
// window with the screen method (frames per second; needs a display, e.g. under Xvfb).
#include <GL/freeglut.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

#include "core/command_registry.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/camera.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/special_modes.h"
#include "render/tube_cache.h"
#include "render/tube_generator.h"
#include "render/view_display.h"
#include "render/window_table.h"
#include "shell/register_all.h"
#include "shell/windows.h"
#include "old_path_switch.h"
// Last: Xlib macros clash with names above.
#include <X11/Xlib.h>

namespace {
long long counted = 0;
void count_quad() { ++counted; }
void ignore() {}
void ignore_point(const double*) {}

// One closed (2, 3) torus knot of n beads, scaled to keep the edge length near 0.5.
void make_link(int n) {
  if (bead_capacity < n) allocate_beads(n, 1);
  if (component_capacity < 4) allocate_components(2, 1);
  delete_component(0, "all", 1);
  const double big = n * 0.5 / (2 * 3.14159265358979 * 2.2), small = big / 2;
  ComponentRecord& r = component_table[0];
  r.first = 0;
  r.last = n - 1;
  r.closed = 1;
  for (int k = 0; k < n; ++k) {
    double t = 2 * 3.14159265358979 * k / n, rr = big + small * std::cos(3 * t);
    bead_positions[k] = {rr * std::cos(2 * t), rr * std::sin(2 * t), small * std::sin(3 * t)};
  }
  bead_count = n;
  component_count = 1;
  link_component(0);
  knot_changed();
}

void BM_TubeGeneratorQuads(benchmark::State& state) {
  graphics_on = 0;
  initialize_parameters();
  set_nseg_limit(40);
  make_link(static_cast<int>(state.range(0)));
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  surface_primitives = PrimitiveTable{ignore_point, ignore_point, ignore, ignore, ignore, count_quad,
                                      ignore,       ignore,       ignore, ignore};
  counted = 0;
  for (auto _ : state) draw_knot_scene();
  state.SetItemsProcessed(counted);
  state.counters["quads_per_frame"] = static_cast<double>(counted) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_TubeGeneratorQuads)->Arg(1000)->Arg(20000)->Unit(benchmark::kMillisecond);

bool gui_ready = false;
bool start_gui() {
  if (gui_ready) return true;
  const char* name = std::getenv("DISPLAY");
  if (!name) return false;
  // Kept open: a server whose last client leaves resets, and GLUT would then find it gone.
  static Display* probe = XOpenDisplay(name);
  if (!probe) return false;
  graphics_on = 1;
  register_all_commands();
  initialize_parameters();
  reset_window_table();
  int argc = 1;
  char arg0[] = "tube_bench";
  char* argv[] = {arg0, nullptr};
  glutInit(&argc, argv);
  glutInitDisplayMode(GLUT_DOUBLE | GLUT_DEPTH);
  open_view_window(0);
  init_graphics();
  for (int k = 0; k < 20; ++k) glutMainLoopEvent();
  gui_ready = true;
  return true;
}

void BM_ViewFrame(benchmark::State& state) {
  if (!start_gui()) {
    state.SkipWithError("no display");
    return;
  }
  make_view_current();
  make_link(static_cast<int>(state.range(0)));
  set_nseg_limit(40);
  par::nsegments = 12;
  par::ncurve = 3;
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  set_draw_method("normal");
  scene_draw_function = draw_knot_scene;
  // Step back so that the whole link is in view.
  par::vscale = par::scale = 8.0 / (bead_count * 0.5 / (2 * 3.14159265358979 * 2.2) * 1.6);
  double_buffered = 1;
  // 2: the cache is on but one bead moves on every frame, as in a relaxation.
  const bool moving = state.range(1) == 2;
  tube_cache_enabled = state.range(1) != 0;
  // The former frames: every quad to GL, the cache's batches replayed whole.
  former_frame_path = bench_old_path() ? 1 : 0;
  // The first two frames generate the tube (and record it when the cache is on): an unchanged
  // link is then redrawn as when the user turns the view.
  // The monitor line's read-outs of the link (acn, rog) and the frame rate: the measures are
  // computed again only in frames whose geometry changed.
  special_mode = state.range(2) ? special_bits::kAcn | special_bits::kRog | special_bits::kFps : 0;
  for (int k = 0; k < 2; ++k) display_view_window();
  const long long replays = tube_cache_replays;
  double nudge = 1e-6;
  for (auto _ : state) {
    par::locdirty = 0;
    if (moving) bead_positions[0].x += (nudge = -nudge);
    display_view_window();
    glFinish();
  }
  tube_cache_enabled = 1;
  former_frame_path = 0;
  special_mode = 0;
  state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  state.counters["replayed"] = static_cast<double>(tube_cache_replays - replays) / static_cast<double>(state.iterations());
}
// cache 0 generates the tubes on every frame, 1 replays the screen's tube cache, 2 has the
// cache on for a link that moves on every frame. SKEINORA_BENCH_OLD_PATH=1 draws them the
// former way (bench/compare runs both). readouts 1 adds the monitor line with acn, rog and
// fps to the unchanged 1,000-bead link: within 10% of the plain frame.
BENCHMARK(BM_ViewFrame)
    ->ArgNames({"beads", "cache", "readouts"})
    ->ArgsProduct({{1000, 20000}, {0, 1, 2}, {0}})
    ->Args({1000, 1, 1})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
}  // namespace
