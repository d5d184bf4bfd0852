/*
 * Draws expanding rings born at successive beads and handles the command that tunes them. At each
 * frame draw_wavefronts rebuilds the shared circle outline if it is marked stale, stores one new
 * ring through emit_wave, then scales and draws the active slots. Settings, ring buffer and bead
 * walk share one global state, which the command edits; a new outline shape takes effect at the
 * next draw by way of ring_list_valid. No ring is born while the buffer has no slots, and it
 * starts with none.
 */
#include "extras/wavefronts.h"

#include <GL/gl.h>

#include <array>
#include <climits>
#include <cmath>
#include <string>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/knot_scene.h"
#include "core/view_state.h"
#include "render/colour_modes.h"

WavefrontState wavefronts;

namespace {

WavefrontState& W = wavefronts;
// Larger buffers are refused like a failed allocation: far more rings than frames anyone waits for.
constexpr long long kMaxWaves = 10000000;
// Used when the requested count is below 1, so `wave nwaves 0` gives 222 slots.
constexpr int kDefaultWaves = 222;

// Display list of a circle of radius 1 in the plane z = 0; 0 until the first build, after which
// the same name is recompiled.
GLuint ring_list = 0;
double ring_orientation[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
// Counts the hints printed after unknown options, so that they stop after five.
int unknown_option_notes = 0;

// The floored remainder: start bead and stride may be negative.
int wrap(int value, int count) {
  // % keeps the sign of the dividend: wrap(-1, 10) gets m = -1 and returns 9. count must be above
  // 0; emit_wave returns early on an empty store for this reason.
  const int m = value % count;
  return m < 0 ? m + count : m;
}

// Needs a current GL context, so the command only clears ring_list_valid and the build waits for
// draw_wavefronts, past its graphics_on check.
void build_ring_outline() {
  // The command stores any integer; the range 3 to 1022 is enforced here. After `wave nsegments 2`
  // the next draw complains and puts 102 into the state itself.
  if (W.wave_nsegments < 3 || W.wave_nsegments > 1022) {
    complain_with_int("!hilarious choice of %d for number of segments is being ignored", W.wave_nsegments);
    W.wave_nsegments = 102;
  }
  if (ring_list == 0) ring_list = glGenLists(1);
  glNewList(ring_list, GL_COMPILE);
  glBegin(GL_LINE_LOOP);
  // The line loop joins the last vertex to the first, so no vertex is repeated. With 4 segments
  // and a start angle of 90 the vertices lie at 90, 180, 270 and 360 degrees.
  const double step = 2 * M_PI / W.wave_nsegments;
  double a = W.wave_start_angle * M_PI / 180.0;
  for (int i = 0; i < W.wave_nsegments; ++i, a += step) glVertex3d(std::cos(a), std::sin(a), 0.0);
  glEnd();
  glEndList();
  W.ring_list_valid = 1;
}

void set_wave_count(long long n) {
  if (n < 1) n = kDefaultWaves;
  // The old rings go before the size check, so a refused count leaves an empty buffer and nothing
  // is drawn until a valid count is set.
  W.waves.clear();
  W.waves.shrink_to_fit();
  if (n > kMaxWaves) {
    complain("!couldn't get memory");
    return;
  }
  // The new slots are inactive. If the count equals the old one, emit_wave sees no change and the
  // bead walk continues from where it was; a different count restarts it.
  W.waves.assign(static_cast<std::size_t>(n), Wave{});
}

void print_info() {
  print_message(format_text("wavefront rotate %d\nwavefront nsegments %d %f\nwavefront start %d\nwavefront skip %d\n"
                            "wavefront c %f\nwavefront nwaves %d\nwavefront rgb %f %f %f\n",
                            W.wave_rotate, W.wave_nsegments, W.wave_start_angle, W.wave_start_bead, W.wave_skip,
                            W.wave_speed, static_cast<int>(W.waves.size()), W.wave_rgb[0], W.wave_rgb[1],
                            W.wave_rgb[2]));
  print_message(format_text("wavefront cmode %f %f %f %f\nwavefront mode %d\n", W.wave_cmode[0], W.wave_cmode[1],
                            W.wave_cmode[2], W.wave_cmode[3], W.wave_colour_mode));
}

}  // namespace

void emit_wave(double now) {
  const int count = static_cast<int>(W.waves.size());
  if (bead_count == 0 || count == 0) return;
  // Both cursors are valid only for the counts they were computed with: after a change to a
  // shorter knot, next_bead could lie past its end. A restart also switches off every ring in the
  // buffer.
  if (!(bead_count == W.last_bead_count && count == W.last_wave_count && W.wave_started)) {
    W.next_bead = wrap(W.wave_start_bead, bead_count);
    W.next_wave = 0;
    for (Wave& w : W.waves) w.active = 0;
  }
  W.last_bead_count = bead_count;
  W.last_wave_count = count;
  W.wave_started = 1;
  Wave& slot = W.waves[static_cast<std::size_t>(W.next_wave)];
  slot.active = 1;
  // Mode 1 writes the computed colour into wave_rgb, replacing one set by `wave rgb`; it stays
  // there when the mode is changed. Each slot takes its own copy, so older rings keep their
  // colours.
  if (W.wave_colour_mode == 1)
    colour_function(W.wave_cmode[3] * now, W.wave_cmode[1], W.wave_cmode[2], &W.wave_rgb[0], &W.wave_rgb[1],
                    &W.wave_rgb[2]);
  slot.colour = W.wave_rgb;
  slot.position = bead_positions[W.next_bead];
  slot.birth = seconds_since_start();
  W.next_wave = (W.next_wave + 1) % count;
  // The stride is wrapped first, which keeps the sum below twice bead_count; a raw skip near
  // INT_MAX could overflow. With 10 beads, next_bead 8 and skip -3, the stride becomes 7 and 15
  // wraps to 5.
  W.next_bead = wrap(W.next_bead + wrap(W.wave_skip, bead_count), bead_count);
}

double wave_ring_radius(const Wave& wave, double now) { return W.wave_speed * (now - wave.birth); }

// Restores the default settings but keeps the allocated slots. wave_started returns to 0, so the
// next birth restarts the walk and clears the old rings.
void reset_wavefront() {
  // The compiled outline stays usable if it already has the default shape. This must be tested
  // before W is overwritten below.
  if (W.wave_nsegments != 102 || W.wave_start_angle != 90.0) W.ring_list_valid = 0;
  WavefrontState fresh;
  fresh.waves = std::move(W.waves);
  fresh.ring_list_valid = W.ring_list_valid;
  W = std::move(fresh);
}

void draw_wavefronts() {
  if (!graphics_on) return;
  if (!W.ring_list_valid) build_ring_outline();
  if (W.waves.empty()) return;
  if (W.wave_rotate) {
    // Elements 2, 6 and 10 of a column-major matrix are its third row: for a rotation, the model
    // direction that lands on the eye's z axis. With it as the ring's normal, each ring is seen
    // face-on.
    const Vec3 w{view_matrix[2], view_matrix[6], view_matrix[10]};
    Vec3 u, v;
    make_frame_from_direction(u, v, w);
    const double m[16] = {u.x, u.y, u.z, 0, v.x, v.y, v.z, 0, w.x, w.y, w.z, 0, 0, 0, 0, 1};
    for (int k = 0; k < 16; ++k) ring_orientation[k] = m[k];
  }
  glDisable(GL_LIGHTING);
  if (W.wave_blending) set_blend_function("one", "one", 2);
  const double now = seconds_since_start();
  // One birth per draw ties the life of a ring to the frame rate: 222 slots at 60 frames a second
  // last 3.7 seconds before they are reused.
  emit_wave(now);
  for (const Wave& wave : W.waves) {
    if (!wave.active) continue;
    glPushMatrix();
    glTranslated(wave.position.x, wave.position.y, wave.position.z);
    // The outline has radius 1, so this factor is the ring's radius: at the default speed of 5, a
    // ring 2 seconds old gets 10. The scale is uniform, so its order with the rotation does not
    // matter.
    const double s = wave_ring_radius(wave, now);
    glScaled(s, s, s);
    if (W.wave_rotate) glMultMatrixd(ring_orientation);
    glColor3d(wave.colour[0], wave.colour[1], wave.colour[2]);
    glCallList(ring_list);
    glPopMatrix();
  }
  // Lighting is switched on whatever its state was on entry.
  glEnable(GL_LIGHTING);
  if (W.wave_blending) set_blend_function("off", "", 1);
}

namespace {
// The value after the option word, read as the option needs it; a refused value changes nothing.
bool wave_integer(const CommandArgs& a, const char* what, int* out) {
  return integer_argument(a, 1, INT_MIN, INT_MAX, what, out);
}
}  // namespace

// words[1] is the option, and argument k of the checking helpers is words[k + 1]. With no words at
// all, w is empty and the last branch complains.
void wavefront_command(CommandArgs& a) {
  const std::string w = a.argc >= 1 ? a.words[1] : std::string();
  int n = 0;
  double v = 0;
  if (a.argc >= 1 && match_option(w, "nwaves")) {
    if (a.argc >= 2) {
      // 0 asks for the default buffer; a negative count is a slip, not a request for it.
      if (!integer_argument(a, 1, 0, INT_MAX, "a number of waves", &n) ||
          !no_more_arguments(a, 2, "wave nwaves [N]"))
        return;
      set_wave_count(n);
    } else {
      print_message(format_text("current number of soundwaves is %d\n", static_cast<int>(W.waves.size())));
    }
  } else if (a.argc >= 1 && match_option(w, "nsegments")) {
    double angle = W.wave_start_angle;
    if (!wave_integer(a, "a number of segments", &n) || (a.argc >= 3 && !real_argument(a, 2, "an angle", &angle)) ||
        !no_more_arguments(a, 3, "wave nsegments N [ANGLE]"))
      return;
    W.wave_nsegments = n;
    W.wave_start_angle = angle;
    W.ring_list_valid = 0;
  } else if (a.argc >= 1 && match_option(w, "c")) {
    if (!real_argument(a, 1, "a wave speed", &v) || !no_more_arguments(a, 2, "wave c SPEED")) return;
    // Radii are computed from age at each draw, so existing rings jump: going from 5 to 10 moves a
    // ring 2 seconds old from radius 10 to 20.
    W.wave_speed = v;
  } else if (a.argc >= 1 && match_option(w, "skip")) {
    if (!wave_integer(a, "a number of beads to skip", &n) || !no_more_arguments(a, 2, "wave skip N")) return;
    W.wave_skip = n;
  } else if (a.argc >= 1 && match_option(w, "start")) {
    if (!wave_integer(a, "a start bead", &n) || !no_more_arguments(a, 2, "wave start BEAD")) return;
    // Read only at a restart, so a running walk ignores it until `wave init` or a change of bead
    // or slot count.
    W.wave_start_bead = n;
  } else if (a.argc >= 1 && match_option(w, "init")) {
    if (!no_more_arguments(a, 1, "wave init")) return;
    W.wave_started = 0;
  } else if (a.argc >= 1 && match_option(w, "blending")) {
    if (a.argc >= 2) {
      const std::string& word = a.words[2];
      // Fewer than three letters do not count as toggle and go to the integer check instead.
      const bool toggle = word.size() >= 3 && match_option(word, "toggle");
      if ((!toggle && !integer_argument(a, 1, INT_MIN, INT_MAX, "a blending switch (0, 1 or toggle)", &n)) ||
          !no_more_arguments(a, 2, "wave blending [0|1|toggle]"))
        return;
      W.wave_blending = toggle ? !W.wave_blending : n;
    }
    if (par::verbose) print_message(W.wave_blending ? "blending is on\n" : "blending is off\n");
  } else if (a.argc >= 1 && match_option(w, "rgb")) {
    double r = 0, g = 0, b = 0;
    if (!real_argument(a, 1, "a red value", &r) || !real_argument(a, 2, "a green value", &g) ||
        !real_argument(a, 3, "a blue value", &b) || !no_more_arguments(a, 4, "wave rgb R G B"))
      return;
    W.wave_rgb = {r, g, b};
  } else if (a.argc >= 1 && match_option(w, "colour")) {
    if (!argument_given(a, 1, "a colour") || !no_more_arguments(a, 2, "wave colour COLOUR")) return;
    double r = W.wave_rgb[0], g = W.wave_rgb[1], b = W.wave_rgb[2];
    if (parse_colour_rgb(a.words[2], nullptr, nullptr, nullptr, &r, &g, &b)) W.wave_rgb = {r, g, b};
  } else if (a.argc >= 1 && match_option(w, "rotate")) {
    if (!wave_integer(a, "a rotation switch (0 or 1)", &n) || !no_more_arguments(a, 2, "wave rotate 0|1")) return;
    W.wave_rotate = n;
  } else if (a.argc >= 1 && match_option(w, "info")) {
    if (!no_more_arguments(a, 1, "wave info")) return;
    print_info();
  } else if (a.argc >= 1 && match_option(w, "mode")) {
    if (!wave_integer(a, "a colour mode", &n) || !no_more_arguments(a, 2, "wave mode N")) return;
    W.wave_colour_mode = n;
  } else if (a.argc >= 1 && match_option(w, "cmode")) {
    // "-" keeps that value; every other word must be a number before any value changes.
    std::array<double, 4> cmode = W.wave_cmode;
    // Words that are not given also keep their values: `wave cmode - 0.5` changes only element 1.
    for (int k = 0; k < 4; ++k) {
      const std::size_t word = static_cast<std::size_t>(k + 2);
      if (a.argc >= k + 2 && a.words[word] != "-" &&
          !real_argument(a, k + 1, "a colour value (or - to keep it)", &cmode[static_cast<std::size_t>(k)]))
        return;
    }
    if (!no_more_arguments(a, 5, "wave cmode A S V H")) return;
    W.wave_cmode = cmode;
    print_message(format_text("wave cmod %f %f %f %f\n", W.wave_cmode[0], W.wave_cmode[1], W.wave_cmode[2],
                              W.wave_cmode[3]));
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
    if (unknown_option_notes < 5) {
      ++unknown_option_notes;
      complain("Note: the old `wavefront' command has been repurposed.\n     Use `objout' if you want to export "
               "Alias|Wavefront OBJ files.");
    }
  }
}

void register_wavefront_commands() {
  add_reset_step(ResetPlace::kWindowCallbacks, reset_wavefront);
  scene_hooks.draw_wavefronts = draw_wavefronts;
  register_command("wavefront,wave", wavefront_command);
}
