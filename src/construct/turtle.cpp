/*
 * Reads a command string one character at a time and turns it into polylines in a Knot. run_turtle
 * resets the walk and builds the turn matrices from delta; each character then turns the
 * orientation, steps with or without drawing, or saves and restores the state. The pen flag links
 * these steps: a move, a push or a pop lifts it, and the next drawing step opens a new filament.
 * Limits are judged after the walk, and a failed walk returns no filaments. The command at the end
 * switches the centring flag, which each run copies at its start.
 */
#include "construct/turtle.h"

#include <climits>

#include <cctype>
#include <cmath>
#include <cstdio>

#include "core/argument_values.h"
#include "core/command_args.h"
#include "core/messages.h"

bool turtle_auto_centre = true;

namespace {
constexpr double kRadiansPerDegree = M_PI / 180.0;

using M3 = double[3][3];

void copy_matrix(M3& out, const M3& in) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = in[i][j];
}

void rz(M3& m, double degrees) {
  const double c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
  const M3 r = {{c, s, 0}, {-s, c, 0}, {0, 0, 1}};
  copy_matrix(m, r);
}

// From the identity, 90 degrees takes the first column, the spatial heading, from (1, 0, 0) to (0,
// 0, 1).
void ry(M3& m, double degrees) {
  const double c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
  const M3 r = {{c, 0, -s}, {0, 1, 0}, {s, 0, c}};
  copy_matrix(m, r);
}

// The first column stays (1, 0, 0), so a roll keeps the heading; it swings the other two axes, and
// so changes where later turns lead.
void rx(M3& m, double degrees) {
  const double c = std::cos(degrees * kRadiansPerDegree), s = std::sin(degrees * kRadiansPerDegree);
  const M3 r = {{1, 0, 0}, {0, c, -s}, {0, s, c}};
  copy_matrix(m, r);
}

// mat = mat x turn.
void turn_by(M3& mat, const M3& turn) {
  // The product is built aside because each row of mat is still being read while its entries are
  // computed. Multiplying on the right makes the turn act about the turtle's own axes, the columns
  // of mat, and not about the fixed ones.
  M3 out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      double s = 0;
      for (int k = 0; k < 3; ++k) s += mat[i][k] * turn[k][j];
      out[i][j] = s;
    }
  copy_matrix(mat, out);
}

void update_heading(Turtle& t) {
  TurtleState& s = t.state;
  if (t.spatial) {
    s.heading = Vec3{s.mat[0][0], s.mat[1][0], s.mat[2][0]};
  } else {
    s.heading = Vec3{std::cos(s.alpha * kRadiansPerDegree), std::sin(s.alpha * kRadiansPerDegree), 0.0};
  }
}

// The matrix is turned in the plane too, while the caller keeps alpha; the spatial flag decides
// which of them the heading is read from. Nothing in a run clears that flag again.
void turn(Turtle& t, const M3& m, bool spatial) {
  if (spatial) t.spatial = true;
  turn_by(t.state.mat, m);
  update_heading(t);
}

// Counts of what the walk drew; past a limit the walk cannot succeed, so nothing more is
// stored (a huge string never builds a huge knot only to throw it away) but the counts go on,
// for the failure text.
struct Drawn {
  int edges = 0;
  int filaments = 0;
  // The counts only grow, so once full stays full. With an edge limit of 1022, edge 1022 is still
  // stored and edge 1023 is only counted.
  bool full(const Turtle& t) const { return edges > t.edge_limit || filaments > t.filament_limit; }
};

// A drawing step by the vector: a new filament starts where the pen comes down.
void draw_step(Turtle& t, Knot& knot, Drawn& drawn, const Vec3& step) {
  Vec3& p = t.state.position;
  if (t.pen_up) {
    ++drawn.filaments;
    if (!drawn.full(t)) {
      knot.filaments.emplace_back();
      knot.filaments.back().addPoint(p.x, p.y, p.z);
    }
    t.pen_up = false;
  }
  p = Vec3{p.x + step.x, p.y + step.y, p.z + step.z};
  ++drawn.edges;
  // back() is valid here: not being full now means it was not full when the pen came down, so the
  // filament was opened then.
  if (!drawn.full(t)) knot.filaments.back().addPoint(p.x, p.y, p.z);
}

void move_step(Turtle& t, const Vec3& step) {
  Vec3& p = t.state.position;
  p = Vec3{p.x + step.x, p.y + step.y, p.z + step.z};
  t.pen_up = true;
}

void print_matrix(const char* name, const M3& m) {
  std::string text = std::string(name) + "\n";
  for (int i = 0; i < 3; ++i) text += format_text("%f %f %f \n", m[i][0], m[i][1], m[i][2]);
  std::fputs((text + "\n").c_str(), stdout);
}

// The unit steps of the lattice letters, or null for another letter.
const Vec3* lattice_step(char c) {
  // Static, because the caller gets pointers to them. Both cases of a letter give the same step;
  // run_turtle uses the case to choose between drawing and moving.
  static const Vec3 kN{0, 1, 0}, kE{1, 0, 0}, kW{-1, 0, 0}, kS{0, -1, 0}, kU{0, 0, 1}, kD{0, 0, -1};
  switch (c) {
    case 'N': case 'n': return &kN;
    case 'E': case 'e': return &kE;
    case 'W': case 'w': return &kW;
    case 'S': case 's': return &kS;
    case 'U': case 'u': return &kU;
    case 'D': case 'd': return &kD;
    default: return nullptr;
  }
}
}  // namespace

Knot run_turtle(Turtle& t, double delta, double alpha, const std::string& commands) {
  Knot knot;
  t.spatial = false;
  t.state.position = Vec3{};
  t.state.delta = delta;
  t.state.alpha = alpha;
  rz(t.tl, delta);
  rz(t.tr, -delta);
  ry(t.pd, delta);
  ry(t.pu, -delta);
  rx(t.rl, delta);
  rx(t.rr, -delta);
  rz(t.ta, 180.0);
  const M3 identity = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
  copy_matrix(t.state.mat, identity);
  update_heading(t);
  t.pen_up = true;
  t.good = true;
  t.auto_centre = turtle_auto_centre;
  Drawn drawn;
  for (char c : commands) {
    switch (c) {
      case 'F': case 'G': draw_step(t, knot, drawn, t.state.heading); break;
      case 'f': case 'g': move_step(t, t.state.heading); break;
      case '+': t.state.alpha -= t.state.delta, turn(t, t.tr, false); break;
      case '-': t.state.alpha += t.state.delta, turn(t, t.tl, false); break;
      case '&': turn(t, t.pd, true); break;
      case '^': turn(t, t.pu, true); break;
      case '\\': case '<': turn(t, t.rl, true); break;
      case '/': case '>': turn(t, t.rr, true); break;
      case '|': turn(t, t.ta, true); break;
      // Only the mode changes: the heading stays as it is until the next turn recomputes it, and
      // lattice letters are skipped from here on.
      case '\'': t.spatial = true; break;
      case '[': t.stack.push_back(t.state), t.pen_up = true; break;
      case ']':
        t.pen_up = true;
        if (t.stack.empty()) {
          t.good = false;
          knot.name = "stack underflow";
        } else {
          // The spatial flag is not part of the saved state, so a pop does not bring the walk back
          // to the plane.
          t.state = t.stack.back();
          t.stack.pop_back();
          t.good = true;
        }
        break;
      case ':':
        print_matrix("tl", t.tl);
        print_matrix("pd", t.pd);
        print_matrix("rl", t.rl);
        print_matrix("ta", t.ta);
        print_matrix("mat", t.state.mat);
        break;
      default:
        // Lattice steps count only in the plane and leave the heading alone: after N, an F still
        // goes the way it would have gone before.
        if (const Vec3* step = lattice_step(c); step && !t.spatial) {
          if (std::isupper(static_cast<unsigned char>(c))) draw_step(t, knot, drawn, *step);
          else move_step(t, *step);
        }
        break;
    }
  }
  const int filaments = drawn.filaments, edges = drawn.edges;
  if (filaments > t.filament_limit) {
    t.good = false;
    knot.name = format_text("too many filaments (%d)", filaments);
  }
  // Tested last, so when both limits are passed the text about edges is the one that remains.
  if (edges > t.edge_limit) {
    t.good = false;
    knot.name = format_text("too many edges (%d)", edges);
  }
  if (!t.good) {
    // Past a limit the stored filaments are only the beginning of the drawing, so none of them is
    // handed back.
    knot.filaments.clear();
  } else {
    for (Filament& f : knot.filaments) f.closeIfEndsMeet();
  }
  return knot;
}

// The one form is turtle centre [0|1|toggle]: another word used to do nothing without a word,
// and a word for the value read as 0.
void turtle_command(CommandArgs& a) {
  const char* const usage = "turtle centre [0|1|toggle]";
  // Word 0 is the command itself, so argument k is words[k + 1]: the value is argument 1 but
  // words[2].
  const std::string& w = a.words[1];
  if (!argument_given(a, 0, "centre [0|1|toggle]")) return;
  if (w != "centre" && w != "center") {
    unknown_option(a, 0, usage);
    return;
  }
  int value = 0;
  if (!no_more_arguments(a, 2, usage) ||
      (a.argc >= 2 && a.words[2] != "toggle" && !integer_argument(a, 1, INT_MIN, INT_MAX, "0, 1 or toggle", &value)))
    return;
  // Without a value the flag is only reported. Any integer but 0 turns it on, so 5 does the same
  // as 1.
  if (a.argc >= 2) {
    if (a.words[2] == "toggle") turtle_auto_centre = !turtle_auto_centre;
    else turtle_auto_centre = value != 0;
  }
  print_message_string(std::string("turtle auto-centring is ") + (turtle_auto_centre ? "on\n" : "off\n"));
}
