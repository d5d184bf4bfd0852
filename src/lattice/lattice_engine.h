// The lattice-knot engine: a knot or link held as self-avoiding polygons on the simple cubic
// lattice, with the occupancy grid and the preallocated edge pool that every lattice move,
// check and record works on. One engine exists at a time (bfacf_engine).
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// An integer lattice point or unit step. The engine keeps its own small value type so that
// the hot move code can copy, add and compare points without the array-style vector helpers.
struct LatticeIVec3 {
  int32_t x = 0, y = 0, z = 0;
  friend constexpr bool operator==(const LatticeIVec3&, const LatticeIVec3&) = default;
  constexpr LatticeIVec3 operator+(const LatticeIVec3& o) const { return {x + o.x, y + o.y, z + o.z}; }
  constexpr LatticeIVec3 operator-(const LatticeIVec3& o) const { return {x - o.x, y - o.y, z - o.z}; }
  constexpr LatticeIVec3 operator-() const { return {-x, -y, -z}; }
};

// The coordinates a command may name: far beyond any lattice (no side holds more than 10^7
// sites), with room left in an int for the offsets and margins added to them.
inline constexpr long long kMaxLatticeCoordinate = 1000000000;

// Direction codes: 0 N (0,1,0), 1 E (1,0,0), 2 W (-1,0,0), 3 S (0,-1,0), 4 U (0,0,1), 5 D (0,0,-1).
enum LatticeDirection : int { kNorth = 0, kEast = 1, kWest = 2, kSouth = 3, kUp = 4, kDown = 5 };

inline constexpr LatticeIVec3 kLatticeSteps[6] = {{0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}};
inline constexpr char kLatticeLetters[7] = "NEWSUD";
inline constexpr const char* kLatticeDirectionNames[6] = {"North", "East", "West", "South", "Up", "Down"};
inline constexpr int kOppositeDirection[6] = {3, 2, 1, 0, 5, 4};
// The four perpendicular directions of each direction; moves index this with a draw 0..3.
inline constexpr int kPerpendicularDirections[6][4] = {{2, 4, 1, 5}, {0, 4, 3, 5}, {0, 4, 3, 5},
                                                       {2, 4, 1, 5}, {0, 1, 2, 3}, {0, 1, 2, 3}};
// Quarter turns about the axis of each direction (the pivot move's rotations).
inline constexpr int kQuarterTurn[6][6] = {{0, 5, 4, 3, 1, 2}, {4, 1, 2, 5, 3, 0}, {5, 1, 2, 4, 0, 3},
                                           {0, 4, 5, 3, 2, 1}, {2, 0, 3, 1, 4, 5}, {1, 3, 0, 2, 4, 5}};
// Reflections exchanging the two codes of a direction's axis.
inline constexpr int kReflection[6][6] = {{3, 1, 2, 0, 4, 5}, {0, 2, 1, 3, 4, 5}, {0, 2, 1, 3, 4, 5},
                                          {3, 1, 2, 0, 4, 5}, {0, 1, 2, 3, 5, 4}, {0, 1, 2, 3, 5, 4}};

constexpr bool directions_opposite(int a, int b) { return kOppositeDirection[a] == b; }
constexpr bool directions_perpendicular(int a, int b) { return a != b && kOppositeDirection[a] != b; }
// a x b by the right-hand rule for perpendicular codes, -1 for parallel ones.
int direction_cross_product(int a, int b);

// The code of a unit step, -1 for anything else (computed through the step's bit mask).
int direction_of_step(const LatticeIVec3& step);
// 2^(dy+3) | 2^(dx+1) | 2^(dz+5): the mask behind direction_of_step (0 when a component is out of -1..1).
int lattice_step_mask(const LatticeIVec3& step);
constexpr bool is_unit_step(const LatticeIVec3& s) {
  return (s.x < 0 ? -s.x : s.x) + (s.y < 0 ? -s.y : s.y) + (s.z < 0 ? -s.z : s.z) == 1;
}

// The lattice dimensions, shared by the whole program, with the products kept beside them.
struct LatticeSize {
  int32_t x = 256, y = 256, z = 256;
  int64_t xy = 256 * 256;
  int64_t xyz = 256LL * 256 * 256;
};
extern LatticeSize lattice_size;
void set_lattice_size(int x, int y, int z);

struct LatticeComponent;
struct LatticeKnot;

// One unit step of a polygon. Kept to one cache line: a move touches an edge and its two
// neighbours, and each should cost one line.
struct alignas(64) LatticeEdge {
  LatticeEdge* prev = nullptr;
  LatticeEdge* next = nullptr;
  LatticeComponent* component = nullptr;
  LatticeIVec3 start;  // lattice coordinates; the edge ends at start + step
  LatticeIVec3 step;
  int32_t direction = 0;
  int32_t pool_index = 0;  // always the edge's current slot in the pool
  int32_t id = 0;          // the slot it had when the pool was built; never changes
  uint8_t frozen = 0;      // 1: the 0 and -2 moves may not use it as a neighbour
  int8_t scratch_direction = 0;  // the pivot move's new direction
};

enum : uint32_t { kComponentOpen = 1 };

struct LatticeComponent {
  int32_t index = 0;
  uint32_t flags = 0;
  int32_t edge_count = 0;
  int32_t min_edges = 0;
  int32_t max_edges = 2000000000;
  LatticeKnot* owner = nullptr;
  LatticeEdge* first = nullptr;
  LatticeEdge* last = nullptr;
  LatticeComponent* prev = nullptr;
  LatticeComponent* next = nullptr;
  double z = 0.0;  // fugacity
  double p_minus2 = 0.0, p_zero = 0.0, p_plus2 = 0.0;
  // Thresholds: 4 p(+2); p(0) + 3 p(+2); p(-2) + 3 p(+2); 2 p(0); 2 p(0) + 2 p(+2).
  double t1 = 0.0, t2 = 0.0, t3 = 0.0, t4 = 0.0, t5 = 0.0;
  bool is_open() const { return (flags & kComponentOpen) != 0; }
};

// Move counters, indexed as accepted -2, 0 and +2 moves.
enum { kMinus2Moves = 0, kZeroMoves = 1, kPlus2Moves = 2 };

struct LatticeKnot {
  LatticeIVec3 offset;  // lattice = knot coordinates + offset
  int32_t edges_in_use = 0;
  int64_t iteration_count = 0;
  // Slots 0..first_selectable-1: fixed edges; first_selectable..edges_in_use-1: selectable;
  // the rest: spare records for +2 moves.
  std::vector<LatticeEdge*> pool;
  int32_t pool_size = 0;
  int32_t first_selectable = 0;
  uint8_t auto_recentre = 0;
  uint8_t energy_weighting = 0;
  std::vector<uint8_t> occupancy;        // X*Y*Z bytes
  std::vector<uint8_t> projected_bonds;  // 3*X*Y*Z bytes (xBFACF)
  std::vector<int32_t> site_ids;         // X*Y*Z (recombination search)
  LatticeIVec3 allowed_extent;
  LatticeComponent* first_component = nullptr;
  LatticeComponent* last_component = nullptr;
  int32_t component_count = 0;
  int32_t wall_hits[6] = {0, 0, 0, 0, 0, 0};
  int32_t move_counts[3] = {0, 0, 0};
  int32_t pivot_successes = 0;
  std::vector<std::array<double, 8>> q_table;
  int32_t q_rows = 0;
  // Site-index strides, copied from lattice_size when the grid is made.
  int64_t stride_y = 0, stride_z = 0;
  // Owned storage: records of the pool (contiguous), records made before the pool, components.
  std::unique_ptr<LatticeEdge[]> edge_records;
  std::vector<std::unique_ptr<LatticeEdge>> loose_edges;
  std::vector<std::unique_ptr<LatticeComponent>> component_records;

  int64_t site_index(const LatticeIVec3& p) const { return p.x + stride_y * p.y + stride_z * p.z; }
  uint8_t& site(const LatticeIVec3& p) { return occupancy[static_cast<std::size_t>(site_index(p))]; }
  uint8_t site(const LatticeIVec3& p) const { return occupancy[static_cast<std::size_t>(site_index(p))]; }
};

// The engine in use, null until the first load.
extern LatticeKnot* bfacf_engine;

// Default edge limits given to components created later.
void set_default_edge_limits(int minimum, int maximum);
LatticeComponent* add_lattice_component(LatticeKnot* engine);

// Construction and placement.
bool append_lattice_edge(LatticeKnot* engine, LatticeComponent* component, const LatticeIVec3& start,
                         const LatticeIVec3& end);
// Exits with status 11 when the existing edges do not fit the pool.
void build_lattice_edge_pool(LatticeKnot* engine, bool keep_position, int pool_size, const LatticeIVec3& box_min,
                             const LatticeIVec3& box_max);
void place_lattice_knot(LatticeKnot* engine, const LatticeIVec3& centre);
int recentre_lattice_knot(LatticeKnot* engine);
void clear_lattice_knot_sites(LatticeKnot* engine);

// A new engine holding the closed polygons through the given points (knot coordinates), each
// point list one component joined back to its first point. Null (with nothing built) when a
// step between consecutive points is not a unit step, a component has fewer than 4 points,
// two vertices share a site, or the knot does not fit the lattice or the pool.
std::unique_ptr<LatticeKnot> make_lattice_knot(const std::vector<std::vector<LatticeIVec3>>& components,
                                               int pool_size = 108000, bool keep_position = true);

// Pool and freezing.
void remove_lattice_edge(LatticeKnot* engine, LatticeComponent* component, LatticeEdge* edge);
void swap_pool_slots(LatticeKnot* engine, int i, int j);
void freeze_lattice_edge(LatticeKnot* engine, LatticeEdge* edge);
void thaw_lattice_edge(LatticeKnot* engine, LatticeEdge* edge);
void freeze_lattice_edge(LatticeEdge* edge);
void thaw_lattice_edge(LatticeEdge* edge);
int freeze_edge_at_point(LatticeKnot* engine, const LatticeIVec3& point);
int freeze_component(LatticeKnot* engine, int index, int freeze);
void set_component_edge_limits(LatticeKnot* engine, int minimum, int maximum, int index);
int allocate_site_id_grid(LatticeKnot* engine);

// Queries (points in knot coordinates).
LatticeEdge* find_edge_at_point(LatticeKnot* engine, const LatticeIVec3& point);
void lattice_bounding_box(const LatticeKnot* engine, LatticeIVec3* min, LatticeIVec3* max);
void lattice_extent(const LatticeKnot* engine, int* dx, int* dy, int* dz);
int ring_length(const LatticeEdge* edge);
int arc_distance(const LatticeEdge* a, const LatticeEdge* b);
int arc_distance_between_points(LatticeKnot* engine, const LatticeIVec3& p, const LatticeIVec3& q);
int count_lattice_corners(const LatticeKnot* engine);
// True when at every corner of the knot the site that completes the corner to a unit square is
// occupied (the `if` conditions tight and taut); false without an engine or components.
bool check_lattice_tight(const LatticeKnot* engine);
// When the knot has at most limit corners, runs "bfacf news" and returns the corner count; else 0.
int report_corners_if_few(int limit, const LatticeKnot* engine);
void classify_lattice_edges(const LatticeKnot* engine, int* straight, int* u_shape, int* one_corner,
                            int* two_corners);
void count_possible_moves(const LatticeKnot* engine, int* minus2, int* zero, int* plus2);
int has_straight_pair(const LatticeKnot* engine);
int count_occupied_sites(const LatticeKnot* engine);
int count_knot_sites_with_value(const LatticeKnot* engine, int value);
void set_knot_sites(LatticeKnot* engine, int value);
void fill_knot_sites(LatticeKnot* engine);
void set_corner_sites(LatticeKnot* engine, int value);
// The NEWS word of the first component ("unknown" for a link, empty without components).
std::string lattice_news_word(const LatticeKnot* engine);
bool lattice_step_letter(char* letter, const LatticeIVec3& step);
std::vector<LatticeIVec3> lattice_point_list(const LatticeKnot* engine);
void describe_lattice_edge(const char* label, const LatticeEdge* edge);
bool write_lattice_csv(const LatticeKnot* engine, const char* path);
