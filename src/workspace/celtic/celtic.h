// The Celtic knot designer: a grid of four-sided cells, breaklines that steer a knot path
// from tertiary point to tertiary point, the traced paths with alternating crossings, and the
// copy of that knot into the arena. Cells and path points refer to each other by number (-1
// for none) so that the cell block can be rebuilt without dangling references.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/vectors.h"

// One four-sided cell; corners run counter-clockwise seen from where the normal points, side
// k from corner k to corner k+1.
struct CelticCell {
  std::array<Vec3, 4> corner{};
  Vec3 centre{};
  std::array<Vec3, 4> mid{};
  std::array<Vec3, 4> tert{};
  Vec3 normal{};
  std::array<int, 4> neighbour{-1, -1, -1, -1};
  std::array<int, 4> diagonal{-1, -1, -1, -1};
  int prev = -1, next = -1;
  std::array<int, 4> xing{-1, -1, -1, -1};  // serial of the path point crossing side k's midpoint
  int index = 0;
  int hover_side = 0;
  double size = 0.0;
  std::array<std::int8_t, 4> iden{};
  std::array<std::uint8_t, 4> mark{};
  std::array<std::array<std::uint8_t, 6>, 4> used{};
  std::array<std::uint8_t, 4> sbreak{};
  std::array<std::uint8_t, 4> pbreak{};
  std::uint8_t hovered = 0;
  std::uint8_t active = 1;
};

// One point of a traced path; its crossing, when it has one, lies halfway to its successor.
struct CelticPathPoint {
  int partner = -1;  // serial of the point whose segment crosses this one's
  int sign = 0;      // +1 over, -1 under, 0 no crossing
  Vec3 position{};
  int cell = 0;
  int tert = 0;
  Vec3 normal{};
  int turn = 0;  // eighths of a full turn, counter-clockwise positive
  std::uint32_t serial = 0;
};

// One traced path: its points are celtic_points[first .. first + count - 1], in path order
// (a path is traced to its end before the next starts), closing from the last to the first.
struct CelticPath {
  int first = 0;
  std::uint32_t count = 0;
  std::uint32_t closed = 0;
  std::array<double, 3> colour{};
};

// The grid type and shape codes: four letters read as a big-endian 32-bit number.
constexpr std::uint32_t celtic_code(const char (&s)[5]) {
  return (std::uint32_t(std::uint8_t(s[0])) << 24) | (std::uint32_t(std::uint8_t(s[1])) << 16) |
         (std::uint32_t(std::uint8_t(s[2])) << 8) | std::uint32_t(std::uint8_t(s[3]));
}
constexpr std::uint32_t kCelticGrid = celtic_code("grid");
constexpr std::uint32_t kCelticShapedGrid = celtic_code("Grid");
constexpr std::uint32_t kCelticAffineGrid = celtic_code("AGrd");
constexpr std::uint32_t kCelticMesh = celtic_code("Mesh");
constexpr std::uint32_t kCelticRect = celtic_code("RECT");
constexpr std::uint32_t kCelticCirc = celtic_code("CIRC");
// Larger grids are refused before anything is allocated.
constexpr long long kMaxCelticCells = 1000000;

// ---- The grid ----
extern std::vector<CelticCell> celtic_cells;  // in index order; next/prev follow it
extern std::uint32_t celtic_grid_type;
extern int celtic_rows, celtic_cols;
extern std::uint32_t celtic_shape;
extern double celtic_inner_radius, celtic_radius_increment;
extern std::array<double, 6> celtic_affine;
extern int celtic_grid_present;
// The designer's pointer state: the hovered cell (-1 none) and which kind of line it is on.
extern int celtic_hovered_cell;
extern int celtic_primary_hover, celtic_secondary_hover;

int build_celtic_grid(int cols, int rows, std::uint32_t shape, int nargs, double inner, double incr);
void compute_celtic_cell_geometry(CelticCell& c);
void check_celtic_neighbours();
// Links cells[i].next/prev and index in order.
void link_celtic_cell_list();
void clear_celtic_hover();

// ---- Tracing ----
extern std::vector<CelticPath> celtic_paths;
extern std::vector<CelticPathPoint> celtic_points;  // every point of the tracing, by serial
extern int celtic_crossings, celtic_nugatory, celtic_smallest_component;
extern int celtic_trace_printing;
int trace_celtic_knot(int* segments, int* components);
int start_celtic_path(bool talk);
int step_celtic_path();
int celtic_xing(int cell_a, int side_a, int cell_b, int side_b);
int count_nugatory_crossings(const CelticPath& path, std::vector<Vec3>* markers);
void clear_celtic_paths();
// Forgets the tracing position (the cells it pointed into are gone).
void forget_celtic_tracing_position();
void list_celtic_path(const CelticPath& path);

// ---- Editing ----
extern int celtic_auto_trace;
void celtic_auto_retrace();
void toggle_celtic_sbreak(int cell, int k);
void toggle_celtic_pbreak(int cell, int k);
void toggle_celtic_cell(int cell);
void clear_celtic_by_mask(int bits);
void clear_celtic_by_word(const std::string& word);
void randomize_celtic_grid(const std::string& word, int nargs, double fraction);
void set_celtic_ring_region(char which, int value, double rmin, double rmax, double cx, double cy);
void set_celtic_halfplane_region(char which, int value, const Vec3& point, const Vec3& direction);
void make_celtic_border_grid(int cols, int rows, int width, int nargs);
void rotate_celtic_grid(double degrees);
void translate_celtic_grid(double dx, double dy);
void scale_celtic_grid(double sx, double sy, double sz, int nfactors);
void project_celtic_grid_on_sphere(double radius);
void mirror_celtic_grid(int coordinate);
void rotate_celtic_cell(int cell);
void make_celtic_dual();

// ---- Copy to the arena ----
extern int celtic_smallest_allowed, celtic_no_nugatories;
extern int celtic_after_copy;  // 1 sradius 0.3, 2 scale 2, 4 ago 15
void copy_celtic_to_arena();

// ---- Files ----
// The cell byte: 255 a cut-out cell, else bit k secondary and bit 4 + k primary breaklines.
std::uint8_t celtic_cell_byte(const CelticCell& c);
// Reads a "Mesh" body (count, then 69-byte records) from memory into a fresh grid; false
// (after a complaint, the old grid kept) when the bytes do not make a well-formed mesh.
bool read_celtic_mesh(const std::uint8_t* data, std::size_t size);
// Appends the "Mesh" body of the given corners, neighbours and idens to out.
void append_celtic_mesh_record(std::vector<std::uint8_t>& out, const Vec3 (&corner)[4], const int (&neighbour)[4],
                               const std::uint8_t (&iden)[4], std::uint8_t cell_byte);
void build_celtic_box_mesh(int nargs, int nx, int ny, int nz, int mask);

// ---- The designer's settings the command and the view share ----
extern int celtic_show_mask;
// The designer's colours by their words: p ph pb s sh sb t bg kp.
const std::array<double, 3>& celtic_colour(const char* word);
void reset_celtic();
// ---- The designer's view and pointer ----
// Whether the designer's page is showing (a mesh built then is not copied to the arena at once).
extern bool celtic_page_showing;
// The designer's own zoom, kept between visits.
extern double celtic_scale;
// The grid point under window point (x, y) (y down the window) of a window w x h, in the
// designer's centred view.
Vec3 celtic_window_to_grid(double x, double y, double w, double h);
// The side or half-line under grid point p becomes the hovered one.
void celtic_hover_pick(const Vec3& p);
// A left-button press at the hovered place.
void celtic_press_at_hover();
// The `click` option: through the designer's projection to window coordinates and back.
void simulated_celtic_click(double x, double y, bool debug);
void celtic_display_function();
// The designer's frame, drawn and not shown (imgout reads it).
bool draw_celtic_frame();
void celtic_reshape_function(int width, int height);
void celtic_mouse_function(int button, int state, int x, int y);
void celtic_motion_function(int x, int y);
void celtic_passive_motion_function(int x, int y);
void celtic_keyboard_function(unsigned char key, int x, int y);
void celtic_keyboard_up_function(unsigned char key, int x, int y);
// The page mask of the designer's control-panel page; entering it shows the arena in a portal
// there.
constexpr int kCelticPanelPage = 1 << 23;
void enter_celtic_panel();
void leave_celtic_panel();
void register_celtic_file_sections();
void register_celtic_commands();
