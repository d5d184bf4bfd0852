/*
 * Draws two kinds of text over the view and runs the commands that fill the second kind. The
 * overlay pass first drops cached measures if the geometry changed, then tests the bits of
 * special_mode in a fixed order and appends the items to one line, so where an item lands depends
 * on those drawn before it. Screen strings live in a fixed table of slots; both commands store
 * text through one setter, whose operation code is the argument count of `string`. A boxed slot
 * keeps its outline twice, as camera points for drawing and as window pixels for pointer hits.
 */
#include "shell/monitor_overlay.h"

#include <GL/freeglut.h>

#include <array>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "physics/average_crossing_number.h"
#include "physics/energies.h"
#include "physics/geometric_measures.h"
#include "render/backgrounds.h"
#include "render/camera.h"
#include "render/grids_frames.h"
#include "render/marker_drawings.h"
#include "render/special_modes.h"
#include "render/view_display.h"
#include "render/view_rotation.h"
#include "render/window_table.h"
#include "shell/text_drawing.h"
#include "shell/three_d_options.h"

ScreenString screen_strings[kScreenStringSlots];
// Set when a slot is boxed and cleared with all the strings. Unboxing a single slot leaves it set,
// so it means that a box may exist, not that one does.
int screen_strings_boxed = 0;
char screen_string_blank_char = 0;

namespace {
using namespace special_bits;
constexpr std::size_t kMaxScreenText = 198;
constexpr std::size_t kMaxScreenCommand = 39;

std::optional<std::string> monitor_text_lines[2];
bool monitor_first_item = true;

// The read-outs that measure the link, computed again only in frames whose geometry changed.
struct MeasureCache {
  // A flag is set once its value is worked out and cleared by draw_monitor_overlay when the
  // geometry changes. A measure is computed when first drawn, so one that is switched off costs
  // nothing.
  bool energy_valid = false, acn_valid = false, rog_valid = false, lenrat_valid = false;
  double energy = 0;
  std::string acn, rog, lenrat;
};
MeasureCache measures;

// A rate averaged over the last 54 frames, every 556 ms.
struct RateRing {
  // Starts full of zeros, yet the average always divides by 54: 27 samples of 50 would give 25.
  // That is why the first 58 frames show a word instead of a number.
  std::array<double, 54> ring{};
  int index = 0;
  int previous_ms = 0;
  int last_average_ms = 0;
  // Set while the read-out stabilizes: the next frame averages whatever the time (a frame in
  // the program's first 556 ms would otherwise never average).
  bool average_next = true;
  double average = 0;
};
RateRing fps_ring, ips_ring;
int previous_iteration = 0;
int ips_frame_count = 0;

// Adds one sample when the clock moved; averages when the time has come.
void sample_rate(RateRing& r, int now, double per_ms_numerator) {
  if (now != r.previous_ms) {
    // With 20 ms since the last sample, one frame gives 1 * 1000 / 20 = 50 per second, and 300
    // iterations give 15000. A clock that has not moved is skipped, because a zero interval would
    // spoil the average until its sample is overwritten.
    r.ring[static_cast<std::size_t>(r.index)] = per_ms_numerator * 1000.0 / (now - r.previous_ms);
    r.index = (r.index + 1) % 54;
    r.previous_ms = now;
  }
  if (r.average_next || now - r.last_average_ms >= 556) {
    double sum = 0;
    for (double v : r.ring) sum += v;
    r.average = sum / 54.0;
    r.last_average_ms = now;
    r.average_next = false;
  }
}

// One item of the monitor line: the first sets the text position, the others follow it.
void monitor_item(const std::string& text, bool separator) {
  if (monitor_first_item) {
    double o[3];
    unproject_to_camera_space(o, three_d_options.monitor_position);
    draw_text_at(1, 0, text.c_str(), o[0], o[1], o[2]);
  } else {
    // Only the first item is given a place. Here the first argument is 0, so the zeros at the end
    // are no position and the text runs on from the last one.
    if (separator) draw_text_at(0, 0, ", ", 0, 0, 0);
    draw_text_at(0, 0, text.c_str(), 0, 0, 0);
  }
  monitor_first_item = false;
}

std::string energy_text(double value) {
  // The energy command admits only formats with one f, e or g conversion.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
  return format_text(energy_format.c_str(), value);
#pragma GCC diagnostic pop
}

std::string lenrat_text() {
  std::string text = "Length (mx / mn : aver) =";
  for (int c = 0; c < component_count; ++c) {
    double ratio = 0, average = 0, total = 0;
    edge_length_stats(false, c, &ratio, &average, &total);
    text += format_text(" (%.3f %.3f)", ratio, average);
  }
  return text;
}

void draw_monitor_items() {
  const std::uint32_t m = special_mode;
  if (m & kEnergy) {
    if (!measures.energy_valid) {
      measures.energy = bead_count > 0 ? energy_function() : 0.0;
      measures.energy_valid = true;
    }
    monitor_item(energy_text(measures.energy), false);
  }
  if (m & kAcn) {
    if (!measures.acn_valid) {
      double acn = 0, writhe = 0;
      if (bead_count > 0) compute_acn_and_writhe(&acn, &writhe);
      measures.acn = format_text("acn = %f, space writhe = %f", acn, writhe);
      measures.acn_valid = true;
    }
    monitor_item(measures.acn, true);
  }
  if (m & kRog) {
    if (!measures.rog_valid) {
      measures.rog = format_text("rog = %f", component_count > 0 ? first_component_radius_of_gyration() : 0.0);
      measures.rog_valid = true;
    }
    monitor_item(measures.rog, true);
  }
  if (m & kLenrat) {
    if (!measures.lenrat_valid) {
      measures.lenrat = lenrat_text();
      measures.lenrat_valid = true;
    }
    monitor_item(measures.lenrat, true);
  }
  const int now = milliseconds_since_start();
  if (m & kFps) {
    sample_rate(fps_ring, now, 1.0);
    par::fps = fps_ring.average;
    if (fps_frame_count < 58) {
      fps_ring.average_next = true;
      monitor_item("stabilizing", true);
    } else {
      monitor_item(format_text("fps = %.2f", par::fps), true);
    }
    ++fps_frame_count;
  }
  if (m & kIps) {
    sample_rate(ips_ring, now, static_cast<double>(par::iteration - previous_iteration));
    previous_iteration = par::iteration;
    if (ips_frame_count < 58) {
      ips_ring.average_next = true;
      monitor_item("stabilizing", true);
    } else {
      monitor_item(format_text("ips = %.2f", ips_ring.average), true);
    }
    ++ips_frame_count;
  } else {
    // Kept up while other read-outs are drawn without this one, so that switching it on does not
    // count all the earlier iterations as one frame's work.
    previous_iteration = par::iteration;
  }
  if (m & kEuler) {
    double x = 0, y = 0, z = 0;
    compute_euler_angles(&x, &y, &z, view_matrix);
    monitor_item(format_text("%.1f %.1f %.1f", z, y, x), true);
  }
  if (m & kBackdrop) draw_backdrop();
  if (m & kTextLines) {
    for (const auto& line : monitor_text_lines)
      if (line) monitor_item(*line, false);
  }
}

bool slot_in_bounds(int slot) {
  if (slot >= 0 && slot < kScreenStringSlots) return true;
  complain("!Parameter out of bounds.");
  return false;
}

// A slot's number: a word or a fraction is named; a number outside 0 to 19 is out of bounds.
bool slot_argument(const CommandArgs& a, int index, int* slot) {
  return integer_argument(a, index, INT_MIN, INT_MAX, "a string slot", slot) && slot_in_bounds(*slot);
}

void string_command(CommandArgs& a) {
  int slot = 0, font = 0;
  Vec3 position{a.doubles[1], a.doubles[2], a.doubles[3]};
  // Four arguments or more place the string: words 2 to 4 are its position, word 5 its font.
  if ((a.argc >= 1 && !slot_argument(a, 0, &slot)) || (a.argc >= 4 && !point_argument(a, 1, "a coordinate", &position)) ||
      (a.argc >= 5 && !integer_argument(a, 4, INT_MIN, INT_MAX, "a font number", &font)) ||
      !no_more_arguments(a, 6, "string [SLOT [TEXT | X Y Z [FONT [TEXT]]]]"))
    return;
  // The argument count selects the operation: `string` clears all, `string 3` shows or hides slot
  // 3, `string 3 hello` changes only its text, and four or more arguments place it. The text is
  // words[2] in the short form and words[6] after a position and font.
  set_screen_string(0, slot, position, font, a.words[2], a.words[6], a.argc);
}

Vec3 camera_point(double x, double y, double depth) {
  const double w[3] = {x, y, depth};
  double o[3];
  unproject_to_camera_space(o, w);
  return {o[0], o[1], o[2]};
}

void nstring_command(CommandArgs& a) {
  if (sidebyside_stereo) return;
  if (a.argc == 0) {
    clear_screen_strings();
    return;
  }
  if (a.argc == 2 && a.words[1] == "blank") {
    // Only the first character counts: after `nstring blank _` the text `a_b` is shown as `a b`.
    // An empty word turns the replacement off.
    screen_string_blank_char = a.words[2].empty() ? '\0' : a.words[2][0];
    return;
  }
  int slot = 0;
  if (!argument_given(a, 2, "X Y TEXT [SLOT [COMMAND]]") || (a.argc >= 4 && !slot_argument(a, 3, &slot)) ||
      !no_more_arguments(a, 5, "nstring X Y TEXT [SLOT [COMMAND]], nstring blank CHARACTER or nstring"))
    return;
  std::string text = a.words[3];
  // The command of a button is run as it was given: one too long to keep is refused, not cut.
  if (text.size() > kMaxScreenText || (a.argc >= 5 && a.words[5].size() > kMaxScreenCommand)) {
    // Refused before the slot is touched, so an overlong text cannot leave a new box and command
    // around the old text.
    complain("!text is too long");
    return;
  }
  if (screen_string_blank_char)
    for (char& c : text)
      if (c == screen_string_blank_char) c = ' ';
  const int tw = font_string_width(text.c_str());
  if (graphics_on) make_view_current();
  int width = 0, height = 0, align = 1, ignored = 1;
  view_window_size(&width, &height);
  int x = parse_window_coordinate(a.words[1], width, &align);
  const int y = parse_window_coordinate(a.words[2], height, &ignored);
  // In a window 800 wide, `r-10` gives x = 790 and alignment 3, so a text 100 wide starts at 690
  // and ends at 790. With `cm`, x is 400 and the start 350. The alignment of the vertical
  // coordinate is not used.
  if (align == 2) x -= tw / 2;
  if (align == 3) x -= tw;
  ScreenString& s = screen_strings[slot];
  if (a.argc < 5) {
    s.boxed = 0;
    s.command.clear();
  } else {
    s.boxed = 1;
    screen_strings_boxed = 1;
    s.command = a.words[5];
    // A text at (50, 20) that is 80 wide gets a box from (40, 10) to (140, 40), with y counted
    // from the bottom edge.
    const int corners[4][2] = {{x - 10, y - 10}, {x + tw + 10, y - 10}, {x + tw + 10, y + 20}, {x - 10, y + 20}};
    for (int k = 0; k < 4; ++k) {
      s.box_corners[k][0] = corners[k][0];
      s.box_corners[k][1] = corners[k][1];
      // The box gets window depth 0.6 and the text 0.5, so with depth testing the polygon stays
      // behind the letters although it is drawn after them.
      s.box_points[k] = camera_point(corners[k][0], corners[k][1], 0.6);
    }
  }
  set_screen_string(1, slot, camera_point(x, y, 0.5), 0, " ", text, 6);
}
}  // namespace

void draw_monitor_overlay(bool lighting_pushed) {
  // A frame whose geometry changed makes every measure out of date, whatever is shown.
  if (frame_locdirty) {
    measures.energy_valid = measures.acn_valid = measures.rog_valid = measures.lenrat_valid = false;
    frame_locdirty = 0;
  }
  if (graphics_on && special_mode != 0) {
    // The stereo pairs place the monitor in the home frame of an identity projection.
    const bool stereo = anaglyph_on || quad_stereo || sidebyside_stereo;
    if (stereo) push_identity_frame();
    set_colour_packed(three_d_options.cole);
    // Reset in each pass: the first item must set the text position, or the line would go on from
    // wherever text was last drawn.
    monitor_first_item = true;
    draw_monitor_items();
    if (stereo) pop_identity_frame();
  }
  // Stands outside the test on special_mode: attributes pushed earlier in the frame must come off
  // even when no read-out is shown, or the attribute stack would grow.
  if (lighting_pushed && graphics_on) glPopAttrib();
}

void set_monitor_text(int which, const char* text) {
  if (which == 0) {
    monitor_text_lines[0].reset();
    monitor_text_lines[1].reset();
  } else if (which == 1 || which == 2) {
    set_owned_string(monitor_text_lines[which - 1], text);
  }
}

void set_screen_string(int group, int slot, const Vec3& position, int font, const std::string& text_a,
                       const std::string& text_b, int operation) {
  par::dirty = 1;
  if (sidebyside_stereo) return;
  if (operation == 0) {
    clear_screen_strings();
    return;
  }
  if (slot < 0 || slot >= kScreenStringSlots) return;
  ScreenString& s = screen_strings[slot];
  if (operation == 1) {
    s.visible = !s.visible;
    return;
  }
  const std::string& text = operation == 2 ? text_a : text_b;
  if (text.size() > kMaxScreenText) {
    complain("!text is too long");
    return;
  }
  // From 4 on the string is moved and made visible, and from 5 on its font is taken too. Below 4
  // only the text changes, so a hidden slot stays hidden.
  if (operation >= 4) {
    s.position = position;
    s.visible = 1;
    s.group = group;
    if (operation >= 5) s.font = font;
  }
  s.text = text;
}

void clear_screen_strings() {
  for (ScreenString& s : screen_strings) {
    s.text.clear();
    s.command.clear();
    s.visible = 0;
    s.boxed = 0;
  }
  screen_strings_boxed = 0;
}

ScreenString* find_screen_string_at(int x, int y) {
  if (!screen_strings_boxed) return nullptr;
  int width = 0, height = 0;
  view_window_size(&width, &height);
  // The box corners count y from the bottom: in a view 600 high, a pointer at y = 580 becomes 20.
  const int yy = height - y;
  // Searched downwards because the slots are drawn upwards: where boxes overlap, the higher slot
  // wins. A point exactly on an edge is outside.
  for (int k = kScreenStringSlots - 1; k >= 0; --k) {
    ScreenString& s = screen_strings[k];
    if (s.boxed && s.box_corners[0][0] < x && x < s.box_corners[1][0] && s.box_corners[0][1] < yy &&
        yy < s.box_corners[2][1])
      return &s;
  }
  return nullptr;
}

void draw_screen_strings_in_group(int group) {
  if (!graphics_on) return;
  set_colour_packed(three_d_options.colt);
  for (const ScreenString& s : screen_strings) {
    if (!s.visible || s.group != group) continue;
    draw_text_at(1, 0, s.text.c_str(), s.position.x, s.position.y, s.position.z);
    if (!s.boxed) continue;
    switch (s.state) {
      case 0:
      case 3: glColor3d(0.1, 0.7, 0.3); break;
      case 1: glColor3d(0.7, 0.1, 0.3); break;
      case 2: glColor3d(0.1, 0.3, 0.7); break;
      default: break;
    }
    glBegin(GL_POLYGON);
    for (const Vec3& p : s.box_points) glVertex3dv(p.data());
    glEnd();
    set_colour_packed(three_d_options.colt);
  }
}

int parse_window_coordinate(const std::string& spec, int size, int* alignment) {
  *alignment = 1;
  int base = 0, sign = 1, number = 0;
  // Characters act in turn until the number, which ends the reading, as does an unknown character.
  // A later l, c or r replaces an earlier one, and f is accepted without effect.
  for (std::size_t k = 0; k < spec.size(); ++k) {
    const char c = spec[k];
    if (c == 'l') {
      *alignment = 1;
    } else if (c == 'c') {
      *alignment = 2;
    } else if (c == 'r') {
      *alignment = 3;
    } else if (c == 'f') {
    } else if (c == 'm') {
      base = size / 2, sign = 1;
    } else if (c == '+') {
      // A middle already chosen is kept: with size 800, `m+20` gives 420 and `m-20` gives 380,
      // while `-20` alone counts from the high edge and gives 780.
      if (base != size / 2) base = 0;
      sign = 1;
    } else if (c == '-') {
      if (base != size / 2) base = size;
      sign = -1;
    } else if (c >= '0' && c <= '9') {
      // Bounded, so that a long row of digits cannot overflow.
      number = static_cast<int>(std::strtol(spec.c_str() + k, nullptr, 10) % 1000000000L);
      break;
    } else {
      break;
    }
  }
  return base + sign * number;
}

void register_screen_string_commands() {
  register_command("string", string_command);
  register_command("nstring", nstring_command);
  add_reset_step(ResetPlace::kViewBasics, [] { screen_string_blank_char = 0; });
  add_reset_step(ResetPlace::kSession, [] { fps_frame_count = 0; });
  add_reset_step(ResetPlace::kDecorations, clear_screen_strings);
}
