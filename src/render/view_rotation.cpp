/*
 * Keeps the rotation of the view in view_matrix and carries out the commands that change or report
 * it. The command handlers check the words and pass on to rotate_view, rotate_dir or
 * viewmatrix_body, which also call one another, so a preset or axis pair ends as six numbers in
 * viewmatrix_body. Angles handed to rotate_view are in the user's unit, and it converts them to
 * degrees just before turning. The absolute forms first go back to home_view_matrix, while a
 * single-axis turn adds to the present view. Changes are followed by view_changed, which asks for
 * a redraw and marks the pick matrices stale.
 */
#include "render/view_rotation.h"

#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/random_numbers.h"
#include "core/vectors.h"
#include "render/camera.h"

// While this is null, bake_view_rotation hands its rows to nobody and `rotate fix` only returns
// the view to home.
void (*bake_rotation_into_beads)(const double rows[3][3]) = nullptr;

namespace {
constexpr double kPi = 3.14159265358979323846;
// The position in the table is the N of `rotate preset N`. The first letter is the knot axis that
// points right, the second the one that points up, and upper case means the negative axis.
const char* const preset_axis_pairs[24] = {"xy", "xz", "xY", "xZ", "yx", "yz", "yX", "yZ", "zx", "zy", "zX", "zY",
                                           "Xy", "Xz", "XY", "XZ", "Yx", "Yz", "YX", "YZ", "Zx", "Zy", "ZX", "ZY"};
bool preset_note_shown = false;

void view_changed() {
  pick_matrices_stale = 1;
  par::dirty = 1;
}

// One turn by the given degrees (already in degrees, not user units) about a named axis:
// x, y, z and r about the knot's own axes, i, j and k about the screen's.
void turn_view(char axis, double degrees) {
  Vec3 a{0, 0, 0};
  switch (axis) {
    case 'x': case 'i': a.x = 1; break;
    case 'y': case 'j': a.y = 1; break;
    case 'z': case 'k': a.z = 1; break;
    default: random_unit_vector(a); break;
  }
  Mat4 r = mat_rotation(degrees, a.x, a.y, a.z);
  // The side of the product decides whose axes are meant: a turn on the left acts after the view
  // and so about the screen's axes, a turn on the right acts before it and so about the knot's.
  if (axis == 'i' || axis == 'j' || axis == 'k')
    view_matrix = mat_multiply(r, view_matrix);
  else
    view_matrix = mat_multiply(view_matrix, r);
}

// Angles that this file computes in degrees go through rotate_view, which applies the user's
// angle unit; dividing first keeps them the turns they were computed to be.
double in_user_units(double degrees) { return angle_unit != 0 ? degrees / angle_unit : degrees; }

// Mat4 is stored by columns, so row 1 is m[1], m[5], m[9]. Row 0 is the screen's right axis in
// knot coordinates, row 1 its up axis and row 2 the axis across the screen.
void row(const Mat4& m, int r, double out[3]) {
  out[0] = m[static_cast<std::size_t>(r)];
  out[1] = m[static_cast<std::size_t>(4 + r)];
  out[2] = m[static_cast<std::size_t>(8 + r)];
}

// Two rows are enough to replay the view, because viewmatrix_body computes the third as their
// cross product.
void print_replay_line() {
  double r0[3], r1[3];
  row(view_matrix, 0, r0);
  row(view_matrix, 1, r1);
  print_message(format_text("viewmatrix %s\n",
                            format_text("%f %f %f %f %f %f\n", r0[0], r0[1], r0[2], r1[0], r1[1], r1[2]).c_str()));
}

constexpr const char* kRotateForms =
    "rotate x|y|z|i|j|k|r ANGLE, rotate AZ AY AX, rotate RU (two axes such as xz), rotate dir X Y Z [UP], "
    "rotate home|fix|euler, rotate preset N, rotate incr AZ AY AX N D, rotate inunits UNIT";

// The words of the forms that name no axis, read before anything turns.
bool rotate_words_valid(const CommandArgs& a) {
  // The word list starts with the command itself but kinds, ints and doubles start with its first
  // argument: words[k] belongs to kinds[k - 1].
  const int count = a.argc;
  const std::string& first = a.words[1];
  if (!argument_given(a, 0, format_text("an option: %s", kRotateForms).c_str())) return false;
  // Before the numbers: "y" is also the word yes.
  if (first.size() == 1 && std::string("xyzijkr").find(first[0]) != std::string::npos)
    return no_more_arguments(a, 2, "rotate x|y|z|i|j|k|r ANGLE");
  if (is_number_kind(a.kinds[0]) && count >= 2) {
    if (!number_arguments(a, 0, "rotate AZ AY AX") || !no_more_arguments(a, 3, "rotate AZ AY AX")) return false;
    if (count < 3) {
      complain("!rotate needs three angles: rotate AZ AY AX");
      return false;
    }
    return true;
  }
  if (first == "incr") {
    if (!number_arguments(a, 1, "rotate incr AZ AY AX N D") || !no_more_arguments(a, 6, "rotate incr AZ AY AX N D"))
      return false;
    if (count < 6) {
      complain("!rotate incr needs five numbers: rotate incr AZ AY AX N D");
      return false;
    }
    return true;
  }
  if (first == "inunits")
    return argument_given(a, 1, "a unit: rotate inunits UNIT") && no_more_arguments(a, 2, "rotate inunits UNIT");
  if (match_option(first, "dir")) {
    // Only the coordinates that were typed are checked; with fewer than three, rotate_dir prints
    // its usage.
    for (int k = 1; k < count && k <= 3; ++k) {
      double v = 0;
      if (!real_argument(a, k, "a coordinate of the direction", &v)) return false;
    }
    return no_more_arguments(a, 5, "rotate dir X Y Z [UP-AXIS]");
  }
  if (first == "preset") {
    int index = 0;
    // A wrong count passes here because rotate_preset answers it with a usage line; it also checks
    // the range 0 to 23 itself.
    return count != 2 || integer_argument(a, 1, INT_MIN, INT_MAX, "a preset", &index);
  }
  if (first == "euler" || first == "norotate" || first == "home" || first == "identity" || first == "unit" ||
      first == "fix")
    return no_more_arguments(a, 1, format_text("rotate %s", first.c_str()).c_str());
  // Two-character words and a lone number are let through, since rotate_view complains about the
  // ones it cannot use: `rotate q7` fails in set_view_from_axis_pair.
  if (first.size() == 2 || is_number_kind(a.kinds[0])) return true;
  return unknown_option(a, 0, kRotateForms);
}

void rotate_command(CommandArgs& a) {
  int count = a.argc;
  if (count == 1 && a.words[1] == "euler") {
    double x, y, z;
    compute_euler_angles(&x, &y, &z, view_matrix);
    // Printed as z, y, x, the order in which `rotate AZ AY AX` takes its angles.
    print_message(format_text("%f %f %f\n", z, y, x));
    return;
  }
  if (count == 3 && is_number_kind(a.kinds[0]) && is_number_kind(a.kinds[1]) && is_number_kind(a.kinds[2])) {
    // Each turn multiplies on the right, so the result is home * Rz * Ry * Rx, the product that
    // compute_euler_angles takes apart.
    view_matrix = home_view_matrix;
    rotate_view("z", 2, a.doubles[0]);
    rotate_view("y", 2, a.doubles[1]);
    rotate_view("x", 2, a.doubles[2]);
    return;
  }
  // Fractions of a turn become plain numbers before the words are checked, so the later tests see
  // a number kind. The degrees are divided by the angle unit because rotate_view multiplies by it
  // again: with a unit of 2 degrees, 90 is stored as 45.
  for (int k = 1; k <= count; ++k) {
    std::string& w = a.words[static_cast<std::size_t>(k)];
    if (w.find('/') == std::string::npos) continue;
    double degrees;
    if (!parse_turn_fraction(w, &degrees)) return;
    a.doubles[static_cast<std::size_t>(k - 1)] = in_user_units(degrees);
    a.ints[static_cast<std::size_t>(k - 1)] = static_cast<int>(std::lround(a.doubles[static_cast<std::size_t>(k - 1)]));
    a.kinds[static_cast<std::size_t>(k - 1)] = kWordReal;
  }
  const std::string& first = a.words[1];
  if (!rotate_words_valid(a)) return;
  // An axis turns by an angle; without one there is nothing to turn by.
  if (count >= 1 && first.size() == 1 && std::string("xyzijkr").find(first[0]) != std::string::npos &&
      (count < 2 || !is_number_kind(a.kinds[1]))) {
    complain(format_text("!rotate %s needs an angle: rotate %s ANGLE (degrees, or a turn such as 1/4)", first.c_str(),
                         first.c_str()));
    return;
  }
  if (count >= 1 && first == "incr") {
    double n = a.doubles[4], d = a.doubles[5];
    if (d == 0) {
      complain("!illegal value of 0");
      return;
    }
    // Starting from home makes step N independent of the steps before it: `rotate incr 360 0 0 1
    // 4` gives 360 * 1 / 4 = 90 about z, and N = 2 gives 180, not a further turn on top.
    view_matrix = home_view_matrix;
    rotate_view("z", 2, a.doubles[1] * n / d);
    rotate_view("y", 2, a.doubles[2] * n / d);
    rotate_view("x", 2, a.doubles[3] * n / d);
    return;
  }
  if (count >= 1 && first == "inunits") {
    set_angle_unit(a.words[2]);
    return;
  }
  if (count >= 1 && match_option(first, "dir")) {
    // Only the first letter of the up-axis word counts, and y is the default. The count includes
    // the word dir, so X Y Z alone makes 4, the least that rotate_dir accepts.
    rotate_dir(a.words[5].empty() ? 'y' : a.words[5][0], count, a.doubles[1], a.doubles[2], a.doubles[3]);
    return;
  }
  rotate_view(first, count, a.doubles[1]);
}

void untransform_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "untransform")) return;
  // The shift is cleared here and the rotation by the identity option, which also requests the
  // redraw.
  par::trx = par::try_ = par::trz = 0;
  rotate_view("identity", 1, 0);
}

void viewmatrix_command(CommandArgs& a) {
  double v[6];
  for (int k = 0; k < 6; ++k) v[k] = a.doubles[static_cast<std::size_t>(k)];
  // Only the six-number form needs numbers throughout; with other counts viewmatrix_body goes by
  // the word and the count and ignores v.
  if (a.argc == 6)
    for (int k = 0; k < 6; ++k)
      if (!is_number_kind(a.kinds[static_cast<std::size_t>(k)])) {
        complain_with_string("!bad number `%s'", a.words[static_cast<std::size_t>(k + 1)].c_str());
        return;
      }
  viewmatrix_body(a.argc >= 1 ? a.words[1] : std::string(), a.argc, v);
}

void aug8_command(CommandArgs& a) {
  if (!no_more_arguments(a, 0, "aug8")) return;
  execute_command_line("date");
}
}  // namespace

// The value count includes the option word itself, so an axis pair comes with 1 and an axis with
// its angle with 2 or more. For preset, the angle carries the index.
void rotate_view(const std::string& option, int nvalues, double angle) {
  const std::string& o = option;
  if (o == "norotate" || o == "home" || o == "identity" || o == "unit") {
    view_matrix = home_view_matrix;
  } else if (o.size() == 2 && nvalues == 1) {
    set_view_from_axis_pair(o);
  } else if (o == "preset") {
    rotate_preset(static_cast<int>(std::lround(angle)), nvalues);
  } else if (o.size() == 1 && std::string("xyzijkr").find(o[0]) != std::string::npos && nvalues >= 2) {
    // The one place where the angle unit is applied; callers that computed degrees go through
    // in_user_units first.
    turn_view(o[0], angle * angle_unit);
  } else if (o == "fix") {
    // The bake reads view_matrix, so it has to come before the reset to home.
    bake_view_rotation();
    view_matrix = home_view_matrix;
  } else {
    complain_with_string("unknown option: %s", o.c_str());
  }
  view_changed();
}

// Turns the view so that the direction (x, y, z) comes to lie on the screen's z axis with the
// chosen knot axis upright. It first turns about the up axis to bring the direction into the
// vertical plane, then tilts about the screen's horizontal axis. For 1 1 1 with y up, that is -45
// degrees about y, then 90 - 54.74 = 35.26 about i.
void rotate_dir(char up, int nvalues, double x, double y, double z) {
  if (nvalues < 4) {
    for (const char* line : {"\nUsage: \n", "  rotate dir X Y Z [UP-AXIS]\n",
                             "  where optional UP-AXIS is `x', `y' or `z' (default is y)\n", "  examples:\n",
                             "    rotate dir 1 1 1\n", "    rotate dir -1 .7 1.4 x\n"})
      print_message(line);
    return;
  }
  // A null vector has no direction, and its length is a divisor further down.
  if (x == 0 && y == 0 && z == 0) {
    complain("!null vector specified for view direction!");
    return;
  }
  char axis;
  if (up == 'x' || up == '0')
    axis = 'x';
  else if (up == 'y' || up == '1')
    axis = 'y';
  else if (up == 'z' || up == '2')
    axis = 'z';
  else {
    complain(format_text("!unknown axis `%c', use one of `x', `y' or 'z'", up));
    return;
  }
  double a, b, c, ref[3] = {0, 0, 0}, base;
  // Here c is the component along the up axis, and a and b are the two across it, ordered so that
  // atan2(a, b) is the angle about that axis.
  if (axis == 'y') {
    a = x, b = z, c = y;
  } else if (axis == 'x') {
    a = z, b = y, c = x;
  } else {
    a = y, b = x, c = z;
  }
  if (par::verbose >= 1)
    print_message(format_text("rotating view to direction (%f, %f, %f) with %c-axis up\n", x, y, z, axis));
  // From home the result depends on the direction alone, not on the present view. For x or z up,
  // the turns below first bring that axis upright, and base makes up for the heading they leave.
  view_matrix = home_view_matrix;
  if (axis == 'x') {
    ref[0] = 1;
    rotate_view("z", 2, in_user_units(90));
    base = 90;
  } else if (axis == 'z') {
    ref[2] = 1;
    rotate_view("x", 2, in_user_units(-90));
    rotate_view("z", 2, in_user_units(180));
    base = 90;
  } else {
    ref[1] = 1;
    base = 0;
  }
  // A direction along the up axis has no heading to take from a and b, so only the quarter-turn
  // tilt remains: 0 1 0 with y up turns 90 about i, and 0 -1 0 turns -90.
  if (a == 0 && b == 0) {
    rotate_view("i", 2, in_user_units(c > 0 ? 90 : -90));
    return;
  }
  rotate_view(std::string(1, axis), 2, in_user_units(base - std::atan2(a, b) * 180 / kPi));
  double n = std::sqrt(x * x + y * y + z * z);
  double dot = (x * ref[0] + y * ref[1] + z * ref[2]) / n;
  // Rounding can push the cosine slightly past 1, where acos would give NaN.
  dot = std::fmax(-1.0, std::fmin(1.0, dot));
  rotate_view("i", 2, in_user_units(90 - std::acos(dot) * 180 / kPi));
}

void set_view_from_axis_pair(const std::string& word) {
  auto axis_of = [](char c) { return c == 'x' || c == 'y' || c == 'z' || c == 'X' || c == 'Y' || c == 'Z'; };
  if (word.size() != 2 || !axis_of(word[0]) || !axis_of(word[1])) {
    complain_with_string(
        "!bad parameter %s, must be of form RU\n     where R and U are one of x y z X Y Z\n     R and U are right "
        "and up pointing axes, respectively\n     use upper case for negative axis",
        word.c_str());
    return;
  }
  char r = word[0], u = word[1];
  // Parallel axes would make the cross product, the third row of the matrix, zero.
  if (std::tolower(r) == std::tolower(u)) {
    complain(format_text("!axes must be perpendicular (%c and %c are parallel)", r, u));
    return;
  }
  double v[6] = {0, 0, 0, 0, 0, 0};
  // The letter gives the slot and its case the sign: `xZ` becomes 1 0 0 for right and 0 0 -1 for
  // up, from which viewmatrix_body derives 0 1 0 as the third row.
  v[std::tolower(r) - 'x'] = std::isupper(static_cast<unsigned char>(r)) ? -1 : 1;
  v[3 + std::tolower(u) - 'x'] = std::isupper(static_cast<unsigned char>(u)) ? -1 : 1;
  if (par::verbose >= 2) print_message(format_text("%f %f %f   %f %f %f\n", v[0], v[1], v[2], v[3], v[4], v[5]));
  viewmatrix_body("", 6, v);
}

void rotate_preset(int index, int nvalues) {
  if (nvalues != 2) {
    print_message("usage: rotate preset N   (where 0 <= N <= 23)\n");
    return;
  }
  if (index < 0 || index > 23) {
    complain_with_int("bad value of %d for preset index (should be from 0 to 23)", index);
    return;
  }
  set_view_from_axis_pair(preset_axis_pairs[index]);
  int a, b;
  // Picks two other presets as further examples for the note, different from each other and from
  // the chosen one. The draws are made even when the note has already been shown.
  do {
    a = rand_integer(0, 23);
    b = rand_integer(0, 23);
  } while (a == b || a == index || b == index);
  if (!preset_note_shown) {
    preset_note_shown = true;
    print_message("the `preset' option is deprecated, instead type something like:\n");
    print_message(format_text("rotate %s\nrotate %s\nrotate %s       <--- what you just selected\n",
                              preset_axis_pairs[a], preset_axis_pairs[b], preset_axis_pairs[index]));
  }
}

void viewmatrix_body(const std::string& word, int nvalues, const double v[6]) {
  if (nvalues == 1 && (word == "euler" || word == "angles" || word == "test")) {
    double x, y, z;
    compute_euler_angles(&x, &y, &z, view_matrix);
    // The test rebuilds the matrix from its own angles, so a correct decomposition leaves the
    // picture as it was.
    if (word == "test") {
      view_matrix = home_view_matrix;
      rotate_view("z", 2, in_user_units(z));
      rotate_view("y", 2, in_user_units(y));
      rotate_view("x", 2, in_user_units(x));
    }
    print_message("rotate norotate\n");
    print_message(format_text("rotate z %f\n", z));
    print_message(format_text("rotate y %f\n", y));
    print_message(format_text("rotate x %f\n", x));
    return;
  }
  if (nvalues == 0) {
    for (int r = 0; r < 3; ++r) {
      double w[3];
      row(view_matrix, r, w);
      print_message(format_text("%% %f %f %f\n", w[0], w[1], w[2]));
    }
    print_replay_line();
    return;
  }
  if (nvalues == 1) {
    for (const char* line : {"param vscale", "param ccmode", "param hst", "param cradius", "param sradius",
                             "param cradius"})
      execute_command_line(line);
    if (command_is_registered("mode")) execute_command_line("mode ?");
    // The untransform command also resets the rotation, so this line has to be printed before the
    // viewmatrix line that restores it.
    if (par::trx == 0 && par::try_ == 0 && par::trz == 0)
      print_message("untran\n");
    else
      execute_command_line("param tr");
    print_replay_line();
    return;
  }
  if (nvalues == 6) {
    const double* u = v;
    const double* w = v + 3;
    // The third row is the cross product of the first two. Nothing is rescaled: the matrix is a
    // pure rotation when right and up are perpendicular unit vectors, and the three lengths
    // printed at verbose 3 are then 1.
    double c[3] = {u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0]};
    if (par::verbose >= 3) {
      auto len = [](const double* p) { return std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]); };
      print_message(format_text("mag = (%f, %f, %f)\n", len(u), len(w), len(c)));
    }
    // Fills the rows of the 3 by 3 part in column storage; the remaining elements of view_matrix
    // keep their values.
    for (int k = 0; k < 3; ++k) {
      view_matrix[static_cast<std::size_t>(4 * k)] = u[k];
      view_matrix[static_cast<std::size_t>(4 * k + 1)] = w[k];
      view_matrix[static_cast<std::size_t>(4 * k + 2)] = c[k];
    }
    view_changed();
    return;
  }
  complain("!wrong number of arguments");
}

void bake_view_rotation() {
  double rows[3][3];
  row(view_matrix, 0, rows[0]);
  row(view_matrix, 1, rows[1]);
  const double* p = rows[0];
  const double* q = rows[1];
  rows[2][0] = p[1] * q[2] - p[2] * q[1];
  rows[2][1] = p[2] * q[0] - p[0] * q[2];
  rows[2][2] = p[0] * q[1] - p[1] * q[0];
  // Unit rows keep the bake from stretching the beads when the matrix has drifted from unit length
  // or was typed with few digits. A zero row is left alone rather than divided by zero.
  for (auto& r : rows) {
    double n = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    if (n > 0)
      for (double& x : r) x /= n;
  }
  if (bake_rotation_into_beads) bake_rotation_into_beads(rows);
}

void compute_euler_angles(double* x, double* y, double* z, const Mat4& m) {
  // m = Rz(a) Ry(b) Rx(c): element (2,0) is -sin b.
  double s = std::fmax(-1.0, std::fmin(1.0, -m[2]));
  double b = std::asin(s), a, c;
  // At b = 90 or -90 degrees the z and x turns act about the same line and only their combination
  // is determined. The z angle is set to 0 and x takes it all; the usual formulas would take atan2
  // of values that are nearly zero.
  if (std::fabs(m[2]) >= 1.0 - 1e-12) {
    a = 0;
    c = std::atan2(s * m[4], s * m[8]);
  } else {
    // Both elements of each pair carry the factor cos b, which is positive here and drops out of
    // atan2.
    a = std::atan2(m[1], m[0]);
    c = std::atan2(m[6], m[10]);
  }
  // Adding 0.0 turns a negative zero into zero, so reports never show "-0.000000".
  *z = a * 180 / kPi + 0.0;
  *y = b * 180 / kPi + 0.0;
  *x = c * 180 / kPi + 0.0;
}

// Gives the screen's axes in knot coordinates; a null pointer skips an axis the caller does not
// want.
void get_view_axes(double x[3], double y[3], double z[3]) {
  if (x) row(view_matrix, 0, x);
  if (y) row(view_matrix, 1, y);
  if (z) row(view_matrix, 2, z);
}

// The numbers stand in the order that `viewmatrix` reads, right axis then up axis, so the line
// restores the view to six decimals.
std::string format_view_rows() {
  double r0[3], r1[3];
  row(view_matrix, 0, r0);
  row(view_matrix, 1, r1);
  return format_text("%f %f %f %f %f %f\n", r0[0], r0[1], r0[2], r1[0], r1[1], r1[2]);
}

void register_transform_commands() {
  register_command("rotate,rota,rot", rotate_command);
  register_command("untran,untransform", untransform_command);
  register_command("viewmatrix", viewmatrix_command);
  register_command("aug8", aug8_command);
}
