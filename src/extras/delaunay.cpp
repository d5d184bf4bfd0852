/*
 * Triangulates the beads by x and y and hands the triangles to the GL wire net and to the OBJ
 * writer. The sweep starts from a small seed triangle, adds the points in order of distance from
 * its circumcentre, joins each to the hull edges it can see and flips edges by the circle test.
 * Each run sets the global delaunay_valid anew, so callers test it right after triangulating.
 * Point numbers equal bead numbers, which lets the output code index bead_positions directly.
 */
#include "extras/delaunay.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"

int delaunay_valid = 0;
double delaunay_line_width = 1.0;

namespace {

constexpr double kEpsilon = std::numeric_limits<double>::epsilon();

// Negative for a counterclockwise turn with y up: (0,0), (1,0), (0,1) gives -1. With p a new point
// and q, r a hull edge, negative means that the point sees the edge from outside.
double orient(double px, double py, double qx, double qy, double rx, double ry) {
  return (qy - py) * (rx - qx) - (qx - px) * (ry - qy);
}

// Works relative to a: (0,0), (4,0), (0,3) have their centre at (2, 1.5) and give 6.25. Points on
// one line divide by zero, and the outcome that is not finite becomes infinity, which the seed
// search in run does not accept as smaller.
double circumradius2(double ax, double ay, double bx, double by, double cx, double cy) {
  const double dx = bx - ax, dy = by - ay, ex = cx - ax, ey = cy - ay;
  const double bl = dx * dx + dy * dy, cl = ex * ex + ey * ey;
  const double d = 0.5 / (dx * ey - dy * ex);
  const double x = (ey * bl - dy * cl) * d, y = (dx * cl - ex * bl) * d;
  const double r = x * x + y * y;
  return std::isfinite(r) ? r : std::numeric_limits<double>::infinity();
}

void circumcentre(double ax, double ay, double bx, double by, double cx, double cy, double& x, double& y) {
  const double dx = bx - ax, dy = by - ay, ex = cx - ax, ey = cy - ay;
  const double bl = dx * dx + dy * dy, cl = ex * ex + ey * ey;
  const double d = 0.5 / (dx * ey - dy * ex);
  x = ax + (ey * bl - dy * cl) * d;
  y = ay + (dx * cl - ex * bl) * d;
}

// The sign holds for triangles wound clockwise with y up, as run winds its seed; the other winding
// reverses it. A point exactly on the circle gives 0 and counts as outside, so four points on one
// circle are not flipped back and forth.
bool in_circle(double ax, double ay, double bx, double by, double cx, double cy, double px, double py) {
  const double dx = ax - px, dy = ay - py, ex = bx - px, ey = by - py, fx = cx - px, fy = cy - py;
  const double ap = dx * dx + dy * dy, bp = ex * ex + ey * ey, cp = fx * fx + fy * fy;
  return dx * (ey * cp - bp * fy) - dy * (ex * cp - bp * fx) + ap * (ex * fy - ey * fx) < 0;
}

bool near_equal(double x1, double y1, double x2, double y2) {
  return std::fabs(x1 - x2) <= kEpsilon && std::fabs(y1 - y2) <= kEpsilon;
}

// Rises with the true angle but needs no trigonometry: 0 towards -x, 0.25 towards -y, 0.5 towards
// +x, 0.75 towards +y and nearly 1 just short of -x again. The remainder in hash_key brings a
// result of 1 back to slot 0.
double pseudo_angle(double dx, double dy) {
  const double p = dx / (std::fabs(dx) + std::fabs(dy));
  return (dy > 0 ? 3 - p : 1 + p) / 4;
}

// The working state of one sweep; only the triangles and half-edges outlive it.
class Sweep {
 public:
  explicit Sweep(DelaunayTriangulation& out) : d_(out), c_(out.points) {}
  void run();

 private:
  std::size_t hash_key(double x, double y) const {
    const double a = std::floor(pseudo_angle(x - cx_, y - cy_) * static_cast<double>(hash_size_));
    return static_cast<std::size_t>(a) % hash_size_;
  }
  void link(std::uint32_t a, std::uint32_t b) {
    // The first pass stores b as the opposite of a, the second the reverse, unless b is kNoEdge.
    // An index equal to the size appends, so a new triangle's edges must be linked in rising
    // order; one beyond it would leave a gap and ends the sweep as not valid.
    for (int pass = 0; pass < 2; ++pass) {
      if (a == d_.halfedges.size())
        d_.halfedges.push_back(b);
      else if (a < d_.halfedges.size())
        d_.halfedges[a] = b;
      else {
        delaunay_valid = 0;
        return;
      }
      if (b == kNoEdge) return;
      std::swap(a, b);
    }
  }
  std::uint32_t add_triangle(std::uint32_t i0, std::uint32_t i1, std::uint32_t i2, std::uint32_t a, std::uint32_t b,
                             std::uint32_t c) {
    // Half-edge t runs from i0 to i1, t + 1 from i1 to i2 and t + 2 from i2 to i0; a, b and c are
    // their opposites.
    const auto t = static_cast<std::uint32_t>(d_.triangles.size());
    d_.triangles.insert(d_.triangles.end(), {i0, i1, i2});
    link(t, a);
    link(t + 1, b);
    link(t + 2, c);
    return t;
  }
  std::uint32_t legalize(std::uint32_t a);

  DelaunayTriangulation& d_;
  const std::vector<double>& c_;
  // next_ and prev_ link the hull vertices in a ring, and a dropped vertex has next_ pointing to
  // itself. tri_ holds the half-edge that leaves a hull vertex along the hull, and hash_ finds a
  // hull vertex by its direction from (cx_, cy_).
  std::vector<std::uint32_t> prev_, next_, tri_, hash_, stack_;
  std::size_t hash_size_ = 1;
  std::uint32_t start_ = 0;
  double cx_ = 0, cy_ = 0;
};

// Swaps the diagonal between two triangles when the far corner p1 lies in the circle of the near
// one. After a flip two outer edges need checking: the one now at a comes next, the other waits on
// the stack in place of recursion. The edge stacked first is settled last, so the result is the
// half-edge from the apex p0 to the start of the edge first given, which run stores as the new
// point's hull edge.
std::uint32_t Sweep::legalize(std::uint32_t a) {
  stack_.clear();
  std::uint32_t ar = 0;
  auto& t = d_.triangles;
  auto& h = d_.halfedges;
  while (true) {
    const std::uint32_t b = h[a];
    const std::uint32_t a0 = a - a % 3;
    ar = a0 + (a + 2) % 3;
    if (b == kNoEdge) {
      if (stack_.empty()) break;
      a = stack_.back();
      stack_.pop_back();
      continue;
    }
    const std::uint32_t b0 = b - b % 3, al = a0 + (a + 1) % 3, bl = b0 + (b + 2) % 3;
    const std::uint32_t p0 = t[ar], pr = t[a], pl = t[al], p1 = t[bl];
    if (in_circle(c_[2 * p0], c_[2 * p0 + 1], c_[2 * pr], c_[2 * pr + 1], c_[2 * pl], c_[2 * pl + 1], c_[2 * p1],
                  c_[2 * p1 + 1])) {
      t[a] = p1;
      t[b] = p0;
      const std::uint32_t hbl = h[bl];
      // bl was a hull edge and the flip moves it to index a. The hull entry must follow, or the
      // next triangle built there would be joined to the wrong half-edge.
      if (hbl == kNoEdge) {
        std::uint32_t e = start_;
        do {
          if (tri_[e] == bl) {
            tri_[e] = a;
            break;
          }
          e = prev_[e];
        } while (e != start_);
      }
      link(a, hbl);
      link(b, h[ar]);
      link(ar, bl);
      stack_.push_back(b0 + (b + 1) % 3);
      if (!delaunay_valid) break;
    } else {
      if (stack_.empty()) break;
      a = stack_.back();
      stack_.pop_back();
    }
  }
  return ar;
}

void Sweep::run() {
  const std::size_t n = c_.size() / 2;
  // Cleared first, so the early returns for too few points or points on one line leave it 0.
  delaunay_valid = 0;
  if (n == 0) return;
  double minx = c_[0], maxx = c_[0], miny = c_[1], maxy = c_[1];
  for (std::size_t i = 0; i < n; ++i) {
    minx = std::min(minx, c_[2 * i]);
    maxx = std::max(maxx, c_[2 * i]);
    miny = std::min(miny, c_[2 * i + 1]);
    maxy = std::max(maxy, c_[2 * i + 1]);
  }
  const double mx = (minx + maxx) / 2, my = (miny + maxy) / 2;
  auto dist2 = [&](std::size_t i, double x, double y) {
    const double dx = c_[2 * i] - x, dy = c_[2 * i + 1] - y;
    return dx * dx + dy * dy;
  };
  std::size_t i0 = 0;
  double best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i)
    if (dist2(i, mx, my) < best) best = dist2(i, mx, my), i0 = i;
  const double x0 = c_[2 * i0], y0 = c_[2 * i0 + 1];
  std::size_t i1 = n;
  best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    const double d = dist2(i, x0, y0);
    if (i != i0 && d > 0 && d < best) best = d, i1 = i;
  }
  if (i1 == n) return;
  const double x1 = c_[2 * i1], y1 = c_[2 * i1 + 1];
  std::size_t i2 = n;
  best = std::numeric_limits<double>::infinity();
  for (std::size_t i = 0; i < n; ++i) {
    if (i == i0 || i == i1) continue;
    const double r = circumradius2(x0, y0, x1, y1, c_[2 * i], c_[2 * i + 1]);
    if (r < best) best = r, i2 = i;
  }
  if (i2 == n) return;
  delaunay_valid = 1;
  if (orient(x0, y0, x1, y1, c_[2 * i2], c_[2 * i2 + 1]) < 0) std::swap(i1, i2);
  const auto s0 = static_cast<std::uint32_t>(i0), s1 = static_cast<std::uint32_t>(i1),
             s2 = static_cast<std::uint32_t>(i2);
  circumcentre(c_[2 * s0], c_[2 * s0 + 1], c_[2 * s1], c_[2 * s1 + 1], c_[2 * s2], c_[2 * s2 + 1], cx_, cy_);

  std::vector<std::uint32_t> ids(n);
  std::vector<double> dists(n);
  for (std::size_t i = 0; i < n; ++i) {
    ids[i] = static_cast<std::uint32_t>(i);
    dists[i] = dist2(i, cx_, cy_);
  }
  // Rising distance lets the hull grow outwards. Ties fall back to x and y, so points with equal
  // coordinates stand side by side, where the comparison with the previous point finds them.
  std::sort(ids.begin(), ids.end(), [&](std::uint32_t a, std::uint32_t b) {
    if (dists[a] != dists[b]) return dists[a] < dists[b];
    if (c_[2 * a] != c_[2 * b]) return c_[2 * a] < c_[2 * b];
    return c_[2 * a + 1] < c_[2 * b + 1];
  });

  hash_size_ = static_cast<std::size_t>(std::ceil(std::sqrt(static_cast<double>(n))));
  hash_.assign(hash_size_, kNoEdge);
  prev_.assign(n, 0);
  next_.assign(n, 0);
  tri_.assign(n, 0);
  start_ = s0;
  next_[s0] = prev_[s2] = s1;
  next_[s1] = prev_[s0] = s2;
  next_[s2] = prev_[s1] = s0;
  tri_[s0] = 0;
  tri_[s1] = 1;
  tri_[s2] = 2;
  for (std::uint32_t s : {s0, s1, s2}) hash_[hash_key(c_[2 * s], c_[2 * s + 1])] = s;
  d_.triangles.clear();
  d_.halfedges.clear();
  d_.triangles.reserve(n > 2 ? 3 * (2 * n - 5) : 3);
  d_.halfedges.reserve(d_.triangles.capacity());
  add_triangle(s0, s1, s2, kNoEdge, kNoEdge, kNoEdge);

  double xp = 0, yp = 0;
  for (std::size_t k = 0; k < n && delaunay_valid; ++k) {
    const std::uint32_t i = ids[k];
    const double x = c_[2 * i], y = c_[2 * i + 1];
    if (k > 0 && near_equal(x, y, xp, yp)) continue;
    xp = x;
    yp = y;
    if (i == s0 || i == s1 || i == s2) continue;
    // A copy of a seed point can be sorted ahead of the seed itself, where the test against the
    // previous point misses it.
    if (near_equal(x, y, c_[2 * s0], c_[2 * s0 + 1]) || near_equal(x, y, c_[2 * s1], c_[2 * s1 + 1]) ||
        near_equal(x, y, c_[2 * s2], c_[2 * s2 + 1]))
      continue;
    std::uint32_t start = 0;
    const std::size_t key = hash_key(x, y);
    // Searches from the slot of the point's direction onward for a vertex still on the hull. The
    // step back to prev_ lets the walk below begin one edge earlier.
    for (std::size_t j = 0; j < hash_size_; ++j) {
      start = hash_[(key + j) % hash_size_];
      if (start != kNoEdge && start != next_[start]) break;
    }
    start = prev_[start];
    std::uint32_t e = start, q;
    bool visible = true;
    // Goes forward to the first hull edge the point can see. A full round without one means that
    // the point does not lie clearly outside, and it is left out of the triangles.
    while (q = next_[e], orient(x, y, c_[2 * e], c_[2 * e + 1], c_[2 * q], c_[2 * q + 1]) >= 0) {
      e = q;
      if (e == start) {
        visible = false;
        break;
      }
    }
    if (!visible) continue;
    // The hull edge tri_[e] becomes an inner edge with t + 2 as its opposite; t and t + 1 are the
    // new outer edges.
    std::uint32_t t = add_triangle(e, i, next_[e], kNoEdge, kNoEdge, tri_[e]);
    tri_[i] = legalize(t + 2);
    tri_[e] = t;
    std::uint32_t nx = next_[e];
    while (q = next_[nx], orient(x, y, c_[2 * nx], c_[2 * nx + 1], c_[2 * q], c_[2 * q + 1]) < 0) {
      t = add_triangle(nx, i, q, tri_[i], kNoEdge, tri_[nx]);
      tri_[i] = legalize(t + 2);
      next_[nx] = nx;
      nx = q;
    }
    // Edges before start need a look only if the walk stopped at start; otherwise it has just
    // passed one that cannot be seen. The result of legalize is not kept, since tri_[i] belongs to
    // the forward side.
    if (e == start) {
      while (q = prev_[e], orient(x, y, c_[2 * q], c_[2 * q + 1], c_[2 * e], c_[2 * e + 1]) < 0) {
        t = add_triangle(q, i, e, kNoEdge, tri_[e], tri_[q]);
        legalize(t + 2);
        tri_[q] = t;
        next_[e] = e;
        e = q;
      }
    }
    start_ = prev_[i] = e;
    next_[e] = prev_[nx] = i;
    next_[i] = nx;
    hash_[hash_key(x, y)] = i;
    hash_[hash_key(c_[2 * e], c_[2 * e + 1])] = e;
  }
}

}  // namespace

DelaunayTriangulation triangulate_points(const std::vector<double>& points) {
  DelaunayTriangulation d;
  d.points = points;
  Sweep(d).run();
  return d;
}

DelaunayTriangulation triangulate_beads() {
  std::vector<double> points;
  points.reserve(2 * static_cast<std::size_t>(std::max(bead_count, 0)));
  for (int b = 0; b < bead_count; ++b) {
    points.push_back(bead_positions[b].x);
    points.push_back(bead_positions[b].y);
  }
  return triangulate_points(points);
}

std::string delaunay_obj_text(double* mult_out, int* triangle_count) {
  const DelaunayTriangulation d = triangulate_beads();
  if (triangle_count) *triangle_count = 0;
  if (!delaunay_valid || d.triangles.empty()) return {};
  const Vec3& p0 = bead_positions[d.triangles[0]];
  const Vec3& p1 = bead_positions[d.triangles[1]];
  const Vec3& p2 = bead_positions[d.triangles[2]];
  // Negative when the first triangle is clockwise: (0,0), (0,1), (1,0) gives -1. Negating x moves
  // the last point to (-1,0), and the triangle runs counterclockwise. One sign serves the whole
  // mesh because the sweep winds its triangles alike.
  const double z = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
  const double mult = z < 0 ? -1.0 : 1.0;
  if (mult_out) *mult_out = mult;
  std::string text;
  // Beads left out of the triangles as duplicates are written too, so a bead's vertex number is
  // its index plus 1, as OBJ counts from 1.
  for (int b = 0; b < bead_count; ++b)
    // Adding 0.0 keeps a negated zero from printing as "-0.000000".
    text += format_text("v %f %f %f\n", mult * bead_positions[b].x + 0.0, bead_positions[b].y, bead_positions[b].z);
  for (std::size_t t = 0; t + 2 < d.triangles.size(); t += 3)
    text += format_text("f %lu %lu %lu\n", static_cast<unsigned long>(d.triangles[t] + 1),
                        static_cast<unsigned long>(d.triangles[t + 1] + 1),
                        static_cast<unsigned long>(d.triangles[t + 2] + 1));
  if (triangle_count) *triangle_count = static_cast<int>(d.triangles.size() / 3);
  return text;
}

void draw_delaunay_wireframe(std::uint32_t colour) {
  if (!graphics_on) return;
  const DelaunayTriangulation d = triangulate_beads();
  if (!delaunay_valid) return;
  // The top byte is red and the lowest alpha: 0xff800040 gives 255, 128, 0, 64.
  glColor4ub(static_cast<GLubyte>(colour >> 24), static_cast<GLubyte>(colour >> 16), static_cast<GLubyte>(colour >> 8),
             static_cast<GLubyte>(colour));
  glLineWidth(static_cast<GLfloat>(delaunay_line_width));
  // Saves polygon mode, culling and lighting, but not the colour and line width set above, which
  // stay in force afterwards. Culling must be off, since GL drops culled triangles even when it
  // draws them as lines.
  glPushAttrib(GL_ENABLE_BIT | GL_POLYGON_BIT);
  glPolygonMode(GL_FRONT_AND_BACK, GL_LINE);
  glDisable(GL_CULL_FACE);
  glDisable(GL_LIGHTING);
  glBegin(GL_TRIANGLES);
  for (std::uint32_t v : d.triangles) glVertex3d(bead_positions[v].x, bead_positions[v].y, bead_positions[v].z);
  glEnd();
  glPopAttrib();
}

namespace {

void delaunay_command(CommandArgs& a) {
  if (a.argc == 0) {
    // The wireframe as OBJ text, a line at a time: a link of some beads gives more than one
    // message may hold.
    print_message_lines(delaunay_obj_text());
    return;
  }
  const std::string& w = a.words[1];
  if (w == "objout") {
    double mult = 1.0;
    int triangles = 0;
    const std::string text = delaunay_obj_text(&mult, &triangles);
    if (!delaunay_valid) return;
    print_message(format_text("mult is %f\n", mult));
    std::string name = a.argc >= 2 ? a.words[2] : std::string("dla");
    ensure_extension(".obj", name);
    std::string path;
    if (!write_whole_file_on_path(name, text, false, &path)) return;
    print_message(format_text("number of triangles is %d\n", triangles));
    print_message(format_text("exported to `%s'\n", name.c_str()));
  } else if (w == "lw") {
    double width = 0;
    // Both checks come before the assignment, so a bad or surplus word leaves the old width.
    if (!positive_real(a, 1, "a line width", &width) || !no_more_arguments(a, 2, "delaunay lw WIDTH")) return;
    delaunay_line_width = width;
    par::dirty = 1;
    request_view_redisplay();
  } else {
    complain(format_text("!unknown option `%s'", w.c_str()));
  }
}

}  // namespace

void register_delaunay_commands() { register_command("delaunay,dela", delaunay_command); }
