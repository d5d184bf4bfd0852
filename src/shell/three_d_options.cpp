/*
 * Holds the display options for axes, labels, colours and grids, and draws the axes and bead
 * labels from them. A typed command passes through option_numbers_read, which rejects malformed
 * numbers, and then set_3d_option, which stores the value. The reset calls set_3d_option directly
 * with fixed strings, so it skips that check. Values land in the shared options object or in
 * globals of other modules such as grid_settings, and a completed change sets par::dirty. The
 * drawing functions read the same state on each call.
 */
#include "shell/three_d_options.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "physics/force_terms.h"
#include "render/backgrounds.h"
#include "render/bead_primitives.h"
#include "render/camera.h"
#include "render/colour_modes.h"
#include "render/grids_frames.h"
#include "render/knot_scene.h"
#include "render/marker_drawings.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/window_table.h"
#include "shell/text_drawing.h"

ThreeDOptions three_d_options;

namespace {
ThreeDOptions& opts = three_d_options;

// The values of a word as the command language reads them; an absent word or text is 0.
struct WordValue {
  int integer = 0;
  double real = 0;
};
// Works on a copy because the parser takes its word by modifiable reference. Text that is not a
// number gives zeros, whatever the parser may have written to v.
WordValue word_value(const std::string& word) {
  std::string w = word;
  WordValue v;
  if (w.empty() || !is_number_kind(parse_word_value(w, &v.integer, &v.real))) return {};
  return v;
}
double number(const std::string& word) { return word_value(word).real; }
int integer(const std::string& word) { return word_value(word).integer; }

// A colour word (count 2) or hue, saturation and value; always opaque.
void set_3d_colour(PackedColour* slot, const std::string& w2, const std::string& w3, const std::string& w4,
                   int count) {
  if (count == 2) {
    // Red sits in the lowest byte: r 255, g 204, b 153 packs to 0x99CCFF, and the opaque alpha
    // makes it 0xFF99CCFF. A word that does not parse returns before the slot is touched.
    int r = 0, g = 0, b = 0;
    double rf, gf, bf;
    if (!parse_colour_rgb(w2, &r, &g, &b, &rf, &gf, &bf)) return;
    *slot = static_cast<PackedColour>(b) * 65536u + static_cast<PackedColour>(g) * 256u + static_cast<PackedColour>(r);
  } else {
    // The separate components are required by the call and dropped; the packed result is what
    // counts.
    double r, g, b;
    *slot = colour_function(number(w2), number(w3), number(w4), &r, &g, &b);
  }
  *slot |= 0xFF000000u;
}

// Names are matched exactly and case matters: colg and colG are different slots. Null means "not a
// colour option", and both the argument check and set_3d_option rely on that, so a new colour
// needs one row here.
PackedColour* colour_slot(const std::string& option) {
  struct Slot {
    const char* name;
    PackedColour* slot;
  };
  const Slot slots[] = {{"colx", &opts.colx}, {"coly", &opts.coly}, {"colz", &opts.colz},
                        {"colg", &grid_settings.minor_colour}, {"colG", &grid_settings.major_colour},
                        {"cole", &opts.cole}, {"cols", &opts.cols}, {"colt", &opts.colt}, {"colp", &points_colour},
                        {"cola", &opts.cola}, {"colb", &opts.colb}, {"colc", &opts.colc}, {"cold", &opts.cold},
                        {"colD", &opts.colD}, {"colF", &opts.colF}, {"colus", &opts.colus},
                        {"colo", &grid_settings.orientation_colour}};
  for (const Slot& s : slots)
    if (option == s.name) return s.slot;
  return nullptr;
}

// Point and line options: count is the number of words after "point" or "line".
bool set_point_or_line_option(bool line, const std::string& sub, const std::string& value, int count) {
  // Without graphics the option is accepted and ignored, with no message.
  if (!graphics_on) return true;
  // Line width, point size and smoothing belong to the current GL context, so the view must be
  // current before they are set.
  make_view_current();
  const bool size = count == 2 && (line ? sub == "width" : match_option(sub, "size"));
  const bool smooth = count == 2 && (line ? sub == "smooth" : match_option(sub, "smooth"));
  if (size) {
    const double s = number(value);
    // GL rejects a width or size of zero or less. Returning false also keeps set_3d_option from
    // marking the scene dirty.
    if (s <= 0) {
      complain_with_double(line ? "!line width must be positive, not something like %f"
                                : "!point size must be positive, not something like %f",
                           s);
      return false;
    }
    if (line) {
      glLineWidth(static_cast<float>(s));
      // Kept beside the GL state, so code can read the width without asking GL.
      line_width = s;
      print_message(format_text("line width set to %f\n", s));
    } else {
      glPointSize(static_cast<float>(s));
      print_message(format_text("point size set to %f\n", s));
    }
    return true;
  }
  if (smooth) {
    std::string w = value;
    int on = 0;
    double d = 0;
    parse_word_value(w, &on, &d);
    const GLenum cap = line ? GL_LINE_SMOOTH : GL_POINT_SMOOTH;
    print_message(line ? "line antialiasing " : "point antialiasing ");
    if (on) {
      glEnable(cap);
      print_message("enabled\n");
    } else {
      glDisable(cap);
      print_message("disabled\n");
    }
    return true;
  }
  complain_with_string("!unrecognized options `%s'", sub.c_str());
  return false;
}

// The numbers an option takes, read before it changes anything: a word for a number is named.
bool option_numbers_read(const CommandArgs& a) {
  // Argument indices count the option itself as 0, one less than its place in words. In "3dop colx
  // 60 .5 1" argc is 4 and the numbers are arguments 1 to 3.
  const std::string& option = a.words[1];
  const int count = a.argc;
  double v = 0;
  int n = 0;
  auto reals = [&](int from, int to, const char* what) {
    // Absent arguments pass here; options that require a value test for it with argument_given
    // first.
    for (int k = from; k <= to && k < count; ++k)
      if (!real_argument(a, k, what, &v)) return false;
    return true;
  };
  auto whole = [&](int k, const char* what) { return k >= count || integer_argument(a, k, INT_MIN, INT_MAX, what, &n); };
  auto ends = [&](int most, const char* form) { return no_more_arguments(a, most, form); };
  if (option == "font") return argument_given(a, 1, "a font number") && whole(1, "a font number") && ends(2, "3dop font N");
  if (option == "ascale" || option == "ochmax")
    return argument_given(a, 1, "a number") && reals(1, 1, "a number") && ends(2, ("3dop " + option + " X").c_str());
  // A single colour word is left for set_3d_colour to parse. Otherwise all three numbers must be
  // there: "3dop colx 60 .5" fails because argument 3 is missing.
  if (colour_slot(option))
    return count == 2 || (argument_given(a, 3, "a hue, a saturation and a value") &&
                          reals(1, 3, "a hue, saturation or value") && ends(4, ("3dop " + option + " COLOUR | H S V").c_str()));
  if (option == "oscale" || option == "ooffset") return reals(1, 1, "a number") && ends(2, ("3dop " + option + " [X]").c_str());
  if (option == "ostep" || option == "ostart") return whole(1, "a whole number") && ends(2, ("3dop " + option + " [N]").c_str());
  if (option == "gravity" || option == "grav") return (count != 4 || reals(1, 3, "a coordinate")) && ends(4, "3dop gravity [X Y Z]");
  if (option == "ipos") return reals(1, 3, "a coordinate") && ends(4, "3dop ipos X Y [Z]");
  if (option == "bead")
    return whole(1, "a number of slices") && whole(2, "a number of stacks") && ends(3, "3dop bead SLICES STACKS");
  if (option == "maxnseg" || option == "maxncur")
    return argument_given(a, 1, "a limit") && reals(1, 1, "a limit") && ends(2, ("3dop " + option + " N").c_str());
  if (option == "shadow") return argument_given(a, 1, "a component") && whole(1, "a component") && ends(2, "3dop shadow N");
  if (option == "oshape") return argument_given(a, 1, "a shape file") && ends(2, "3dop oshape FILE");
  // Options without a check above pass, unknown names included; set_3d_option reports those.
  return true;
}

void set_command(CommandArgs& a) {
  if (!option_numbers_read(a)) return;
  set_3d_option(a.words[1], a.words[2], a.words[3], a.words[4], a.argc);
}

// A label point mapped to the window and back, as the labels of the ends are placed.
Vec3 through_window(const Vec3& p) {
  double w[3], o[3];
  project_to_window(w, p.data());
  unproject_from_window(o, w);
  return {o[0], o[1], o[2]};
}

// Draws through the surface_primitives table instead of calling GL directly, as draw_axes does.
void label_line(const Vec3& from, const Vec3& to) {
  const PrimitiveTable& out = surface_primitives;
  out.begin_line_strip();
  out.vertex(from.data());
  out.vertex(to.data());
  out.end_line_strip();
}

Vec3 plus(const Vec3& a, const Vec3& b, double s) { return {a.x + s * b.x, a.y + s * b.y, a.z + s * b.z}; }
double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
}  // namespace

// The count includes the option word, so an option with three values has count 4. Errors return
// early and so do most queries, which leaves par::dirty alone; the other branches fall through to
// the end and set it.
void set_3d_option(const std::string& option, const std::string& w2, const std::string& w3, const std::string& w4,
                   int count) {
  if (option == "axes" || option == "axis") {
    if (count != 4) {
      complain("needs three labels");
      return;
    }
    opts.axis_labels[0] = w2, opts.axis_labels[1] = w3, opts.axis_labels[2] = w4;
  } else if (option == "font") {
    opts.overlay_font_number = integer(w2);
  } else if (option == "ascale") {
    opts.axis_length = number(w2);
  } else if (PackedColour* slot = colour_slot(option)) {
    set_3d_colour(slot, w2, w3, w4, count);
  } else if (option == "oscale" || option == "ooffset") {
    // A reference to the chosen setting lets one branch serve both names, for printing and for
    // storing.
    double& value = option == "oscale" ? grid_settings.oscale : grid_settings.ooffset;
    if (count < 2) {
      print_message(format_text("%f\n", value));
      return;
    }
    value = number(w2);
  } else if (option == "ostep" || option == "ostart") {
    int& value = option == "ostep" ? grid_settings.ostep : grid_settings.ostart;
    if (count < 2) {
      print_message(format_text("%d\n", value));
      return;
    }
    // Values below the minimum are raised, not refused: ostep 0 is stored as 1 and ostart -2 as 0.
    value = std::max(integer(w2), option == "ostep" ? 1 : 0);
  } else if (option == "oshape") {
    if (count == 2) {
      std::string name = w2;
      ensure_extension(".txt", name);
      load_orientation_shape(name);
    }
  } else if (option == "anagtex") {
    // The presence of a further word switches this on and its absence switches it off; the word
    // itself is not read.
    opts.anaglyph_textures = count >= 2;
    print_message(opts.anaglyph_textures ? "on\n" : "off\n");
  } else if (option == "gravity" || option == "grav") {
    if (count == 4) {
      Vec3 g{number(w2), number(w3), number(w4)};
      const double l = std::sqrt(dot(g, g));
      // Stored as a unit vector: (0, -2, 0) becomes (0, -1, 0). A zero vector has no direction and
      // is kept as it is, which avoids dividing by zero.
      gravity_direction = l > 0 ? Vec3{g.x / l, g.y / l, g.z / l} : g;
    } else {
      const Vec3& g = gravity_direction;
      print_message(format_text("gravity direction: (%f, %f, %f)\n", g.x, g.y, g.z));
    }
  } else if (option == "ipos") {
    opts.monitor_position[0] = number(w2);
    opts.monitor_position[1] = number(w3);
    // The third coordinate is optional and falls back to 0.1.
    opts.monitor_position[2] = count >= 4 ? number(w4) : 0.1;
  } else if (option == "point" || option == "line") {
    // The callee counts the words after "line" or "point", hence one less: "3dop line width 2" has
    // count 3 here and 2 there.
    if (!set_point_or_line_option(option == "line", w2, w3, count - 1)) return;
  } else if (match_option(option, "bgimage")) {
    if (graphics_on) set_bgimage_option(w2, w3, w4, count - 1);
  } else if (option == "bead") {
    if (graphics_on) set_bead_sphere_resolution(integer(w2), integer(w3));
  } else if (option == "maxnseg" || option == "maxncur") {
    // A limit beyond an int is shown as given, not as the end of the range.
    if (number(w2) > kMaxTubeLimit) {
      complain_with_string("!the value of %s is unacceptable", w2.c_str());
      return;
    }
    (option == "maxnseg" ? set_nseg_limit : set_ncur_limit)(integer(w2));
  } else if (option == "ochmax") {
    open_component_hue_max = number(w2);
    print_message(format_text("open component hue maximum set to %f\n", open_component_hue_max));
  } else if (option == "shadow") {
    shadow_component = integer(w2);
  } else {
    complain_with_string("!unknown option `%s'", option.c_str());
    return;
  }
  par::dirty = 1;
}

// Most defaults go through set_3d_option, so they are parsed and stored just like typed ones. With
// anaglyph set, the colours that have two variants become greys, either by equal channels or by
// saturation 0.
void reset_3d_options(int anaglyph) {
  set_3d_option("axes", "x", "y", "z", 4);
  set_3d_option("ascale", "8.0", "", "", 2);
  set_3d_option("font", "4", "", "", 2);
  // The old value is restored at the end instead of 0, so a caller that was already silent stays
  // silent.
  const int silent = par::silent;
  par::silent = 1;
  opts.anaglyph_textures = 0;
  open_component_hue_max = 254.0;
  auto word = [](const char* option, const char* colour) { set_3d_option(option, colour, "", "", 2); };
  auto hsv = [](const char* option, const char* h, const char* s, const char* v) { set_3d_option(option, h, s, v, 4); };
  word("cola", anaglyph ? "xffcccccc" : "xffffcc99");
  word("colb", anaglyph ? "xff666666" : "xff336699");
  word("colc", anaglyph ? "xffcccccc" : "xffffcc99");
  word("cold", anaglyph ? "xffcccccc" : "xff99ccff");
  // In anaglyph mode colD keeps the value it had.
  if (!anaglyph) word("colD", "xffffffff");
  hsv("colx", "0", anaglyph ? "0" : ".5", "1");
  hsv("coly", "60", anaglyph ? "0" : ".5", "1");
  hsv("colz", "120", anaglyph ? "0" : ".5", "1");
  hsv("colg", "33", anaglyph ? "0" : ".7", "1");
  hsv("colG", "33", "0", "1");
  hsv("cole", "33", anaglyph ? "0" : ".3", "1");
  word("colt", "xffffff");
  word("colF", anaglyph ? "x999999" : "xffff00");
  // Assigned directly because set_3d_colour would force the alpha byte to 0xFF, and this default
  // is zero in all four bytes.
  grid_settings.orientation_colour = 0;
  set_3d_option("gravity", "0", "-1", "0", 4);
  set_3d_option("ipos", "10.0", "10.0", ".1", 4);
  grid_settings.ostep = 20;
  grid_settings.ostart = 3;
  grid_settings.oscale = 1.0;
  grid_settings.ooffset = 0.1;
  word("colp", "#fff");
  opts.cols = 0xFFFFFFFFu;
  par::silent = silent;
}

void draw_axes() {
  if (!graphics_on) return;
  const double l = opts.axis_length;
  const Vec3 ends[3] = {{l, 0, 0}, {0, l, 0}, {0, 0, l}};
  const PackedColour colours[3] = {opts.colx, opts.coly, opts.colz};
  // Must come before glBegin, as very few GL calls are allowed between glBegin and glEnd.
  flush_quad_batch();
  glBegin(GL_LINES);
  for (int k = 0; k < 3; ++k) {
    set_colour_packed(colours[k]);
    glVertex3d(0, 0, 0);
    glVertex3dv(ends[k].data());
  }
  glEnd();
  // The labels wait until after glEnd because glRasterPos is not allowed inside the pair. The
  // colour is set first, since glRasterPos captures the current colour for the bitmaps.
  set_colour_packed(opts.colt);
  for (int k = 0; k < 3; ++k) draw_text_at(1, 0, opts.axis_labels[k].c_str(), ends[k].x, ends[k].y, ends[k].z);
}

// A closed component gets one label halfway between its first and last bead; an open one gets a
// label at each end. Component 2 shows "2" when closed, "f2" and "l2" when open. The shift along
// direction is applied before the trip through the window.
void draw_component_end_labels(int c, const Vec3& direction, double distance) {
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  auto put = [&](const Vec3& at, const std::string& text) {
    const Vec3 p = through_window(plus(at, direction, distance));
    draw_string_in_font(GLUT_BITMAP_HELVETICA_18, text.c_str(), p.x, p.y, p.z);
  };
  if (r.closed) {
    const Vec3& a = bead_positions[r.first];
    const Vec3& b = bead_positions[r.last];
    put({(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2}, format_text("%d", c));
  } else {
    put(bead_positions[r.first], format_text("f%d", c));
    put(bead_positions[r.last], format_text("l%d", c));
  }
}

void draw_bead_labels() {
  if (!graphics_on) return;
  flush_quad_batch();
  // Graph mode labels every bead by index and returns before any component is looked at. The two
  // leading spaces move the number clear of the bead.
  if (graph_mode) {
    set_colour_packed(opts.cola);
    for (int b = 0; b < bead_count; ++b) {
      const Vec3& p = bead_positions[b];
      draw_string_8x13(format_text("  %d", b).c_str(), p.x, p.y, p.z);
    }
    return;
  }
  Vec3 vx, vy, vz;
  get_view_axes(&vx, &vy, &vz);
  // The larger radius plus a margin takes an end label past the surface: radii 0.5 and 0.2 give
  // 0.7.
  const double d_end = std::max(par::sradius, par::cradius) + 0.2;
  const double leader = par::cyl_rad + 1.022;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    if (r.flags & kComponentHidden) continue;
    // Mode 3 labels the ends alone, so the loop over the beads is skipped.
    if (par::label_mode == 3) {
      draw_component_end_labels(c, vz, d_end);
      continue;
    }
    for (int b = r.first; b <= r.last; ++b) {
      const Vec3& pos = bead_positions[b];
      Vec3 t;
      subtract_vector(t, bead_positions[bead_next[b]], pos);
      // The leader should stand off the strand, so it follows the view axis the segment runs along
      // less. With components 0.9 along vx and 0.3 along vy, it follows vy.
      const bool across = std::fabs(dot(t, vx)) > std::fabs(dot(t, vy));
      const Vec3& axis = across ? vy : vx;
      // Chooses the side facing away from the origin: a bead at -2 along the axis gets its leader
      // in the negative direction.
      const bool positive = dot(pos, axis) > 0;
      const Vec3 p = plus(pos, axis, positive ? leader : -leader);
      // Text runs to the right from its start, so a label at the end of a leader towards negative
      // vx is moved a further 0.6 that way, to keep it from running back over the line.
      const Vec3 q = (!across && !positive) ? plus(p, vx, -0.6) : p;
      set_colour_packed(opts.colb);
      label_line(pos, p);
      std::string text;
      // Mass in hundredths, rounded because a product such as 0.29 * 100 can fall just below 29
      // and would be cut to 28.
      const int mass = static_cast<int>(std::lround(bead_rmass[b] * 100));
      // Bead 7 with mass 1.25 reads "125" in mode 1, "7:125" in mode 2 and "7" otherwise.
      switch (par::label_mode) {
        case 1: text = format_text("%d", mass); break;
        case 2: text = format_text("%d:%d", b, mass); break;
        default: text = format_text("%d", b); break;
      }
      set_colour_packed(opts.colc);
      draw_string_8x13(text.c_str(), q.x, q.y, q.z);
      // Counted from the component's own first bead, so even a very short component is named once,
      // and a long one again at every fifteenth bead.
      if ((b - r.first) % 15 == 0) {
        Vec3 n, w;
        // n is perpendicular to the segment and w to both, so the name stands off sideways at 3.5
        // cylinder radii. If w has no length, s is 0 and the name sits at the segment's far end.
        make_perpendicular(n, t);
        compute_cross_product(w, n, t);
        const double l = std::sqrt(dot(w, w));
        const double s = l > 0 ? 3.5 * par::cyl_rad / l : 0;
        const Vec3 p2 = plus(plus(pos, t, 1), w, s);
        set_colour_packed(opts.cold);
        label_line(pos, p2);
        const std::string name = r.name.data();
        // An unnamed component 3 reads " Comp #3"; one named "ring" reads "ring (3)".
        const std::string label = name.empty() ? format_text(" Comp #%d", c) : format_text("%s (%d)", name.c_str(), c);
        draw_string_8x13(label.c_str(), p2.x, p2.y, p2.z);
      }
    }
  }
  // The blocks' names follow in the labels step of the special displays, while blocks show.
}

void register_3d_option_commands() {
  register_command("3dop,3doptions,set", set_command);
  // anaglyph_on is read when the reset runs, not at registration, so the colours suit the mode in
  // force at that moment.
  add_reset_step(ResetPlace::kDecorations, [] { reset_3d_options(anaglyph_on); });
}
