/*
 * Moves, turns, mirrors, scales and deforms the link held in the knot store, with one handler per
 * command. A handler reads and checks its words first, then changes bead_positions through the
 * helpers, and moved() marks the result as dirty. Rigid moves and scalings rewrite coordinates
 * directly, while swirl, skew and stretch hand deform_keeping_knot_type a map of a point and a
 * parameter s, where s = 0 leaves the point in place and s = 1 gives the whole change. An undo
 * snapshot is of use only if it comes before the first bead changes. The last swirl axis, the
 * rotation senses and the saved alignment axes carry over from one command to the next.
 */
#include "construct/homeomorphisms.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <string>

#include "command/reset.h"
#include "construct/isotopy_steps.h"
#include "core/angle_units.h"
#include "core/argument_values.h"
#include "core/bead_splitting.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/glue_clusters.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/view_state.h"
#include "knotio/knot_memory.h"
#include "physics/geometric_measures.h"
#include "physics/knot_placement.h"
#include "physics/linking_number.h"
#include "physics/principal_axes.h"
#include "physics/relaxation_driver.h"

// Axis of the latest swirl, kept as a vector rather than a letter, so that `swirl a` can repeat
// even an axis that was drawn at random.
Vec3 swirl_axis{0, 1, 0};
// One sense per axis in the order x, y, z. turn_component_beads reads them at the time of the
// turn, so a change acts on later turns and leaves placed beads alone.
std::array<char, 3> rotation_senses{'R', 'R', 'R'};
// An alignment frame: the directions that become x, y and z, in that order, written in the
// coordinates from before the alignment.
std::array<Vec3, 3> saved_axes{};
// Guards `align tosaved`, which is refused until a `save` has set this. The reset step below does
// not clear it.
bool axes_saved = false;

namespace {
constexpr double kDegreesPerRadian = 57.29577951308232;

// The words of a handler by their place on the line (1 is the first argument).
struct Words {
  // Held by reference, so a Words must not outlive the handler's CommandArgs.
  const CommandArgs& a;
  // Several handlers fetch word(1) or word(2) before they look at argc, so words must hold
  // readable, empty entries past the last typed argument.
  const std::string& word(int k) const { return a.words[static_cast<std::size_t>(k)]; }
  // The value arrays start at the first argument while words has one entry before it, hence k - 1
  // here and plain k in word(). Check argc before using these three.
  double real(int k) const { return a.doubles[static_cast<std::size_t>(k - 1)]; }
  int integer(int k) const { return a.ints[static_cast<std::size_t>(k - 1)]; }
  bool number(int k) const { return is_number_kind(a.kinds[static_cast<std::size_t>(k - 1)]); }
  // A component number, or "last" for the last component.
  int component(int k) const { return resolve_last_component(word(k), integer(k)); }
};

// The hook may be unset, in which case a change simply goes without an undo point. Call this after
// the last refusal and before the first write to a bead.
void snapshot() {
  if (make_undo_snapshot_hook) make_undo_snapshot_hook();
}

// Anything that writes bead_positions directly has to end here, or the rest of the program is not
// told that the coordinates are new.
void moved() {
  par::locdirty = 1;
  par::dirty = 1;
}

// 0, 1, 2 for the letters x/X/0, y/Y/1, z/Z/2; -1 for any other.
int axis_index(char c) {
  // Digits count as axes too. Callers that want letters alone, such as `minx` and `fitto x`, add
  // their own test of the character.
  switch (c) {
    case 'x': case 'X': case '0': return 0;
    case 'y': case 'Y': case '1': return 1;
    case 'z': case 'Z': case '2': return 2;
    default: return -1;
  }
}

// Shifts one component and nothing else: the snapshot and the dirty flags are left to the caller.
// The range first to last includes both ends.
void translate_component(int c, const Vec3& d) {
  const ComponentRecord& r = component_table[c];
  for (int i = r.first; i <= r.last; ++i) add_vector(bead_positions[i], bead_positions[i], d);
}

// ---- centre ----

void centre_command(CommandArgs& a) {
  // `-offset` takes up one word, so the centring option moves from the first argument to the
  // second and one more argument is allowed.
  const bool offset = a.argc >= 1 && a.words[1] == "-offset";
  if (!no_more_arguments(a, offset ? 2 : 1, "centre [-offset] [mass|ends|x|y|z|xy|yz|zx]")) return;
  std::string option = a.argc >= 1 ? a.words[1] : std::string();
  if (a.argc >= 1 && a.words[1] == "-offset") {
    print_centre_offset = true;
    option = a.argc >= 2 ? a.words[2] : std::string();
  }
  // An option that was refused must not leave the print waiting for some later centring.
  if (!centre_knot_by(option.c_str())) print_centre_offset = false;
}

// ---- translate ----

constexpr const char* kTranslateForms =
    "translate X Y Z [COMP|last], to X Y Z [COMP|last], bcomp|ecomp COMP X Y Z, bead N X Y Z, to lattice, "
    "to plane [Z], to cplane [Z], radially D, minx|maxx|miny|maxy|minz|maxz to V";

// The general form: X Y Z [COMP|last] moves by the vector; "to" X Y Z [COMP|last] moves the
// first bead of component 0 (or of COMP alone) to the point. A component number past the end
// is taken as the last one in the "to" form, where the point still says where to go; in the
// other it is refused.
void translate_components(const CommandArgs& a) {
  const bool to = match_option(a.words[1], "to");
  // Index of the first coordinate among the arguments, counted from 0. In `translate to 1 2 3
  // last` the word `to` makes it 1, the coordinates are arguments 1 to 3 and the component is
  // argument 4.
  const int base = to ? 1 : 0;
  Vec3 v;
  if (!point_argument(a, base, "a coordinate", &v) || !no_more_arguments(a, base + 4, kTranslateForms)) return;
  const bool one = a.argc >= base + 4;
  int c = -1;
  if (one && to) {
    const int k = base + 3;
    const std::string& w = a.words[static_cast<std::size_t>(k) + 1];
    if (is_number_kind(a.kinds[static_cast<std::size_t>(k)])) {
      // The whole integer range is let through here because the number is clamped further down:
      // with three components 7 becomes 2 and -4 becomes 0.
      if (!integer_argument(a, k, INT_MIN, INT_MAX, "a component", &c)) return;
    } else if ((c = resolve_last_component(w, -1)) < 0) {
      complain(format_text("!`%s' is not a component of the link", w.c_str()));
      return;
    }
  } else if (one && !component_argument(a, base + 3, &c)) {
    return;
  }
  snapshot();
  if (to) {
    if (component_count < 1) return;
    if (one) c = std::clamp(c, 0, component_count - 1);
    const int anchor = one ? c : 0;
    Vec3 d;
    // The shift is the target minus the first bead of the anchor component. The same shift then
    // goes to the one named component or to the whole link, so shapes are kept.
    subtract_vector(d, v, bead_positions[component_table[anchor].first]);
    if (one)
      translate_component(c, d);
    else
      translate_knot_by(d);
  } else if (one) {
    translate_component(c, v);
  } else {
    translate_knot_by(v);
  }
  moved();
}

// The lowest bead (or the lowest tube surface) goes to height z.
void place_on_plane(double z, bool tube) {
  if (bead_count < 1) return;
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  double radius = 0.0;
  if (tube) radius = (knot_drawing_mode & drawing_bits::kCylinders) ? par::cradius : par::sradius;
  // Adding the radius lifts the bead centres until the tube surface touches the plane. With z = 0,
  // a lowest bead at -2 and a radius of 0.1 the link rises by 2.1, which leaves that bead at 0.1.
  translate_knot_by(Vec3{0, 0, z + radius - lo.z});
}

// Each bead slides along its own ray from the origin by the same distance d, so this changes the
// shape and is not a scaling. A bead at distance 2 with d = 1 is multiplied by 1.5. With d below
// minus its distance the factor turns negative and the bead comes out on the far side of the
// origin.
void push_beads_radially(double d) {
  for (int i = 0; i < bead_count; ++i) {
    Vec3& p = bead_positions[i];
    const double r = compute_length(p);
    if (r == 0) continue;  // a bead at the origin has no direction of its own
    mult_vector(p, p, (r + d) / r);
  }
  moved();
}

// "minx to V", "maxz to V" and the like: the extreme coordinate along the axis becomes V.
void translate_extreme_to(const std::string& word, double value) {
  if (bead_count < 1 || word.size() < 4) return;
  const int k = axis_index(word[3]);
  // axis_index would read a digit as an axis, but in this form the fourth character has to be a
  // letter.
  if (k < 0 || std::isdigit(static_cast<unsigned char>(word[3]))) return;
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  Vec3 d{};
  // The other two entries of d stay 0, so the link slides along one axis. `maxz to 5` with a
  // highest z of 3 moves it up by 2.
  d[k] = value - (word.compare(0, 3, "min") == 0 ? lo[k] : hi[k]);
  translate_knot_by(d);
}

// The keyword forms are tried one after another and each returns by itself. What falls through to
// translate_components is a line starting with a number, `to` with coordinates, or a line with no
// arguments.
void translate_command(CommandArgs& a) {
  const Words w{a};
  const std::string& first = w.word(1);
  Vec3 p;
  if (a.argc >= 1 && !w.number(1) && (match_option(first, "bcomp") || match_option(first, "ecomp"))) {
    int c = 0;
    if (!component_index(a, 1, "!No component with index number `%s'", &c) ||
        !point_argument(a, 2, "a coordinate", &p) ||
        !no_more_arguments(a, 5, kTranslateForms))
      return;
    // The first letter is enough to tell the two words apart here: bcomp anchors on the beginning
    // bead of the component, ecomp on its last one. The whole link moves, not just that component.
    const int b = first[0] == 'b' ? component_table[c].first : component_table[c].last;
    Vec3 d;
    subtract_vector(d, p, bead_positions[b]);
    translate_knot_by(d);
    return;
  }
  // `to` has two families. A word after it means lattice, plane or cplane; a number after it means
  // a point, which is left to the general form at the end.
  if (a.argc >= 2 && match_option(first, "to") && !w.number(2)) {
    if (match_option(w.word(2), "lattice")) {
      if (no_more_arguments(a, 2, kTranslateForms)) translate_to_cubic_lattice();
      return;
    }
    const bool plane = match_option(w.word(2), "plane"), cplane = match_option(w.word(2), "cplane");
    if (!plane && !cplane) {
      unknown_option(a, 1, kTranslateForms);
      return;
    }
    // The height is optional, so `to plane` alone means the plane z = 0.
    double z = 0.0;
    if ((a.argc >= 3 && !real_argument(a, 2, "a height", &z)) || !no_more_arguments(a, 3, kTranslateForms)) return;
    place_on_plane(z, cplane);
    return;
  }
  if (a.argc >= 1 && !w.number(1) && match_option(first, "bead")) {
    int b = 0;
    if (!index_argument(a, 1, bead_count, "a bead", "!No bead with index number `%s'", &b) ||
        !point_argument(a, 2, "a coordinate", &p) ||
        !no_more_arguments(a, 5, kTranslateForms))
      return;
    Vec3 d;
    // The bead picks the shift, but the whole link makes it: the named bead lands on the point and
    // the others keep their places relative to it.
    subtract_vector(d, p, bead_positions[b]);
    translate_knot_by(d);
    return;
  }
  if (a.argc >= 1 && !w.number(1) && match_option(first, "radially")) {
    double d = 0.0;
    if (real_argument(a, 1, "a distance", &d) && no_more_arguments(a, 2, kTranslateForms)) push_beads_radially(d);
    return;
  }
  if (a.argc >= 1 && !w.number(1) && (first.compare(0, 3, "min") == 0 || first.compare(0, 3, "max") == 0)) {
    double v = 0.0;
    // The word must be exactly `min` or `max` and one axis letter. Without the digit test `min0`
    // would pass as `minx`.
    if (first.size() != 4 || axis_index(first[3]) < 0 || std::isdigit(static_cast<unsigned char>(first[3]))) {
      unknown_option(a, 0, kTranslateForms);
      return;
    }
    if (a.argc < 2 || w.word(2) != "to") {
      complain(format_text("!%s needs `to' and a value: %s to V", first.c_str(), first.c_str()));
      return;
    }
    if (real_argument(a, 2, "a coordinate", &v) && no_more_arguments(a, 3, kTranslateForms))
      translate_extreme_to(first, v);
    return;
  }
  if (a.argc >= 1 && !w.number(1) && !match_option(first, "to")) {
    unknown_option(a, 0, kTranslateForms);
    return;
  }
  translate_components(a);
}

// ---- about ----

// Whether every component rotated, or complained.
bool rotate_all_components(char axis, int mode, double degrees) {
  // Modes other than 0 give each component its own centre, so the components turn in place and not
  // as one body. Mode 0 turns them all about the origin. The axis test is the one way
  // rotate_component fails, so a bad letter stops at the first component, before any bead has
  // moved.
  for (int c = 0; c < component_count; ++c)
    if (!rotate_component(c, axis, mode, degrees)) {
      complain("!unknown axis of rotation");
      return false;
    }
  return true;
}

void about_command(CommandArgs& a) {
  const Words w{a};
  if (a.argc >= 1 && match_option(w.word(1), "inunits")) {
    if (no_more_arguments(a, 2, "about inunits [ANGLE-WITH-UNIT]")) set_angle_unit(a.argc >= 2 ? w.word(2) : std::string());
    return;
  }
  if (a.argc < 2) {
    complain("needs more arguments");
    return;
  }
  double angle = 0.0;
  if (!real_argument(a, 1, "an angle", &angle) || !no_more_arguments(a, 3, "about AXIS ANGLE [COMP|last]")) return;
  // The typed angle is in the current unit and the rotation works in degrees. A fraction replaces
  // this product entirely.
  double degrees = angle_unit * angle;
  const std::string& angle_word = w.word(2);
  // A fraction is of a whole turn whatever the unit.
  if (angle_word.size() >= 3 && angle_word.find('/') != std::string::npos &&
      !parse_turn_fraction(angle_word, &degrees))
    return;
  const std::string& axis = w.word(1);
  int mode = 0;
  // The second letter of the axis word picks the fixed point: b the middle of the bounding box, c
  // the centroid, f the first bead, anything else the origin. `zc` thus turns a component about a
  // line parallel to z through its centroid.
  if (axis.size() >= 2) mode = axis[1] == 'b' ? 3 : axis[1] == 'c' ? 2 : axis[1] == 'f' ? 1 : 0;
  const char letter = axis.empty() ? ' ' : axis[0];
  if (axis_index(letter) < 0) {
    complain("!unknown axis of rotation");
    return;
  }
  if (a.argc == 2) {
    rotate_all_components(letter, mode, degrees);
    return;
  }
  // A component past the end is said whatever the verbosity: the line would do nothing.
  int c = -1;
  if (!component_index(a, 2, "!no component with that number", &c)) return;
  rotate_component(c, letter, mode, degrees);
  knot_changed();
}

// ---- align ----

// Rows A1, A2, A3 as the rotation part of a view matrix (row r of the matrix is entry 4c + r).
void set_rotation_rows(Mat4& m, const std::array<Vec3, 3>& rows) {
  // Only the nine rotation entries are written, so whatever else the view matrix holds is kept.
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[static_cast<std::size_t>(4 * c + r)] = rows[static_cast<std::size_t>(r)][c];
}

void align_principal_axes(const std::string& option) {
  if (bead_count < 3) {
    complain("!too few beads");
    return;
  }
  if (option == "tosaved") {
    if (!axes_saved) {
      print_message("no axes saved\n");
      return;
    }
    snapshot();
    transform_to_frame(saved_axes[0], saved_axes[1], saved_axes[2]);
    par::dirty = 1;
    return;
  }
  Vec3 largest, second;
  const double ratio = find_knot_principal_axes(largest, second);
  saved_axes[0] = second;
  saved_axes[2] = largest;
  // The axis of the largest moment becomes z and the second becomes x. Taking z cross x for y, in
  // this order, makes the frame right-handed; the other order would mirror the link in the
  // alignment.
  compute_cross_product(saved_axes[1], largest, second);
  if (option == "ratio") {
    print_message(format_text("ratio of maximum to minimum moment is %.7g\n", ratio));
  } else if (option == "save") {
    print_message("saved the axes, to align another knot to\n");
    print_message("these axes, enter `align tosaved'\n");
    axes_saved = true;
  } else if (option == "view") {
    if (graphics_on) {
      // Here the frame goes into the view matrix and the beads stay where they are, so no snapshot
      // is needed.
      set_rotation_rows(view_matrix, saved_axes);
      if (par::verbose >= 2) print_message("rotating the view only\n");
    }
  } else if (option.empty() || option == "legacy" || option == "keep" || option == "wkeep") {
    snapshot();
    transform_to_frame(saved_axes[0], saved_axes[1], saved_axes[2]);
    if (graphics_on && option == "keep") {
      // V becomes V times the transpose of the alignment, so the picture stays as it was.
      Mat4 t = mat_identity();
      // t is the transpose of the alignment, which for perpendicular unit axes is also its
      // inverse. The beads have been multiplied by the alignment, so the view times t times the
      // new beads equals the old view times the old beads.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) t[static_cast<std::size_t>(4 * c + r)] = saved_axes[static_cast<std::size_t>(c)][r];
      const Mat4 v = view_matrix;
      Mat4 product = mat_multiply(v, t);
      // Copies back the rotation block alone and leaves the remaining entries of the view matrix
      // as they were.
      for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
          view_matrix[static_cast<std::size_t>(4 * c + r)] = product[static_cast<std::size_t>(4 * c + r)];
    } else if (graphics_on && option == "wkeep") {
      print_message("incorrect implementation\n");
    }
  }
  par::dirty = 1;
}

void align_triangle(const Words& w) {
  int i = 0, j = 0, k = 0;
  if (!integer_argument(w.a, 1, INT_MIN, INT_MAX, "a bead", &i) ||
      !integer_argument(w.a, 2, INT_MIN, INT_MAX, "a bead", &j) ||
      !integer_argument(w.a, 3, INT_MIN, INT_MAX, "a bead", &k) || !no_more_arguments(w.a, 4, "align triangle I J K"))
    return;
  if (i < 0 || j < 0 || k < 0 || i >= bead_count || j >= bead_count || k >= bead_count || i == j || j == k ||
      i == k) {
    complain("!bad values for parameters");
    return;
  }
  Vec3 a, b, n;
  // The normal comes from differences of beads, so it stays valid after the link is shifted below.
  subtract_vector(a, bead_positions[j], bead_positions[i]);
  subtract_vector(b, bead_positions[k], bead_positions[i]);
  compute_cross_product(n, a, b);
  // Three beads on one line span no plane: the frame would flatten the whole link.
  if (compute_length(n) == 0) {
    complain("!the three beads lie on one line");
    return;
  }
  Vec3 centroid;
  add_vector(centroid, bead_positions[i], bead_positions[j]);
  add_vector(centroid, centroid, bead_positions[k]);
  // The factor is -1/3 and not 1/3, so the sum turns into the shift that carries the centroid to
  // the origin.
  mult_vector(centroid, centroid, -1.0 / 3);
  snapshot();
  translate_knot_by(centroid);
  Vec3 u, v, nw;
  normalize_vector(nw, n);
  normalize_vector(u, bead_positions[i]);
  compute_cross_product(v, nw, u);
  transform_to_frame(u, v, nw);
}

// Turns the link so that the cylinder from bead N to the next bead points along z, or along DX DY
// DZ when given. With about_bead the turn is made around bead N, which ends where it was;
// otherwise it is made around the origin.
void align_cylinder(const Words& w, int argc, bool about_bead) {
  int n = 0;
  Vec3 target;
  if (!integer_argument(w.a, 1, INT_MIN, INT_MAX, "a cylinder", &n) ||
      (argc >= 3 && !point_argument(w.a, 2, "a coordinate", &target)) ||
      !no_more_arguments(w.a, 5, "align stick|cyl N [DX DY DZ]"))
    return;
  if (n < 0 || n >= bead_count) {
    complain("!Bad value for cylinder number.");
    return;
  }
  Vec3 d;
  subtract_vector(d, bead_positions[bead_next[n]], bead_positions[n]);
  if (compute_length(d) == 0) {
    complain_with_int("!cylinder %d has no length", n);
    return;
  }
  snapshot();
  // A copy and not a reference: the next line moves bead N to the origin, and the old place is
  // needed at the end to move back.
  const Vec3 anchor = bead_positions[n];
  if (about_bead) translate_knot_by(Vec3{-anchor.x, -anchor.y, -anchor.z});
  Vec3 u, v, dw;
  normalize_vector(dw, d);
  make_frame_from_direction(u, v, dw);
  transform_to_frame(u, v, dw);
  // The cylinder lies along z by now. Writing the link out in a frame whose third axis is the
  // target carries z onto the target. A target of length 0 has no direction, and the cylinder is
  // left along z.
  if (argc >= 5 && compute_length(target) > 0) {
    Vec3 tu, tv, tw;
    normalize_vector(tw, target);
    make_frame_from_direction(tu, tv, tw);
    transform_from_frame(tu, tv, tw);
  }
  if (about_bead) translate_knot_by(anchor);
}

// Turns the link about z so that the point (x, y) lies on the positive y axis. The angle is
// computed in degrees, so it is turned in degrees whatever the typed angle unit is.
void turn_point_to_y_axis(double x, double y) {
  rotate_all_components('z', 0, 90 - std::atan2(y, x) * kDegreesPerRadian);
}

void align_command(CommandArgs& a) {
  const Words w{a};
  const std::string& first = w.word(1);
  if (bead_count < 3) {
    if (par::verbose) print_message("nothing to align\n");
    return;
  }
  // The options of the principal axes, compared whole.
  auto axes_option = [&a]() {
    if (!no_more_arguments(a, 2, "align axes|ncaxes [ratio|save|view|legacy|keep|wkeep|tosaved]")) return false;
    const std::string& o = a.words[2];
    // An empty word is in the list because `align axes` without an option is the plain alignment.
    for (const char* known : {"", "ratio", "save", "view", "legacy", "keep", "wkeep", "tosaved"})
      if (o == known) return true;
    return unknown_option(a, 1, "ratio, save, view, legacy, keep, wkeep, tosaved");
  };
  if (match_option(first, "triangle")) {
    align_triangle(w);
  } else if (match_option(first, "axes") || match_option(first, "axis")) {
    // The words are checked before the centring, so a refused option leaves the link in place.
    // ncaxes below does the same alignment without centring first.
    if (axes_option() && centre_knot_by("mass")) align_principal_axes(w.word(2));
  } else if (match_option(first, "ncaxes") || match_option(first, "ncaxis")) {
    if (axes_option()) align_principal_axes(w.word(2));
  } else if (first == "save" || first == "tosaved") {
    if (no_more_arguments(a, 1, "align save, align tosaved")) align_principal_axes(first);
  } else if (match_option(first, "stick") || match_option(first, "cyl")) {
    // The first letter decides: `stick` turns around the bead, `cyl` around the origin.
    align_cylinder(w, a.argc, first[0] == 's');
  } else if (match_option(first, "crossing") || match_option(first, "xing")) {
    double x = 0, y = 0;
    int id = 0;
    if (!integer_argument(a, 1, 0, INT_MAX, "a crossing", &id) || !no_more_arguments(a, 2, "align xing N")) return;
    if (write_crossing_info(0, id, &x, &y, nullptr)) {
      snapshot();
      turn_point_to_y_axis(x, y);
    }
  } else if (match_option(first, "bead")) {
    int b = 0;
    if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a bead", &b) || !no_more_arguments(a, 2, "align bead N")) return;
    if (b < 0 || b >= bead_count) {
      complain_with_int("!bad value (%d) for bead number", b);
      return;
    }
    snapshot();
    turn_point_to_y_axis(bead_positions[b].x, bead_positions[b].y);
  } else {
    complain_with_string("!unknown option `%s' (choose from: triangle axes ncaxes save tosaved stick xing bead cyl)",
                         first.c_str());
  }
}

// ---- reflect ----

void reflect_knot(const std::string& letters, int component, int argc) {
  if (component_count < 1) return;
  if (argc < 1) {
    complain("!needs more arguments");
    return;
  }
  // Every letter is known before any is applied: a typing slip changes nothing.
  for (char c : letters)
    if (std::string("xyzrgGQW").find(c) == std::string::npos) {
      complain("Unknown option, choose from: x y z r g G W");
      return;
    }
  int from = 0, to = component_count - 1;
  if (argc >= 2) from = to = component;
  // One range of beads covers the chosen components, which relies on the components lying one
  // after another in the store.
  const int first = component_table[from].first, last = component_table[to].last;
  auto each = [&](auto&& f) {
    for (int i = first; i <= last; ++i) f(bead_positions[i]);
  };
  snapshot();
  // Lives outside the loop so that `g` can leave the centre for a later `G` in the same word. In
  // `gxG` with a box centred at x = 3, a bead at x = 5 goes to 2, then to -2, then to 1.
  Vec3 centre{};
  for (char c : letters) {
    switch (c) {
      case 'x': case 'y': case 'z': {
        const int k = c - 'x';
        each([k](Vec3& p) { p[k] = 0.0 - p[k]; });  // 0 - p: no -0 on the axis planes
        break;
      }
      case 'r': {
        Vec3 n;
        random_unit_vector(n);
        if (par::verbose >= 4) print_message(format_text("reflection plane (%f, %f, %f)\n", n.x, n.y, n.z));
        each([&n](Vec3& p) {
          // Takes away twice the part of p along the unit normal n, which mirrors p in the plane
          // through the origin perpendicular to n.
          const double t = 2 * compute_dot_product(p, n);
          p = Vec3{p.x - t * n.x, p.y - t * n.y, p.z - t * n.z};
        });
        break;
      }
      case 'g': {
        // The bounds start inside out, so that the first bead replaces both of them.
        Vec3 hi{-1e300, -1e300, -1e300}, lo{1e300, 1e300, 1e300};
        each([&](Vec3& p) {
          max_vector(hi, hi, p);
          min_vector(lo, lo, p);
        });
        average_vectors(centre, hi, lo);
        each([&centre](Vec3& p) { subtract_vector(p, p, centre); });
        break;
      }
      case 'G':
        // Without a "g" before it in the word there is no centre to put back.
        each([&centre](Vec3& p) { add_vector(p, p, centre); });
        break;
      case 'Q': {
        // The three choices are drawn once, before the beads are visited. Drawing them per bead
        // would tear the link apart rather than reflect it.
        const bool flip[3] = {rand_uniform() < 0.5, rand_uniform() < 0.5, rand_uniform() < 0.5};
        each([&flip](Vec3& p) {
          for (int k = 0; k < 3; ++k)
            if (flip[k]) p[k] = 0.0 - p[k];
        });
        break;
      }
      case 'W':
        if (compute_linking_numbers(0, 1, 0, 0, std::string(), std::string(), 0) >= 0) return;
        each([](Vec3& p) { p.z = 0.0 - p.z; });
        break;
    }
  }
  moved();
}

void reflect_command(CommandArgs& a) {
  int c = 0;
  if (!no_more_arguments(a, 2, "reflect LETTERS [COMP|last]")) return;
  // A component past the end is refused before the letters are looked at: it would reflect nothing.
  if (a.argc >= 2 && component_count >= 1 && !component_argument(a, 1, &c)) return;
  reflect_knot(a.words[1], c, a.argc);
}

// ---- scale ----

bool finite_factors(std::initializer_list<double> factors) {
  for (double f : factors)
    if (!std::isfinite(f)) {
      complain_with_double("!bad scale factor %f", f);
      return false;
    }
  // A factor of 0 puts every bead on a plane, a line or a point: no link is left to scale back.
  for (double f : factors)
    if (f == 0) {
      complain("!a scale factor of 0 flattens the link (a factor below 0 reflects it)");
      return false;
    }
  return true;
}

// The snapshot and the dirty flags are both handled here, so callers add neither. Coordinates are
// scaled about the origin, not about the centre of the component.
void scale_beads(int from, int to, double sx, double sy, double sz) {
  snapshot();
  for (int c = from; c <= to; ++c)
    for (int i = component_table[c].first; i <= component_table[c].last; ++i) {
      Vec3& p = bead_positions[i];
      p = Vec3{p.x * sx, p.y * sy, p.z * sz};
    }
  moved();
}

void scale_components(double sx, double sy, double sz) { scale_beads(0, component_count - 1, sx, sy, sz); }

// Words 1 to last are scale factors: a word that is no number (`inf' is a word) scales nothing.
bool factor_words(const Words& w, int last) {
  for (int k = 1; k <= last; ++k)
    if (!w.number(k)) {
      complain_with_string("!`%s' is not a scale factor", w.word(k).c_str());
      return false;
    }
  return true;
}

void scale_command(CommandArgs& a) {
  const Words w{a};
  if (a.argc == 0) {
    print_usage(
        "\nUsage:\n  scale S           (every coordinate times S)\n  scale keep S      (the same, the picture kept)\n"
        "  scale S1 S2 S3    (x, y and z apart)\n  scale S1 S2 S3 COMP   (only component COMP, or `last')\n");
    return;
  }
  if (component_count < 1) return;
  if (a.argc > 4) {
    complain("!Wrong number of arguments.");
    return;
  }
  if (a.argc == 2 && !w.number(1) && match_option(w.word(1), "keep")) {
    if (!w.number(2)) {
      complain_with_string("!`%s' is not a scale factor", w.word(2).c_str());
      return;
    }
    const double s = w.real(2);
    // Written as a negated comparison so that a value that is not a number is refused as well.
    if (!(s > 0)) {
      complain("!scale factor must be positive");
      return;
    }
    if (!finite_factors({s})) return;
    scale_components(s, s, s);
    // Coordinates grow by s and the view scale shrinks by s, so their product, the picture, stays
    // the same. With s = 2 a view scale of 0.4 becomes 0.2. The tube and bead radii have to grow
    // by s too, or they would look thinner.
    par::vscale /= s;
    par::scale = par::vscale;
    if (knot_drawing_mode & (drawing_bits::kSmoothTubes | drawing_bits::kCylinders)) {
      par::cyl_rad *= s;
      par::cradius *= s;
      par::sradius *= s;
    }
    if (knot_drawing_mode & drawing_bits::kBeads) {
      par::bead_radius *= s;
      par::bradius = par::bead_radius;
    }
    return;
  }
  if (a.argc == 2) {
    // Only keep takes two words: a second word after one factor would be dropped.
    complain(format_text("!`%s' is more than scale takes: scale S, scale keep S, scale S1 S2 S3 [COMP|last]",
                         w.word(2).c_str()));
    return;
  }
  if (a.argc == 1) {
    if (factor_words(w, 1) && finite_factors({w.real(1)})) scale_components(w.real(1), w.real(1), w.real(1));
    return;
  }
  if (!factor_words(w, 3) || !finite_factors({w.real(1), w.real(2), w.real(3)})) return;
  if (a.argc == 3) {
    scale_components(w.real(1), w.real(2), w.real(3));
    return;
  }
  int c = -1;
  if (!component_index(a, 3, "value %s is out of range", &c)) return;
  scale_beads(c, c, w.real(1), w.real(2), w.real(3));
}

// ---- fitto ----

// uniform: every coordinate scaled; otherwise only coordinate i.
void fit_to_extent(bool uniform, int i, int j, int k, double size) {
  if (size == 0) {
    complain("value should be non-zero");
    return;
  }
  Vec3 hi, lo;
  if (!centre_knot_by("", &hi, &lo)) return;
  const double e = std::max({hi[i], hi[j], hi[k]});
  // A link with no positive extent along the chosen axes cannot be brought to a size, so it is not
  // scaled. This also keeps the division below from seeing 0.
  if (!(e > 0)) return;
  const double f = size / e;
  snapshot();
  for (int b = 0; b < bead_count; ++b) {
    Vec3& p = bead_positions[b];
    if (uniform)
      mult_vector(p, p, f);
    else
      p[i] *= f;
  }
  moved();
}

void fit_knot_to_radius(double radius) {
  Vec3 hi, lo, centroid;
  knot_bbox_centroid_radius(hi, lo, centroid, nullptr);
  double far = 0;
  // The radius is that of the farthest bead from the centroid. Scaling about the centroid keeps it
  // in place: with a farthest bead at 4 and a wanted radius of 2 the distances halve.
  for (int b = 0; b < bead_count; ++b) far = std::max(far, compute_point_distance(bead_positions[b], centroid));
  if (!(far > 0)) return;
  snapshot();
  for (int b = 0; b < bead_count; ++b) {
    Vec3& p = bead_positions[b];
    Vec3 d;
    subtract_vector(d, p, centroid);
    mult_vector(d, d, radius / far);
    add_vector(p, centroid, d);
  }
  moved();
}

void project_beads_to_sphere(bool given, double radius) {
  if (!given) radius = 3.0;
  if (!(radius > 0) || !std::isfinite(radius)) {
    complain("Bad value for parameter.");
    return;
  }
  snapshot();
  for (int b = 0; b < bead_count; ++b) {
    Vec3& p = bead_positions[b];
    const double r = compute_length(p);
    // A bead at the origin has no direction and stays there. The others go along their rays to the
    // sphere, and since only beads are moved, the straight cylinders between them become chords
    // inside it.
    if (r > 0) mult_vector(p, p, radius / r);
  }
  moved();
}

// The smallest distance between two cylinders that share no bead; infinity when there is no
// such pair.
double min_cylinder_distance() {
  double best = std::numeric_limits<double>::infinity();
  for_each_nonadjacent_edge_pair([&best](int i, int, int j, int) {
    Vec3 cp, cq;
    best = std::min(best, compute_closest_approach(bead_positions[i], bead_positions[bead_next[i]],
                                                   bead_positions[j], bead_positions[bead_next[j]], cp, cq));
  });
  return best;
}

// Tries a range of scales and keeps the one at which a single relaxation step moves the beads
// least in total. The link is stored once and recalled before each trial scale, because a trial
// itself disturbs the beads.
void find_natural_size(const Words& w, int argc) {
  const bool keep_picture = w.word(1)[0] == 's';
  double from = 0.5, to = 2.0;
  int steps = 10;
  if ((argc >= 2 && !real_argument(w.a, 1, "a scale", &from)) || (argc >= 3 && !real_argument(w.a, 2, "a scale", &to)) ||
      (argc >= 4 && !integer_argument(w.a, 3, INT_MIN, INT_MAX, "a number of steps", &steps)) ||
      !no_more_arguments(w.a, 4, "fitto natsize|snatsize [FROM [TO [STEPS]]]"))
    return;
  if (!(from > 0) || !(to > 0) || !std::isfinite(from) || !std::isfinite(to)) {
    complain("!Scales must be positive numbers");
    return;
  }
  // At least 2 steps are needed because the spacing below divides by steps - 1.
  if (steps < 2 || steps > 108) {
    complain_with_int("!Bad value of `%d' for number of steps", steps);
    return;
  }
  if (par::verbose) {
    print_message("Looking for natural size of link with current dynamics settings,\n");
    print_message(format_text("scaling from %.2f to %.2f in %d steps.\n", from, to, steps));
  }
  const int drawing = par::Drawing;
  // Drawing is switched off so the trial positions are not shown; the old setting is put back
  // after the loop.
  par::Drawing = 0;
  snapshot();
  store_knot(".natsize");
  // The positions go to the scratch copy before the step, so that the displacement can be measured
  // against them afterwards.
  auto trial = [] {
    copy_positions_to_scratch();
    run_relaxation_steps(1);
    return total_displacement();
  };
  // The first trial runs on the link as it stands and sets the mark to beat at scale 1.
  double best_scale = 1.0, best = trial();
  if (par::verbose) print_message(format_text("%.2f:%.2f (current)  ", 1.0, best));
  for (int k = 0; k < steps; ++k) {
    // The scales are evenly spaced in the logarithm, so each is the same multiple of the one
    // before. The defaults 0.5 to 2 in 10 steps give a ratio of about 1.167, from exactly the
    // lower end at k = 0 to the upper end at k = 9, up to rounding.
    const double s =
        std::pow(10.0, std::log10(from) + (std::log10(to) - std::log10(from)) * k / (steps - 1));
    recall_knot(".natsize", 0, 0, 0);
    scale_all_beads(s);
    const double d = trial();
    // Strictly less, so on a tie the current size or the earlier scale stays the winner.
    if (d < best) {
      best = d;
      best_scale = s;
    }
    if (par::verbose) print_message(format_text("%.2f:%.2f \t", s, d));
  }
  par::Drawing = drawing;
  recall_knot(".natsize", 0, 0, 0);
  // An exact comparison works here: best_scale starts as the constant 1.0 and changes only when a
  // trial scale wins.
  if (best_scale == 1.0) {
    if (par::verbose) print_message("\nLink is close to natural size, not scaling.\n");
    return;
  }
  if (par::verbose) print_message(format_text("\nScaling link by %f", best_scale));
  if (keep_picture) {
    if (par::verbose)
      print_message(format_text(" and changing cyl-rad from %f to %f and scale from %f to %f\n", par::cyl_rad,
                                par::cyl_rad * best_scale, par::vscale, par::vscale / best_scale));
    par::cyl_rad *= best_scale;
    par::cradius = par::sradius = par::cyl_rad;
    par::vscale /= best_scale;
    par::scale = par::vscale;
  } else if (par::verbose) {
    print_message("\n");
  }
  scale_all_beads(best_scale);
  moved();
}

void fitto_unknown_option() {
  complain("!Unknown option (choose from: x y z npx npy npz radius mindist length avlength thickness)");
}

// The factor that makes a measure the wanted value; false after a complaint.
bool positive_target(double value) {
  if (value <= 0) {
    complain_with_double("!needs a positive argument, not %f", value);
    return false;
  }
  return true;
}

// Works for measures that grow in proportion to the link. A length of 8 that should be 12 gives a
// factor of 1.5. The test also catches infinity, which min_cylinder_distance returns when there is
// no pair of cylinders to measure.
void fit_measure(double wanted, double measure) {
  if (!(measure > 0) || !std::isfinite(measure)) {
    complain("!can't fit: the link has no such extent");
    return;
  }
  const double f = wanted / measure;
  scale_components(f, f, f);
}

void fitto_command(CommandArgs& a) {
  const Words w{a};
  if (component_count < 1) return;
  const std::string& option = w.word(1);
  // These two words come first because they take up to three numbers, while the other options take
  // one.
  if (a.argc >= 1 && (match_option(option, "natsize") || match_option(option, "snatsize"))) {
    find_natural_size(w, a.argc);
    return;
  }
  // A size below 0 would mirror the link as it scales it; 0 is answered by the fitting itself.
  double value = 0.0;
  if (a.argc == 0 || (a.argc == 1 && w.number(1))) {
    if (a.argc == 1 && !real_within(a, 0, 0.0, INFINITY, "a size", &value)) return;
    fit_knot_to_size(a.argc == 1, value);
    return;
  }
  if (a.argc == 1) {
    fitto_unknown_option();
    return;
  }
  const int axis = option.size() == 1 ? axis_index(option[0]) : -1;
  constexpr const char* kFittoForms = "fitto [SIZE], fitto OPTION VALUE, fitto natsize [FROM [TO [STEPS]]]";
  if (!no_more_arguments(a, 2, kFittoForms)) return;
  const bool radius = match_option(option, "radius");
  // `fitto 0 5` must not pass for an axis, so a digit is ruled out although axis_index knows it.
  const bool extent = (axis >= 0 && std::isalpha(static_cast<unsigned char>(option[0]))) || option == "npx" ||
                      option == "npy" || option == "npz";
  const bool measure = match_option(option, "sphere") || match_option(option, "mindist") ||
                       match_option(option, "length") || match_option(option, "avlength") ||
                       match_option(option, "thickness");
  if (!radius && !extent && !measure) {
    fitto_unknown_option();
    return;
  }
  // The measures answer a value of 0 or less themselves; a size below 0 would mirror the link.
  const bool read = radius ? positive_real(a, 1, "a radius", &value)
                    : extent ? real_within(a, 1, 0.0, INFINITY, "a size", &value)
                             : real_argument(a, 1, "a value", &value);
  if (!read) return;
  if (match_option(option, "mindist") && value < 0) {
    complain(format_text("!`%s' is not a distance of 0 or more (0: a little above the closest approach allowed)",
                         w.word(2).c_str()));
    return;
  }
  if (axis >= 0 && std::isalpha(static_cast<unsigned char>(option[0]))) {
    fit_to_extent(true, axis, axis, axis, value);
  } else if (option == "npx" || option == "npy" || option == "npz") {
    // The third letter names the axis. These forms scale that coordinate alone and change the
    // proportions, while plain x, y and z scale the link as a whole.
    const int i = option[2] - 'x';
    fit_to_extent(false, i, i, i, value);
  } else if (match_option(option, "radius")) {
    fit_knot_to_radius(value);
  } else if (match_option(option, "sphere")) {
    project_beads_to_sphere(true, value);
  } else if (match_option(option, "mindist")) {
    // A value of 0 stands for 2 percent more than par::close. An explicit distance is taken as
    // typed.
    const double d = value == 0 ? 1.02 * par::close : value;
    const double m = min_cylinder_distance();
    if (m == 0) {
      complain("!can't fit because shortest distance is zero!");
      return;
    }
    fit_measure(d, m);
  } else if (match_option(option, "length")) {
    if (positive_target(value)) fit_measure(value, total_length());
  } else if (match_option(option, "avlength")) {
    if (!positive_target(value)) return;
    int cylinders = 0;
    // Counts cylinders, not beads: a closed component has as many as beads and an open one has one
    // fewer. Beads 0 to 9 make 10 cylinders when closed and 9 when open.
    for (int c = 0; c < component_count; ++c)
      cylinders += component_table[c].last - component_table[c].first + (component_table[c].closed ? 1 : 0);
    if (cylinders > 0) fit_measure(value, total_length() / cylinders);
  } else if (match_option(option, "thickness")) {
    if (positive_target(value)) fit_measure(value, compute_thickness());
  } else {
    fitto_unknown_option();
  }
}

// ---- swirl, skew, stretch ----

void swirl_ends(double angle) {
  if (component_count < 1) {
    complain("!nothing to swirl");
    return;
  }
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  // The greatest distance of the link from the plane y = 0, on either side. Dividing the angle by
  // it makes the farthest end turn by exactly that angle: 45 degrees with y = 3 is 15 degrees per
  // unit.
  const double y = std::max(hi.y, -lo.y);
  if (y == 0) {
    complain("!extent is y-direction is zero, can't swirl");
    return;
  }
  swirl_about_axis('y', angle / y);
}

// The axis word of swirl: one letter (x, y, z, r a random axis, a the last one) or the number 0, 1
// or 2; any other word is named. A letter that is no axis is answered by the swirl itself.
bool swirl_axis_word(const CommandArgs& a, int index, char* letter) {
  const std::string& word = a.words[static_cast<std::size_t>(index) + 1];
  // A number is turned into its letter, so that swirl_about_axis deals with letters only. A single
  // letter is passed on unchecked.
  if (is_number_kind(a.kinds[static_cast<std::size_t>(index)])) {
    int k = 0;
    if (!integer_argument(a, index, 0, 2, "an axis number", &k)) return false;
    *letter = static_cast<char>('x' + k);
    return true;
  }
  if (word.size() != 1) {
    complain(format_text("!`%s' is not an axis of swirl: x, y, z, r (random), a (the last), 0, 1, 2, or ends",
                         word.c_str()));
    return false;
  }
  *letter = word[0];
  return true;
}

void swirl_command(CommandArgs& a) {
  const Words w{a};
  if (!no_more_arguments(a, 2, "swirl [ANGLE], swirl AXIS [ANGLE], swirl ends [ANGLE]")) return;
  double angle = 1.0;
  char letter = 'y';
  // A lone number is an angle and not an axis: `swirl 2` twists about y by 2 degrees per unit,
  // while `swirl 2 5` takes 2 for z and twists by 5.
  if (a.argc == 1 && w.number(1)) {
    if (real_argument(a, 0, "an angle", &angle)) swirl_about_axis('y', angle);
    return;
  }
  if (a.argc >= 1 && match_option(w.word(1), "ends")) {
    angle = 45.0;
    if (a.argc < 2 || real_argument(a, 1, "an angle", &angle)) swirl_ends(angle);
    return;
  }
  if (a.argc >= 1 && !swirl_axis_word(a, 0, &letter)) return;
  if (a.argc >= 2 && !real_argument(a, 1, "an angle", &angle)) return;
  swirl_about_axis(letter, angle);
}

// The factors of skew and stretch: above 1000 the polygon would need more refining than a line
// can wait for, and a link so widened is no longer the one that was there.
constexpr double kLargestDeformationFactor = 1000.0;

void skew_command(CommandArgs& a) {
  const Words w{a};
  if (component_count < 1) return;
  if (!no_more_arguments(a, 2, "skew [x|y|z] [FACTOR]")) return;
  const std::string& first = w.word(1);
  const bool named = first == "x" || first == "y" || first == "z";
  // Without an axis word the skew runs along z. The factor defaults to 2.
  const int d = named ? first[0] - 'x' : 2;
  double f = 2;
  if (a.argc == 1 && !named) {
    if (!w.number(1)) {
      complain(format_text("!`%s' is not an axis of skew: x, y or z (or a factor)", first.c_str()));
      return;
    }
    f = w.real(1);
  }
  if (a.argc == 2) {
    if (!named) {
      complain("!bad value for parameter");
      return;
    }
    if (!real_argument(a, 1, "a skew factor", &f)) return;
  }
  if (f > kLargestDeformationFactor) {
    // The factor is the last word of both forms that take one, so word(argc) names it. The default
    // of 2 cannot get here.
    complain(format_text("!`%s' is not a skew factor of %g or less", w.word(a.argc).c_str(), kLargestDeformationFactor));
    return;
  }
  if (par::Debug) print_message(format_text("skewing by %f in %d direction\n", f, d));
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  const double range = hi[d] - lo[d];
  // A link flat along the axis has no bottom and top to tell apart, and the map below divides by
  // this range.
  if (range == 0) {
    complain("!range is zero, ignoring");
    return;
  }
  if (!(f > 0)) {
    complain_with_double("!a skew factor of %g folds the link through itself (use a factor above 0)", f);
    return;
  }
  snapshot();
  // Measured once, before the deformation, so the map refers to the original extent even while the
  // beads are moving.
  const double low = lo[d];
  deform_keeping_knot_type(
      [=](const Vec3& p, double s) {
        // The scaling of the other two coordinates grows linearly from 1 at the lowest point to f
        // at the highest. With f = 3, range 4 and a point 2 above the bottom, s = 1 gives t = 2.
        // For f above 0 and s from 0 to 1, t stays positive within the range, so no cross-section
        // shrinks to a point or turns over.
        const double t = 1 + s * (p[d] - low) * (f - 1) / range;
        Vec3 q = p;
        for (int k = 0; k < 3; ++k)
          if (k != d) q[k] *= t;
        return q;
      },
      "skew");
  moved();
}

void stretch_command(CommandArgs& a) {
  const Words w{a};
  int axis = -1;
  if (a.argc >= 4) {
    const std::string& word = w.word(1);
    if (w.number(1))
      axis = w.integer(1) >= 0 && w.integer(1) <= 2 ? w.integer(1) : -1;
    else if (word.size() == 1 && word[0] >= 'x' && word[0] <= 'z')
      axis = word[0] - 'x';
  }
  if (axis < 0) {
    complain("!Usage: stretch [x|y|z] v1 v2 factor");
    return;
  }
  double v1 = 0, v2 = 0, factor = 0;
  if (!real_argument(a, 1, "a coordinate", &v1) || !real_argument(a, 2, "a coordinate", &v2) ||
      !real_within(a, 3, -INFINITY, kLargestDeformationFactor, "a stretch factor", &factor) ||
      !no_more_arguments(a, 4, "stretch x|y|z V1 V2 FACTOR"))
    return;
  // When V1 is above V2 the axis is reversed by sigma, so that the zone runs upward from lo to hi.
  // V1 is thus the end that stays fixed and the stretching pushes toward V2 and beyond.
  const double sigma = v1 > v2 ? -1 : 1, lo = sigma * v1, hi = sigma * v2;
  // With V1 equal to V2 the zone has no thickness and the map moves nothing, so the sign of the
  // factor does not matter then.
  if (!(factor > 0) && hi > lo) {
    complain_with_double("!a stretch factor of %g folds the link through itself (use a factor above 0)", factor);
    return;
  }
  snapshot();
  deform_keeping_knot_type(
      [=](const Vec3& p, double s) {
        const double f = 1 + s * (factor - 1);
        double t = sigma * p[axis];
        // Points past the zone shift by its growth, points inside are stretched from lo, and
        // points before it stay. With V1 = 1, V2 = 3 and factor 2 a coordinate of 2 becomes 3, 5
        // becomes 7 and 0 stays 0. The pieces meet at both ends of the zone, so the polygon is not
        // torn.
        if (t > hi)
          t = lo + f * (hi - lo) + (t - hi);
        else if (t >= lo)
          t = lo + f * (t - lo);
        Vec3 q = p;
        q[axis] = sigma * t;
        return q;
      },
      "stretch");
  moved();
}

// ---- rotsense ----

void print_rotation_senses() {
  print_message(format_text("rotation senses set to %c %c %c\n", rotation_senses[0], rotation_senses[1],
                            rotation_senses[2]));
}

// With no arguments this just prints the senses. `reset` calls itself once per axis with R.
void set_rotation_senses(const std::string& axis, const std::string& sense, int argc) {
  if (argc == 1 && axis == "reset") {
    for (const char* letter : {"x", "y", "z"}) set_rotation_senses(letter, "R", 2);
  } else if (argc == 2) {
    const int k = axis.empty() ? -1 : axis_index(axis[0]);
    if (k < 0) {
      complain("!unknown option");
      return;
    }
    rotation_senses[static_cast<std::size_t>(k)] = !sense.empty() && (sense[0] == 'r' || sense[0] == 'R') ? 'R' : 'L';
  }
  print_rotation_senses();
}

void rotsense_command(CommandArgs& a) {
  constexpr const char* kForms = "rotsense, rotsense reset, rotsense x|y|z L|R";
  if (!no_more_arguments(a, 2, kForms)) return;
  if (a.argc == 1 && a.words[1] != "reset") {
    unknown_option(a, 0, kForms);
    return;
  }
  // The sense is checked here, because set_rotation_senses takes every letter but r or R for L. A
  // missing sense reads as r, so lines without one pass the test.
  const char sense = a.argc == 2 && !a.words[2].empty() ? static_cast<char>(std::tolower(a.words[2][0])) : 'r';
  if (sense != 'l' && sense != 'r') {
    complain(format_text("!`%s' is not a sense of rotation: L (left-handed) or R (right-handed)", a.words[2].c_str()));
    return;
  }
  set_rotation_senses(a.words[1], a.words[2], a.argc);
}

// Puts back the starting values of the swirl axis and the senses. Saved alignment axes are left
// alone and survive a reset.
void reset_homeomorphisms() {
  swirl_axis = Vec3{0, 1, 0};
  rotation_senses = {'R', 'R', 'R'};
}
}  // namespace

namespace {
// The turn itself, without the undo snapshot: the axis index is valid, the component exists.
void turn_component_beads(int c, int k, int centre_mode, double degrees) {
  // The turned pair: sense R turns the first toward the second, right-handed about the axis.
  static constexpr int kPairs[3][2] = {{1, 2}, {2, 0}, {0, 1}};
  int i = kPairs[k][0], j = kPairs[k][1];
  // Swapping the pair reverses the direction of the turn, the same as negating the angle.
  if (rotation_senses[static_cast<std::size_t>(k)] == 'L') std::swap(i, j);
  const double t = degrees * M_PI / 180, s = std::sin(t), co = std::cos(t);
  const ComponentRecord& r = component_table[c];
  // Mode 0 matches none of the cases and leaves the centre at the origin.
  Vec3 centre{};
  if (centre_mode == 1) {
    centre = bead_positions[r.first];
  } else if (centre_mode == 2) {
    component_centroid(centre, c);
  } else if (centre_mode == 3) {
    Vec3 hi, lo;
    component_bounding_box(hi, lo, c);
    average_vectors(centre, hi, lo);
  }
  for (int b = r.first; b <= r.last; ++b) {
    Vec3& p = bead_positions[b];
    subtract_vector(p, p, centre);
    // Velocities are turned with the beads, so that they keep their direction relative to the
    // link. They are directions and not points, so the centre is neither taken from them nor added
    // to them.
    for (Vec3* q : {&p, &bead_velocities[b]}) {
      // Both old values are read before either is written, since each new coordinate needs both.
      // About z with sense R, 90 degrees takes (1,0) to (0,1).
      const double pi = (*q)[i], pj = (*q)[j];
      (*q)[i] = co * pi - s * pj;
      (*q)[j] = s * pi + co * pj;
    }
    add_vector(p, p, centre);
  }
}
}  // namespace

// False means an unknown axis and nothing else. A component that does not exist counts as success
// and changes nothing, not even the undo snapshot.
bool rotate_component(int c, char axis, int centre_mode, double degrees) {
  const int k = axis_index(axis);
  if (k < 0) return false;
  if (c < 0 || c >= component_count) return true;
  snapshot();
  turn_component_beads(c, k, centre_mode, degrees);
  moved();
  return true;
}

// Turns the link as one body about the origin, with the angle in the current angle unit, unlike
// rotate_component, which takes degrees. It takes no undo snapshot of its own.
bool rotate_knot_about(char axis, double angle) {
  const int k = axis_index(axis);
  if (k < 0) return false;
  for (int c = 0; c < component_count; ++c) turn_component_beads(c, k, 0, angle * angle_unit);
  moved();
  return true;
}

// Replaces each bead by its coordinates along u, v and w, which turns u into x, v into y and w
// into z. The three must be perpendicular unit vectors, or the link is sheared or scaled as well.
// The caller takes the undo snapshot.
void transform_to_frame(const Vec3& u, const Vec3& v, const Vec3& w) {
  for (int b = 0; b < bead_count; ++b) {
    // A copy, because all three new coordinates are computed from the old position.
    const Vec3 p = bead_positions[b];
    bead_positions[b] = Vec3{compute_dot_product(p, u), compute_dot_product(p, v), compute_dot_product(p, w)};
  }
  moved();
}

// Undoes transform_to_frame when given the same perpendicular unit vectors: x is carried to u, y
// to v and z to w.
void transform_from_frame(const Vec3& u, const Vec3& v, const Vec3& w) {
  for (int b = 0; b < bead_count; ++b) {
    const Vec3 p = bead_positions[b];
    for (int k = 0; k < 3; ++k) bead_positions[b][k] = p.x * u[k] + p.y * v[k] + p.z * w[k];
  }
  moved();
}

// Takes no undo snapshot, unlike scale_components, so find_natural_size can call it for every
// trial under its single one.
void scale_all_beads(double factor) {
  for (int b = 0; b < bead_count; ++b) mult_vector(bead_positions[b], bead_positions[b], factor);
  moved();
}

// The three different axes make the largest of them decide the factor. The fallback of 1.5 applies
// when no size was typed.
void fit_knot_to_size(bool given, double size) { fit_to_extent(true, 0, 1, 2, given ? size : 1.5); }

bool swirl_about_axis(char letter, double degrees_per_unit) {
  Vec3 axis;
  switch (letter) {
    case 'x': axis = Vec3{1, 0, 0}; break;
    case 'y': axis = Vec3{0, 1, 0}; break;
    case 'z': axis = Vec3{0, 0, 1}; break;
    case 'r': random_unit_vector(axis); break;
    case 'a': axis = swirl_axis; break;
    default:
      complain(format_text("!unknown axis `%c'", letter));
      return false;
  }
  // Remembered before the deformation runs, so a later `swirl a` uses this axis even if the swirl
  // reports failure.
  swirl_axis = axis;
  Vec3 u, v;
  // The perpendicular is normalized because the map below needs u, v and the axis to be unit
  // vectors; otherwise the radius would change with the turn.
  make_perpendicular(u, axis);
  normalize_vector(u, u);
  compute_cross_product(v, axis, u);
  if (par::Debug)
    print_message(format_text("swirling about the %c-axis (%.1f, %.1f, %.1f) by angle of %f degrees\n", letter,
                              axis.x, axis.y, axis.z, degrees_per_unit));
  snapshot();
  const double turn = degrees_per_unit * M_PI / 180;
  const bool done = deform_keeping_knot_type(
      [=](const Vec3& p, double s) {
        // Splits the point into a height h along the axis and polar coordinates around it. The
        // slice at height h turns rigidly by h times the turn per unit, so the slice through the
        // origin stays and the two sides turn opposite ways. Angles run from v toward u: about z,
        // at 90 degrees per unit, (1,0,1) goes to (0,-1,1).
        const double x = compute_dot_product(p, v), y = compute_dot_product(p, u), h = compute_dot_product(p, axis);
        const double r = std::hypot(x, y), phi = std::atan2(y, x) + s * turn * h;
        Vec3 q;
        for (int k = 0; k < 3; ++k) q[k] = r * std::cos(phi) * v[k] + r * std::sin(phi) * u[k] + h * axis[k];
        return q;
      },
      "swirl");
  // The flags are set whether or not the deformation succeeded; the return value tells the caller
  // which it was.
  moved();
  return done;
}

void register_homeomorphism_commands() {
  add_reset_step(ResetPlace::kShapes, reset_homeomorphisms);
  // Refinements that move the beads are checked as the deformations are.
  polygon_move_check_hook = polygon_move_keeps_knot_type;
  // So are the beads that a glue brings together.
  glue_move_check_hook = bead_may_move_onto;
  // The names between commas are spellings of one command and share a handler.
  register_command("centre,center,cent", centre_command);
  register_command("translate,trans,tran", translate_command);
  register_command("about", about_command);
  register_command("align", align_command);
  register_command("reflect,refl", reflect_command);
  register_command("scale", scale_command);
  register_command("fitto", fitto_command);
  register_command("swirl", swirl_command);
  register_command("skew", skew_command);
  register_command("stretch", stretch_command);
  register_command("rotsense", rotsense_command);
}
