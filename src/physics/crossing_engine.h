// The crossing engine: the current link as a diagram. Every bead is projected onto a plane,
// every pair of edges whose projections cross becomes a crossing record (which edge passes
// over, where, with which sign), and every edge keeps the chain of its crossings in order
// along it. Writhe, linking numbers, DT and Gauss codes and the crossing counts all read this
// list. The diagrams of the last two projections are kept with the flat beads, depths, rings
// and settings they were built from: a user that asks again while none of those changed gets
// the kept diagram, any change builds it afresh. Nothing updates a kept diagram in place.
//
// Edge i runs from bead i to bead_next[i].
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "core/knot_store.h"
#include "core/vectors.h"
#include "core/view_math.h"

// One crossing. Chain links are indices into the diagram's record list (-1 ends a chain).
struct CrossingRecord {
  int id = 0;           // number in order of discovery, from 0
  int spare = 0;        // reserved, always 0 (second number of a crossing info line)
  int under_label = 0;  // labels of the DT walk: -visit of the under pass, +visit of the over
  int over_label = 0;
  int next_on_under = -1;  // next crossing along the under edge, ascending under_t
  int next_on_over = -1;   // next crossing along the over edge, ascending over_t
  int under_segment = 0;   // edge (its first bead) that passes under
  int over_segment = 0;
  double under_t = 0.0;  // fraction 0..1 along each edge, measured in the projection
  double over_t = 0.0;
  double x = 0.0, y = 0.0;  // the crossing in projected coordinates
  double mean_z = 0.0;      // mean object-space z of the first beads of the two edges
  int sign = 0;             // +1 or -1
  double angle = 0.0;       // direction of the over edge plus 45 degrees, radians (labels)
  int visit_number = 0;     // 1..N in order of first visit along the link; 0 until walked
};

// A crossing as handed to outside constructors: position (x, y, 0), label angle and sign, and
// the two edges that cross there.
struct CrossingPoint {
  Vec3 position;
  double angle = 0.0;
  int sign = 0;
  int over_segment = -1, under_segment = -1;
};

// A diagram: the crossing list in discovery order with its per-bead chains. The engine keeps
// one for the current link; the Gauss-code builder keeps its own.
struct CrossingDiagram {
  std::vector<CrossingRecord> crossing_list;  // discovery order; id = index
  std::vector<Vec3> projected_beads;          // per bead (x, y, 0)
  std::vector<double> bead_depths;            // per bead, larger is nearer the viewer
  std::vector<int> segment_first_crossing;    // per bead: first record on its edge, or -1
  std::vector<int> segment_crossing_counts;   // per bead: crossings on its edge
  int crossing_writhe = 0;                    // signed sum of the signs of the last build
  // Slight turns of the view the last build needed before its projection was generic: 0 when
  // no crossing came near a bead, -1 when none helped and touching pairs were counted as seen
  // (the link then meets itself: singular_edges names two edges that touch at every turn).
  int view_turns = 0;
  int singular_edges[2] = {-1, -1};

  unsigned crossing_count() const { return static_cast<unsigned>(crossing_list.size()); }
  // The record after r along edge `segment`, or -1.
  int next_on_segment(int r, int segment) const {
    const CrossingRecord& c = crossing_list[r];
    return c.over_segment == segment ? c.next_on_over : c.next_on_under;
  }
  // The parameter of record r along edge `segment`.
  double parameter_on_segment(int r, int segment) const {
    const CrossingRecord& c = crossing_list[r];
    return c.over_segment == segment ? c.over_t : c.under_t;
  }
};

// What a diagram is built from: the beads and components of a link, already projected.
struct DiagramSource {
  const Vec3* positions = nullptr;  // object space (for mean_z)
  const std::int32_t* next = nullptr;
  int bead_count = 0;
  const ComponentRecord* components = nullptr;
  int component_count = 0;
  double box_margin = 0.12;         // widening of the first box rejection
  bool between_components = false;  // only pairs of different components whose boxes overlap
  int* linking_matrix = nullptr;    // component_count^2 signed sums, or none
  bool trace = false;               // the Debug >= 3 traces on standard output
};

// How candidate pairs are found: every pair the iterator hands (the reference), a grid over
// the projection (found pairs sorted into the reference order afterwards), or by size.
enum class PairSearch { kAutomatic, kEveryPair, kGrid };
extern PairSearch crossing_pair_search;

// Builds the diagram of `src` from d.projected_beads and d.bead_depths (filled by the caller
// for at least src.bead_count beads). Crossing ids, chains and signs are those of testing the
// pairs in the iterator order, whichever search finds them. A projection in which edges meet
// at a bead, overlap, or cross three at a point is seen along a slightly turned direction
// instead (the same turns for the same projection, whoever asks), so that every crossing is
// found once; the records keep the positions of the caller's projection.
void build_crossing_diagram(CrossingDiagram& d, const DiagramSource& src);
// The turn that takes the direction d (pointing at the viewer) onto the z axis, the picture's
// x and y being the first two rows: the identity for z, a quarter turn about y for -x and
// about x for y (the x and y projections of the engine), a half turn about x for -z. Column-
// major, like xing_matrix.
Mat4 projection_frame_for_direction(const Vec3& d);
// The diagram of the current link seen through `frame`, built once for each state of the link
// and the frame: every command that asks again before anything moves gets the same diagram.
const CrossingDiagram& projection_diagram(const Mat4& frame);
// Appends a record (its id its index) without linking it into the chains of its edges.
int append_crossing_record(CrossingDiagram& d, const Vec3* positions, int over, int under, int sign, double over_t,
                           double under_t, double x, double y);
// Links the chains of the first `segments` edges afresh from every record of the list: along
// each edge by ascending parameter, of equal parameters the later record first (as linking
// each record, as it came, in front of the first whose parameter is at least its own leaves
// them). One sort of all the records, where linking each as it came walked its chains.
void link_crossing_chains(CrossingDiagram& d, std::size_t segments);
// The candidate pairs (i < j) of non-adjacent edges (or, between_components, of edges of
// different components) whose projected boxes overlap, in no particular order. False (and no
// pairs) when the projection's extent is not finite, so that no grid is sized from it.
bool collect_overlapping_edge_pairs(const Vec3* flat, const std::int32_t* next, const ComponentRecord* components,
                                    int component_count, bool between_components,
                                    std::vector<std::pair<int, int>>& out);

// The largest link whose diagram a line from a file's data or in secure mode may ask for: where
// every pair of edges crosses (a star of long edges through the middle, seen along turned
// directions too: crossings_bench) 500 beads take about 0.6 s, 1000 beads 2.5 s.
constexpr long long kUntrustedDiagramBeads = 500;

// ---- The engine of the current link ----
extern CrossingDiagram current_diagram;
// The projection: 1 x, 2 y, 4 z (default), 8 view, 16 test; its index into the names.
extern int xing_projection;
extern int xing_projection_index;
extern double xing_matrix[16];
extern bool xing_between_components;
extern bool xing_closed_required;
// Signed crossing counts between components while linking numbers are computed; empty
// otherwise (component_count^2, row-major).
extern std::vector<int> linking_matrix;

// "x", "y", "z", "view" or "test".
const char* xing_projection_name();
// The crossings (seen along z) from which the engine's users refuse a link, and the higher
// bound of those whose work grows only with the crossings (codes, writhe, linking numbers).
constexpr int kCrossingLimit = 334;
constexpr int kLongCodeCrossingLimit = 10000;
// 1 when the link may be handed to the engine, else 0 after a complaint: also when the link
// meets itself (two beads on one point, an edge through another), so that no projection of it
// is a diagram, and when it has crossing_limit crossings or more.
int check_crossing_preconditions(int crossing_limit = kCrossingLimit);
// True when the diagram d is one; otherwise false after the complaint that the link meets
// itself there.
bool projection_is_a_diagram(const CrossingDiagram& d);
// The beads and components of the current link, with the closeness margin as box margin.
DiagramSource current_link_source();
// Builds current_diagram for the current link and projection; the crossing count. The diagram
// comes from projection_diagram, so every command that reads crossings reads the same ones.
unsigned find_crossings();
void free_crossing_list();
// The crossings of the current projection (what `xing` prints), without posting the writhe.
int count_crossings();
// The z-projection crossings in discovery order; ok false when the preconditions fail.
void list_z_crossings(std::vector<CrossingPoint>& out, bool& ok);
// The "projection" option of dowker and homfly.
void set_xing_projection(const std::string& word, int count);
// Chooses the projection by its bit (1 x, 2 y, 4 z, 8 view, 16 test) and keeps its index in
// step; any other value leaves both as they were.
void choose_xing_projection(int projection);

// The crossing labels over the view belong to the text objects of the shell, which fills
// these at start-up: whether labels are wanted, the bracket around one labelling (1 before,
// 0 after) and one label at a window point.
struct CrossingLabelHooks {
  bool (*labels_on)() = nullptr;
  void (*bracket)(int on) = nullptr;
  void (*label)(int sign, int number, double x, double y, double angle) = nullptr;
};
extern CrossingLabelHooks crossing_label_hooks;
// With labels wanted, labels every crossing of the current link at its place in the view
// (the point of the over edge, projected), numbered from 1 in discovery order.
void label_crossings_in_view();
void print_crossing_chains();
// Back to the z projection (reset).
void reset_xing_projection();

// lnknum, writhe, crossing, dowker, gauss, clwrithe; installs the Gauss-code builder.
void register_crossing_commands();
