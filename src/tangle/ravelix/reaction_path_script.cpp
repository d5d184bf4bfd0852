/*
 * Writes a command script that draws part of the knot distance graph, one component for each pair
 * of knots at distance one. The flags choose one of three ways to fill the edge list: a
 * neighbourhood, the shortest paths between two knots, or the first n knots. After that the code
 * is common: it makes the components, joins their ends where they share a knot, labels and colours
 * them, and adds the buttons. The main script goes out line by line through write_hopmeter_text,
 * while the two companion scripts gather in memory and are committed near the end. All three must
 * number the components alike, by position in the edge list.
 */
#include "tangle/ravelix/reaction_path_script.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "core/atomic_output.h"
#include "core/messages.h"
#include "tangle/ravelix/hopmeter.h"
#include "tangle/ravelix/rational_knot_table.h"
#include "tangle/ravelix/solver_solutions.h"

namespace {
constexpr int kSlots = kRationalKnotSlots;
// Indexed by Edge::cls, so a class has to stay within 0 to 7; the code that makes edges caps it
// with min(..., 7) or uses a constant.
const char* const kClassColours[8] = {"red", "orange", "yellow", "green", "blue", "purple", "SaddleBrown", "SlateGray"};

// A component of the drawing: from and to are knot slots, for its first and last bead, and cls
// picks its colour.
struct Edge {
  int from = 0, to = 0, cls = 0;
};
// Where a knot first appeared: the component, and whether it sits on that component's first or
// last bead. Later components with the same knot are glued to this bead.
struct KnotPlacement {
  bool placed = false;
  int component = 0;
  bool first_bead = false;
};
struct Position {
  double x = 0, y = 0, z = 0;
};

// A companion script: kept in memory and put in place whole, so that a run that stops never
// leaves half a script for the buttons to read. The path is made absolute: the constructor
// program that also writes these has no write list.
struct CompanionScript {
  AtomicOutput out;
  std::string text;
  // The failure text is a printf format that takes the path as its one %s. When opening fails, the
  // output stays closed, add and finish then do nothing, and the main script is still written.
  void start(const std::string& p, const char* failure) {
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(p, ec);
    if (ec || !out.open(absolute.string(), AtomicOutput::Mode::kReplace, false, true))
      std::fprintf(stderr, failure, p.c_str());
  }
  void add(const std::string& s) {
    if (out.is_open()) text += s;
  }
  void finish() {
    if (!out.is_open()) return;
    // A short write has to be marked with fail() before commit() is called, so that the commit
    // knows the text is incomplete.
    if (std::fwrite(text.data(), 1, text.size(), out.file()) != text.size()) out.fail();
    out.commit();
  }
};

bool rational(const std::int32_t* P, const std::int32_t* Q, int k) {
  return (P[k] != 0 || Q[k] != 0) && Q[k] != kNonRationalMarker;
}

// A fraction without a row in the name table still gets a usable label and command, made from the
// bare p/q.
std::string knot_name(const std::int32_t* P, const std::int32_t* Q, int k, int flags, std::string* command) {
  std::string name;
  if (!name_rational_knot(name, command, flags, P[k], Q[k])) {
    name = format_text("%d/%d", P[k], Q[k]);
    if (command) *command = format_text("tangle (%d/%d)", P[k], Q[k]);
  }
  return name;
}
}  // namespace

int write_reaction_path_script(int a0, int a1, const std::int32_t* P, const std::int32_t* Q, int flags, int a3, int a4,
                               const std::string& scratch_directory, int file_number) {
  // The script names its companions and its saved link by their paths in the scratch folder,
  // so the folder's path has to stay one word inside a quoted button command.
  if (scratch_directory.empty() || scratch_directory.find_first_of(" \t\"';#%\\") != std::string::npos) {
    // Nothing is wrong with the table: it stays loaded.
    hopmeter_error_text = format_text("the scratch folder `%s' can't be named in a command line", scratch_directory.c_str());
    return 0;
  }
  const std::string temp_name = format_text("%s/__3drpTemp%02d.k", scratch_directory.c_str(), file_number);
  // The neighbourhood flag wins when both 16 and 32 are set.
  const bool neighbourhood = (flags & 16) != 0, shortest = !neighbourhood && (flags & 32) != 0;
  const bool plane = (flags & 128) != 0;
  // Only shortest paths in the plane layout get computed coordinates. The other modes start from
  // jittered lines and relax, even with the plane flag, which there just drops the force lines and
  // turns the glue commands into "nop".
  const bool relax = !(shortest && plane);
  const char* glue = plane ? "nop" : "glue";
  const char* prefix = neighbourhood ? "neigh" : shortest ? "spath" : "rpath";
  auto out = write_hopmeter_text;
  const std::string skeinora_head = "% Skeinora\n% no temp files\n";

  std::vector<Edge> edges;
  // K is the number of beads per component. The values b1 to b4 are the arguments the finished
  // script passes on in its buttons and its memo line, so each mode must set them to something
  // that reproduces its own graph.
  int K = 5, focus = 0, b1 = 0, b2 = 0, b3 = a3, b4 = a4, n = 0, distance = 0, graph_knots = 0;
  std::vector<Position> positions;
  std::string name_a, name_b;
  if (neighbourhood) {
    if (a0 < 0 || a0 >= kSlots) {
      set_hopmeter_error(format_text("bad value of %d for knot index", a0));
      return 0;
    }
    if (a1 <= 0) {
      set_hopmeter_error(format_text("bad value of %d for distance", a1));
      return 0;
    }
    out(skeinora_head);
    // -1 means outside the neighbourhood, 0 the focus knot, 1 a knot at distance one from it.
    std::vector<int> mark(kSlots, -1);
    mark[static_cast<std::size_t>(a0)] = 0;
    for (int k = 0; k < kSlots; ++k)
      if (k != a0 && knot_distance_flag(a0, k)) mark[static_cast<std::size_t>(k)] = 1;
    // The sum is formed in 64 bits because a1 has no upper limit here. With a0 = 5 and a1 = 20,
    // slots 0 to 24 are examined; the focus is among them, since a1 is at least 1.
    const int W = static_cast<int>(std::min<long long>(static_cast<long long>(a0) + a1, kSlots));
    if (W < 1) {
      set_hopmeter_error("Graph has no edges!");
      return 0;
    }
    for (int k = 0; k < W; ++k)
      if (mark[static_cast<std::size_t>(k)] >= 0) std::fprintf(stderr, "%d/%d:%d ", P[k], Q[k], mark[static_cast<std::size_t>(k)]);
    // An edge takes the smaller mark of its two ends: edges at the focus get class 0, and edges
    // between two of its neighbours get class 1.
    for (int k = 0; k < W; ++k)
      for (int m = k + 1; m < W; ++m)
        if (mark[static_cast<std::size_t>(k)] >= 0 && mark[static_cast<std::size_t>(m)] >= 0 && knot_distance_flag(k, m))
          edges.push_back({k, m, std::min({mark[static_cast<std::size_t>(k)], mark[static_cast<std::size_t>(m)], 7})});
    focus = a0;
    b1 = b2 = W;
  } else if (shortest) {
    out(skeinora_head);
    int pA = a0, qA = a1, pB = a3, qB = a4;
    // With flag 64, a0 and a1 are slot numbers and a3 and a4 are ignored; the fractions are read
    // from the table instead.
    if (flags & 64) {
      if (a0 < 0 || a0 >= kSlots || a1 < 0 || a1 >= kSlots) {
        set_hopmeter_error(format_text("bad value of %d for knot index", (a0 < 0 || a0 >= kSlots) ? a0 : a1));
        return 0;
      }
      pA = P[a0], qA = Q[a0], pB = P[a1], qB = Q[a1];
    }
    // A straight segment between two computed positions needs just its two end beads.
    if (plane) K = 2;
    if (pA == 0 || qA == 0 || pB == 0 || qB == 0) {
      set_hopmeter_error("Illegal value of 0 for one or more parameters");
      return 0;
    }
    // Comparing cross products in 64 bits avoids division and overflow, and treats 5/2 and -5/-2
    // as the same fraction.
    if (static_cast<long long>(qB) * pA == static_cast<long long>(pB) * qA) {
      set_hopmeter_error(format_text("Knot %d/%d is the same as knot %d/%d\n", pA, qA, pB, qB));
      return 0;
    }
    bool ok = false;
    const int ka = find_rational_knot(pA, qA, ok);
    if (!ok) return 0;
    const int kb = find_rational_knot(pB, qB, ok);
    if (!ok) return 0;
    // find_rational_knot hands back q for a positive p but can't change p itself, so the sign is
    // dropped here. Without this, -5/3 would be carried on as -5/-3.
    if (pA < 0) pA = -pA;
    if (pB < 0) pB = -pB;
    if (!name_rational_knot_bracketed(name_a, pA, qA)) name_a = format_text("%d/%d", pA, qA);
    if (!name_rational_knot_bracketed(name_b, pB, qB)) name_b = format_text("%d/%d", pB, qB);
    out(format_text("echo\necho \"Finding paths between %s and %s (knots #%d and #%d in table)\"\n", name_a.c_str(),
                    name_b.c_str(), ka, kb));
    std::vector<int> adjacency;
    // The nodes are indexed by slot, and adjacency is a square matrix of kSlots by kSlots. An
    // empty result means the graph could not be built.
    const std::vector<DistanceNode> nodes = build_distance_graph(distance, graph_knots, ka, kb, adjacency);
    if (nodes.empty()) return 0;
    // The limit applies to relaxed drawings only, as the plane layout has its coordinates already.
    // The mode for the first n knots has the same bound of 127.
    if (relax && graph_knots >= 127) {
      set_hopmeter_error(format_text("Graph is excessively large with %d knots!", graph_knots));
      return 0;
    }
    if (!relax) {
      // Each level of distance from the first knot is a row, its knots side by side.
      positions.assign(kSlots, {});
      // Two passes are needed: the first counts the knots of each level, so that the second can
      // centre the row while it hands out places.
      std::vector<int> on_level(static_cast<std::size_t>(distance) + 1, 0), seen(static_cast<std::size_t>(distance) + 1, 0);
      for (const DistanceNode& node : nodes)
        if (node.visited && node.distA <= static_cast<std::uint32_t>(distance)) ++on_level[node.distA];
      for (const DistanceNode& node : nodes) {
        if (!node.visited || node.distA > static_cast<std::uint32_t>(distance)) continue;
        const int level = static_cast<int>(node.distA), slot = seen[node.distA]++;
        // Three knots on a level land at x = -4, 0 and 4. With distance 2, levels 0, 1 and 2 lie
        // at y = 9, 0 and -9, so the drawing is centred on the origin.
        positions[static_cast<std::size_t>(node.index)] = {4.0 * slot - 2.0 * (on_level[node.distA] - 1),
                                                           4.5 * distance - 9.0 * level, 0.0};
      }
    }
    for (int k = 0; k < kSlots; ++k)
      for (int m = k + 1; m < kSlots; ++m)
        if (adjacency[static_cast<std::size_t>(k) + kSlots * static_cast<std::size_t>(m)]) {
          // Edges point away from the first knot, so a component's first bead is on the knot
          // nearer to it. The shared class 3 matters little, as the closing part recolours all
          // components.
          const bool forward = nodes[static_cast<std::size_t>(k)].distA <= nodes[static_cast<std::size_t>(m)].distA;
          edges.push_back({forward ? k : m, forward ? m : k, 3});
        }
    focus = 0;
    b1 = pA, b2 = qA, b3 = pB, b4 = qB;
  } else {
    out(skeinora_head);
    // Too small a count is raised to 3, and 127 or more is refused below, which leaves 3 to 126. A
    // bead count of 0 means 5; negative counts and 1 to 3 get the usage text.
    n = std::clamp(a0, 3, kSlots);
    K = a1 == 0 ? 5 : a1;
    if ((a1 >= 1 && a1 <= 3) || a1 < 0) {
      out("echo;echo Usage: ravelix 3drpath nknots nbeads\necho nknots is the number of knots examined\n"
          "echo nbeads is number of beads per component (defaults to 5 if omitted)\n");
      return 0;
    }
    if (n >= 127) {
      out("echo\necho\necho *** nknots should be less than 127\necho\n");
      return 0;
    }
    for (int k = 0; k < n; ++k)
      for (int m = k + 1; m < n; ++m)
        if (knot_distance_flag(k, m)) edges.push_back({k, m, std::min(k, 7)});
    focus = 0;
    b1 = b2 = -n;
  }
  if (edges.empty()) {
    set_hopmeter_error("Graph has no edges!");
    return 0;
  }
  const int E = static_cast<int>(edges.size());
  int move_component = 0;
  char end_letter = 'b';
  for (int c = 0; c < E; ++c) {
    // The first component that touches the focus knot is noted with the end at which the knot
    // sits, 'b' for the first bead and 'e' for the last. Function 1 uses this pair in its trans
    // command.
    if (edges[static_cast<std::size_t>(c)].from == focus || edges[static_cast<std::size_t>(c)].to == focus) {
      move_component = c;
      end_letter = edges[static_cast<std::size_t>(c)].from == focus ? 'b' : 'e';
      break;
    }
  }
  // The product is taken in 64 bits, so the test holds for a huge K, and it must come before beads
  // is computed as an int. With K = 5, up to 6000 edges pass.
  if (static_cast<long long>(K) * E > 30000) {
    set_hopmeter_error("bead limit exceeded");
    return 0;
  }
  const int beads = K * E;
  CompanionScript images, annote;
  const std::string images_name = format_text("__3drpImages%02d.sks", file_number);
  const std::string annote_name = format_text("__3drpAnnote%02d.sks", file_number);
  const std::string images_path = scratch_directory + "/" + images_name;
  images.start(images_path, "Can't open images file `%s'\n");
  annote.start(scratch_directory + "/" + annote_name, "Can't open annote file `%s'\n");

  out("reset all\nsilent=t\nverbose=f\n");
  out(format_text("txt init\ntxt font %d\ntxt centre\ndelete all\nsilent=t\n\nfixcofm=t\ncyl-rad=.1\nclust=.4\n\n", 2));
  out(format_text("alloc bead %d\nalloc comp %d\n", std::max(beads, 3000), std::max(E, 1000)));
  out(format_text("go beadlimit %d\n\n", std::max(beads, 3000)));
  out("dstep=7\nitsave=t\n");
  if (!plane) out("force 1\ncoll a\nvelf=t\n");
  out(format_text("new=f\nline num %d\n", K));
  // A relaxed drawing starts as one line copied for the other edges and then scattered. The plane
  // drawing writes a line per edge, in edge order, so component c is edge c either way.
  if (relax) {
    out("mode sk\nline\n");
    // `dupl` wants to be told what to copy: the one line made just before, E - 1 times.
    if (E >= 2) out(format_text("#%d dupl last\n", E - 1));
    out("jitter 999999\nfitto 12\n");
  } else {
    out("mode ck\n");
    for (const Edge& e : edges) {
      const Position &u = positions[static_cast<std::size_t>(e.from)], &v = positions[static_cast<std::size_t>(e.to)];
      out(format_text("line %f %f %f %f %f %f\n", u.x, u.y, u.z, v.x, v.y, v.z));
    }
  }
  // Function 1 is what the "fix positions" button runs: it stops the motion, fixes the glued
  // beads, aligns the drawing and saves it to the temporary file.
  out(format_text("func silent\nfunc 1 \"go 0;%s fix;align ax;trans %ccomp %d 0 0 0;select on;untran;save "
                  "%s LOCC\"\n",
                  glue, end_letter, move_component, temp_name.c_str()));

  const std::string version = format_text("%% Hopmeter Version %s\n", kRavelixBuildDate);
  images.add(version);
  if (neighbourhood)
    images.add(format_text("%% %s%03d-%d\n%% %d %d\n", prefix, a0, a1, P[a0], Q[a0]));
  else if (shortest)
    images.add(format_text("%% %s\n%% %d %d %d %d\n%% %d %d %d\n", prefix, b1, b2, b3, b4, distance, graph_knots, E));
  else
    images.add(format_text("%% %s%03d\n", prefix, n));
  // The drawing is saved first because the commands that follow load or build single knots in its
  // place. The last lines of this companion load the same file to bring it back.
  images.add(format_text("save %s LOCC\nparsave\ncolour off\nscenery init\nscenery offset 0 0 .5\n",
                         temp_name.c_str()));
  annote.add(version);
  annote.add(format_text("txt init\ntxt font %d\ntxt centre\n\n", 2));
  annote.add("txt voff 0.0 0.6 .6\n");
  out("txt voff 0.0 0.6 .6\nselect init\n");
  annote.add("select init\n");

  std::vector<KnotPlacement> placed(kSlots);
  auto both = [&](const std::string& s) {
    out(s);
    annote.add(s);
  };
  for (int c = 0; c < E; ++c) {
    const int u = edges[static_cast<std::size_t>(c)].from, v = edges[static_cast<std::size_t>(c)].to;
    std::string cmd_u, cmd_v;
    const std::string name_u = knot_name(P, Q, u, flags, &cmd_u), name_v = knot_name(P, Q, v, flags, &cmd_v);
    // The solver takes fractions, so an edge gets a solve action only when both its ends have one.
    if ((P[v] != 0 || Q[v] != 0) && rational(P, Q, u) && Q[v] != kNonRationalMarker)
      both(format_text("select action %d \"set A/B to %d/%d and Z/V to %d/%d and solve\" \"txt init;scenery off;select "
                       "off;mode s;colour off;ravelix %d %d %d %d\"\n",
                       c, P[u], Q[u], P[v], Q[v], P[u], Q[u], P[v], Q[v]));
    else
      both(format_text("select action %d \"not solvable\"\n", c));
    // Each end: glued to the bead where the knot was first placed, or placed and labelled here.
    for (int end = 0; end < 2; ++end) {
      const int k = end == 0 ? u : v;
      const char letter = end == 0 ? 'b' : 'e';
      const char* here = end == 0 ? "f" : "l";
      KnotPlacement& pl = placed[static_cast<std::size_t>(k)];
      if (pl.placed) {
        // If a knot was first placed on the last bead of component 0 and now starts component 3,
        // this writes "glue l0 f3". In the plane layout of shortest paths both beads already have
        // the same coordinates, so "nop" is enough.
        out(format_text("%s %s%d %s%d\n", glue, pl.first_bead ? "f" : "l", pl.component, here, c));
        continue;
      }
      pl = {true, c, end == 0};
      // A knot without a fraction is labelled "nr" and gets no snapshot, as there is no command
      // here to build it.
      if (!rational(P, Q, k)) {
        both(format_text("txt %ccomp %d nr\n", letter, c));
      } else {
        both(format_text("txt %ccomp %d \"%s\"\n", letter, c, end == 0 ? name_u.c_str() : name_v.c_str()));
        // The snapshot is tied to the same end and component as the label, so each knot is
        // pictured once, where it was first placed.
        images.add(format_text("%s\nfitto 10\nscenery snapshot %ccomp %d\n", (end == 0 ? cmd_u : cmd_v).c_str(), letter, c));
      }
    }
  }
  out("\n% colours\n\n");
  int current = 0, run_first = 0;
  for (int c = 0; c < E; ++c) {
    const int cls = edges[static_cast<std::size_t>(c)].cls;
    if (cls == current) continue;
    // Each range ends at c, the first component of the next class, which the following colour line
    // paints again. Classes 0, 0, 1, 1, 1 give "colour 0 2 red" and then a last run from 2 to 4,
    // which is written as SlateGray.
    out(format_text("colour %d %d %s\n", run_first, c, kClassColours[current]));
    current = cls;
    run_first = c;
  }
  out(format_text("colour %d %d %s\n", run_first, E - 1, "SlateGray"));
  out("\ntxt on\nselect on\n");
  if (relax) out("go\n");
  out(format_text("\n%% %d components, %d beads\n", E, beads));
  out("txt clobber on\ntxt left\ntxt font 2\ntxt fcolour hsv:102.2/.4/.4 .6\ntxt fill on\ntxt lineskip -22\n");
  out(format_text("txt 20 20 \"load images\" \"<%s\"\n", images_path.c_str()));
  if (relax)
    out("txt 20 a \"fix positions\" \"func exec 1;func exec c 2\"\ntxt 20 a \"relax more\" \"go;func exec c 1\"\n"
        "txt 20 a \"jitter\" \"jitter 11;go;func exec c 1\"\n");
  // 1503 is the last slot, kSlots - 1, written out as a number, so it has to follow any change of
  // the table size.
  out(format_text("txt right;txt -20 20 \"random knot pair\" \"ravelix 3dr short \\ri%d \\ri%d\"\n", 1503, 1503));
  out(format_text("txt -20 45 \"reverse\" \"pars;ravelix 3dr short  %d %d %d %d;parr\"\n", b3, b4, b1, b2));
  const char cat_letter = (flags & 256) ? 'r' : 'c';
  // The button offers the mode not in use: "rat" when flag 256 is set, else "cat". It redraws with
  // the same four arguments and then reads the images companion again.
  out(format_text("txt centre\n;txt c 20 \"show in %cat mode\" \"ravelix option %cat;pars;ravelix 3dr short %d %d %d "
                  "%d;parr;<%s\"\n",
                  cat_letter, cat_letter, b1, b2, b3, b4, images_path.c_str()));
  out("func c 1 \"echo *** Click the `fix positions' button to stop relaxing and fix positions\n"
      "func c 2 \"echo *** Click the `relax more' button if the knot is not sufficiently relaxed\n"
      "func c 3 \"echo *** Skeinora suggests clicking the `relax more' button now\n");
  if (shortest) {
    out(format_text("txt fill off\ncolour all SwedishBlue\ntxt font %d\ntxt centre\ntxt c -20 \"Paths between knots %s and "
                    "%s\"\n",
                    4, name_a.c_str(), name_b.c_str()));
    const std::string tail =
        format_text("txt font %d\ntxt c -50 \"Distance is %d\"\n", 3, distance) +
        (E < 2 ? format_text("txt c -68 \"Graph has %d nodes and %d edge\"\n", graph_knots, 1)
               : format_text("txt c -68 \"Graph has %d nodes and %d edges\"\n", graph_knots, E));
    out(tail);
    annote.add(format_text("txt fill off\ncolour all SwedishBlue\ntxt font %d\ntxt centre\ntxt c -20 \"Shortest paths "
                           "between knots %d/%d and %d/%d\"\n",
                           4, b1, b2, b3, b4));
    annote.add(tail);
    // Shortest paths have no single focus knot to move, so function 1 is defined again here
    // without the trans step, and with a turn about z.
    out(format_text("func 1 \"go 0;%s fix;align ax;select on;untran;about z 45;save %s LOCC\"\n", glue,
                    temp_name.c_str()));
    out(format_text("save %s LOCC\n", temp_name.c_str()));
    out("silent=f\n");
    if (relax)
      out("echo -n \"Embedding graph, please wait...  \"\necho -f\nDraw=f\ntimer start\nago until 333 6\n"
          "Draw=t\nfunc exec 1\necho -n \"Took \"\ntimer check\npar iter\nfunc exec c 2\n");
  } else {
    out("silent=f\n");
    if (relax) out("echo;echo;echo *** Click the `fix positions' button to stop relaxing and fix positions\necho\n");
  }
  images.add(format_text("\nparrestore\nload %s\nscenery on\ntex mode norm\n", temp_name.c_str()));
  images.finish();
  // The copy and memo lines go out only if the annotation script could be opened. Its closing
  // lines must be added before finish, which writes the whole text.
  if (annote.out.is_open()) {
    annote.add("\ntxt on\nselect on\n");
    annote.finish();
    out("%ravelix action copy\n");
    out(format_text("ravelix action memo %d %d %d %d\n", b1, b2, b3, b4));
  }
  out("history update\n");
  return 1;
}
