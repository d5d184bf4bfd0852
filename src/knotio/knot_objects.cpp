/*
 * Holds a link as a list of filaments, each with a chain of edges and a separate vertex list, and
 * moves it to and from the program's bead and component tables. Edges carry their own copies of
 * their two end vertices, and equal serials show that neighbouring edges share a vertex. Surgery
 * such as cutting, resampling or refining builds a new edge chain first and then calls
 * rebuildVertices to derive the vertex list from it. The Knot methods mostly loop over the
 * filaments, and numberVertices gives running indexes across them. copyFromCurrentKnot reads the
 * tables, and installAsCurrentKnot checks and reserves room before it overwrites them.
 */
#include "knotio/knot_objects.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "core/chain_surgery.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/random_numbers.h"

std::string knot_name;
std::uint32_t knot_serial_counter = 0;
// Read and raised by makeName, so a filament's serial and the number in its name agree when the
// name is made.
std::uint32_t filament_serial_counter = 0;
std::uint32_t edge_serial_counter = 0;
std::uint32_t vertex_serial_counter = 0;

namespace {
double distance(const Vec3& a, const Vec3& b) { return std::sqrt(compute_squared_distance(a, b)); }

// The key is computed again at every comparison, which is why costly keys are stored in sortKey
// first. Filaments with equal keys keep their order.
template <class Key>
void stable_sort_filaments(std::vector<Filament>& list, Key key) {
  std::stable_sort(list.begin(), list.end(), [&](const Filament& a, const Filament& b) { return key(a) < key(b); });
}

Vec3 centre_of(const Filament& f) {
  Vec3 c;
  f.centre(c);
  return c;
}
}  // namespace

// ---- Vertex and Edge ----
std::string Vertex::describe() const { return format_text("#%u %u", index, mark); }

void Vertex::setMark(std::uint32_t m) {
  mark = m;
  print_message(format_text("marking Vertex %u as %u\n", index, mark));
}

double Edge::length() const { return distance(a.position, b.position); }

// ---- Filament ----
Filament::Filament(const std::vector<Vec3>& points, int close_it) {
  makeName();
  for (const Vec3& p : points) addVertex(Vertex(p), true);
  if (close_it) close();
}

// More than a naming step: it also opens, unhides and empties the filament, so calling it on a
// filled one discards its chain.
void Filament::makeName() {
  serial = filament_serial_counter++;
  name = format_text("F%u", serial);
  closed = 0;
  hidden = 0;
  edges.clear();
  vertices.clear();
}

// The callback gets the entries of the vertex list, not the copies inside the edges. A change made
// through it does not reach the edges and is lost at the next rebuildVertices.
void Filament::forEachVertex(const std::function<void(Vertex*, void*)>& f, void* arg) {
  for (Vertex& v : vertices) f(&v, arg);
}

// The first vertex goes to the vertex list alone; from the second on, each call also adds an edge,
// so n vertices give n - 1 edges. A closed chain has no free end and refuses.
bool Filament::addVertex(const Vertex& v, bool atEnd) {
  if (closed) return false;
  if (!vertices.empty()) {
    if (edges.empty()) {
      if (atEnd)
        edges.emplace_back(vertices.back(), v);
      else
        edges.insert(edges.begin(), Edge(v, vertices.front()));
    } else if (atEnd) {
      // The new edge starts with a copy of the last edge's end vertex, serial included, which is
      // how sanityCheck recognises the two as joined.
      edges.emplace_back(edges.back().b, v);
    } else {
      edges.insert(edges.begin(), Edge(v, edges.front().a));
    }
  }
  vertices.push_back(v);
  return true;
}

// Adds the edge from the last end back to the start without adding a vertex, so the edge count
// becomes equal to the vertex count, as sanityCheck expects of a closed chain. Two edges are the
// least: three points make a triangle.
int Filament::close() {
  if (closed || edges.size() < 2) return 0;
  closed = 1;
  edges.emplace_back(edges.back().b, edges.front().a);
  return 1;
}

// Drops whichever edge is last now. After shiftStart that may be a different edge from the one
// close() added. At least two edges remain, so the chain can be closed again.
int Filament::open() {
  if (!closed || edges.size() < 3) return 0;
  closed = 0;
  edges.pop_back();
  return 1;
}

// For a chain that repeats its start point at the end. The last edge is replaced by one that ends
// in the first vertex itself, so the doubled point disappears: four edges around a square become
// three, and close() adds the fourth again. With two edges, one is left and the filament stays
// open, though the result is still true.
bool Filament::closeIfEndsMeet() {
  if (closed || edges.size() < 2) return false;
  if (!are_vectors_close(edges.front().a.position, edges.back().b.position)) return false;
  edges.pop_back();
  if (edges.size() >= 2) close();
  return true;
}

int Filament::removeEndEdge(int atEnd) {
  if (closed || edges.empty()) return 0;
  // Removing the only edge empties the vertex list too; otherwise firstPoint and centre would fall
  // back to a vertex of the removed edge.
  if (edges.size() == 1) {
    edges.clear();
    vertices.clear();
  } else if (atEnd) {
    edges.pop_back();
  } else {
    edges.erase(edges.begin());
  }
  return 1;
}

int Filament::removeEdge(int k) {
  if (k < 0 || k >= numEdges()) return 0;
  edges.erase(edges.begin() + k);
  return 1;
}

double Filament::length() const {
  double sum = 0.0;
  for (const Edge& e : edges) sum += e.length();
  return sum;
}

// The edges take precedence over the vertex list. A filament without edges gives its vertex, and
// an empty one a default Vec3.
void Filament::firstPoint(Vec3& out) const { out = edges.empty() ? (vertices.empty() ? Vec3{} : vertices.front().position) : edges.front().a.position; }
void Filament::lastPoint(Vec3& out) const { out = edges.empty() ? (vertices.empty() ? Vec3{} : vertices.back().position) : edges.back().b.position; }

// The mean of the edge midpoints, each with equal weight whatever the edge's length. Edges from 0
// to 2 and from 2 to 12 on a line have midpoints 1 and 7, so the centre is 4, not the 6 that
// weighting by length would give.
void Filament::centre(Vec3& out) const {
  out = Vec3{};
  if (edges.empty()) {
    if (!vertices.empty()) out = vertices.front().position;
    return;
  }
  for (const Edge& e : edges) {
    Vec3 m;
    average_vectors(m, e.a.position, e.b.position);
    add_vector(out, out, m);
  }
  mult_vector(out, out, 1.0 / static_cast<double>(edges.size()));
}

void Filament::boundingBox(Vec3& lo, Vec3& hi) const {
  lo = Vec3{1e9, 1e9, 1e9};
  hi = Vec3{-1e9, -1e9, -1e9};
  for (const Edge& e : edges) {
    min_vector(lo, lo, e.a.position);
    max_vector(hi, hi, e.a.position);
  }
}

// Parity test in the xy projection: a ray from p along +y crosses a closed outline an odd number
// of times when p lies inside, and the result is then 1. The z values play no part.
int Filament::encloses(const Vec3& p) const {
  int crossings = 0;
  const Vec3 up{0, 1, 0};
  for (const Edge& e : edges)
    if (does_ray_cross_segment_2d(p, up, e.a.position, e.b.position)) ++crossings;
  return crossings % 2;
}

double Filament::pointDistance(const Vec3& p) const {
  // Serves as the mark for "no edge seen". The vertices are consulted only then, and a filament
  // with neither returns this value.
  double best = 1e19;
  for (const Edge& e : edges) best = std::min(best, compute_point_segment_distance(p, e.a.position, e.b.position));
  if (best == 1e19)
    for (const Vertex& v : vertices) best = std::min(best, distance(p, v.position));
  return best;
}

// Square root of the summed squared distances between vertices of equal position in the two lists:
// three vertices each moved by 2 give sqrt(12), about 3.46. Unequal vertex counts also return 0.0,
// so that result alone does not prove the shapes equal.
double Filament::distanceTo(const Filament& other) const {
  if (numVertices() != other.numVertices()) return 0.0;
  double sum = 0.0;
  for (std::size_t k = 0; k < vertices.size(); ++k)
    sum += compute_squared_distance(vertices[k].position, other.vertices[k].position);
  return std::sqrt(sum);
}

// Both steps are needed: the order of the edges is turned round, and then the ends of each. A-B,
// B-C, C-A becomes A-C, C-B, B-A, so a closed chain still starts at A.
void Filament::reverse() {
  if (edges.size() >= 2) std::reverse(edges.begin(), edges.end());
  for (Edge& e : edges) std::swap(e.a, e.b);
}

void Filament::shiftStart(int s) {
  if (!closed || edges.empty()) return;
  const long long n = static_cast<long long>(edges.size());
  // Adding 102 * n makes moderate negative shifts positive before the remainder is taken; a shift
  // below -102 * n is ignored. With n = 5, s = 1 gives 511 % 5 = 1 and the last edge becomes the
  // first; s = -1 gives 509 % 5 = 4 and the second edge becomes the first.
  const long long wide = static_cast<long long>(s) + 102 * n;
  if (wide < 0) return;
  const long long k = wide % n;
  if (k > 0) std::rotate(edges.begin(), edges.end() - k, edges.end());
}

void Filament::liftEnds(double dz) {
  if (closed || edges.size() < 2) return;
  edges.front().a.position.z += dz;
  edges.back().b.position.z += dz;
}

void Filament::scale(double sx, double sy, double sz) {
  for (Vertex& v : vertices) {
    v.position.x *= sx;
    v.position.y *= sy;
    v.position.z *= sz;
  }
}

// The counter is passed by reference so that numbering runs on from one filament to the next. An
// open chain of three edges uses four numbers, a closed one three.
void Filament::numberVertices(std::uint32_t& counter) {
  for (Edge& e : edges) e.a.index = counter++;
  if (!closed && !edges.empty()) edges.back().b.index = counter++;
}

int Filament::markEdgesWhere(const std::function<int(Edge)>& predicate, std::uint32_t value) {
  int marked = 0;
  for (Edge& e : edges)
    if (predicate(e)) {
      e.mark = value;
      ++marked;
    }
  return marked;
}

void Filament::markEdgeRun(int start, int count, std::uint32_t value) {
  const int n = numEdges();
  if (n == 0 || std::abs(static_cast<long long>(count)) > n || count == 0) return;
  // The double remainder maps negative starts into 0..n-1, counting from the end: with n = 5,
  // start -1 becomes 4.
  int k = ((start % n) + n) % n;
  const int step = count > 0 ? 1 : -1;
  for (int done = 0; done < std::abs(count); ++done) {
    edges[static_cast<std::size_t>(k)].mark = value;
    k += step;
    // Past either end a closed chain wraps round and an open one stops. With n = 5, start 4 and
    // count 3, a closed chain marks edges 4, 0 and 1, an open one just edge 4.
    if (k == n || k < 0) {
      if (!closed) return;
      k = k == n ? 0 : n - 1;
    }
  }
}

// The edges are the authority here: the list takes the first vertex of each, plus the last edge's
// second one when the chain is open. Call it after replacing the edge chain, since the list does
// not follow by itself.
void Filament::rebuildVertices() {
  vertices.clear();
  for (const Edge& e : edges) vertices.push_back(e.a);
  if (!closed && !edges.empty()) vertices.push_back(edges.back().b);
  if (par::verbose >= 2) {
    const int code = sanityCheck();
    if (code == 0)
      print_message(format_text("filament %u passes sanity check\n", index));
    else
      complain(format_text("!filament %u fails sanity check with code %d", index, code));
  }
}

// Zero means sound. 1 and 2 report an edge or vertex count beyond int, 3 counts that do not fit
// together, 4 a closed chain whose end is not its start, 5 an edge from a vertex to itself, 6
// neighbouring edges that do not share a vertex. Vertices are compared by serial, so two different
// vertices at one place do not count as joined.
int Filament::sanityCheck() const {
  if (vertices.size() > static_cast<std::size_t>(INT_MAX)) return 2;
  if (edges.size() > static_cast<std::size_t>(INT_MAX)) return 1;
  if (edges.empty() && vertices.empty()) return 0;
  const long long nv = numVertices(), ne = numEdges();
  if (!closed) {
    if (nv - 1 != ne) return 3;
  } else {
    if (edges.empty() || edges.front().a.serial != edges.back().b.serial) return 4;
    if (nv != ne) return 3;
  }
  // Wider than the 32-bit serials, so that -1 can stand for "no edge yet" without clashing with
  // one of them.
  long long previous = -1;
  for (const Edge& e : edges) {
    if (e.a.serial == e.b.serial) return 5;
    if (previous >= 0 && previous != e.a.serial) return 6;
    previous = e.b.serial;
  }
  return 0;
}

void Filament::printVertices(const std::string& heading) const {
  std::string text = heading;
  for (const Vertex& v : vertices) text += v.describe() + " ";
  print_message_string(text + "\n");
}

void Filament::printEdges(const std::string& heading) const {
  print_message_string(heading + ":\n");
  const std::size_t n = edges.size();
  // Neighbours are taken cyclically, also for an open filament, whose first line therefore names
  // the last edge. Adding n before subtracting 1 keeps the unsigned index from wrapping below
  // zero.
  for (std::size_t k = 0; k < n; ++k)
    print_message(format_text("%u <--> %u <---> %u\n", edges[(k + n - 1) % n].serial, edges[k].serial,
                              edges[(k + 1) % n].serial));
}

// ---- Knot ----
Knot& Knot::operator=(Knot&& other) noexcept {
  // Without this test a self-assignment would reach the clear() calls below and empty the knot.
  if (this == &other) return *this;
  name = std::move(other.name);
  metaPairs = std::move(other.metaPairs);
  metadata = std::move(other.metadata);
  filaments = std::move(other.filaments);
  serial = other.serial;
  flags = other.flags;
  // A moved-from container is valid but its content is unspecified, so the source is emptied
  // explicitly. Its serial and flags stay as they were.
  other.name.clear();
  other.metaPairs.clear();
  other.metadata.clear();
  other.filaments.clear();
  return *this;
}

void Knot::forEachFilament(const std::function<void(Filament*, void*)>& f, void* arg) {
  for (Filament& fil : filaments) f(&fil, arg);
}

// The builder calls act on the last filament; before any, they begin one.
void Knot::addPoint(double x, double y, double z) {
  if (filaments.empty()) beginFilament();
  filaments.back().addPoint(x, y, z);
}
// Stores the wish only. Closing at once would make addVertex refuse later points; finish() acts on
// bit 0 when the points are in.
void Knot::setClosed(std::uint32_t request) {
  if (filaments.empty()) beginFilament();
  filaments.back().closeRequest = request;
}
void Knot::setColour(const float rgb[3]) {
  if (filaments.empty()) beginFilament();
  for (int k = 0; k < 3; ++k) filaments.back().colour[k] = rgb[k];
  // Bit 0 records that colours were given; installAsCurrentKnot then sets the colouring parameter
  // par::scmode.
  flags |= 1u;
}
void Knot::finish() {
  for (Filament& f : filaments)
    if (f.closeRequest & 1u) f.close();
}

void Knot::addFilamentFromComponent(Knot& knot, int c) {
  if (c < 0 || c >= component_count) return;
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  addFilamentOfBeads(knot, &bead_positions[0], r.first, r.last - r.first + 1, r.closed != 0, r.colour);
}

// Turns the beads first .. first + count - 1 into one filament appended to the knot; each vertex
// index is its bead number. When serials is given, filament, vertices and edges are numbered from
// the caller's counters.
void Knot::addFilamentOfBeads(Knot& knot, const Vec3* places, int first, int count, bool closed,
                              const std::array<double, 3>& colour, Serials* serials) {
  Filament f;
  if (serials) {
    f.serial = serials->filament++;
    f.name = format_text("F%u", f.serial);
  }
  for (int b = first; b < first + count; ++b) {
    Vertex v(places[b]);
    v.index = static_cast<std::uint32_t>(b);
    // Must come before the edges are made: they copy the vertices, and both copies of a shared
    // vertex have to carry the same serial.
    if (serials) v.serial = serials->vertex++;
    f.vertices.push_back(v);
  }
  for (int k = 0; k < 3; ++k) f.colour[k] = colour[static_cast<std::size_t>(k)];
  f.closed = closed ? 1 : 0;
  const std::size_t n = f.vertices.size();
  const auto add_edge = [&](std::size_t a, std::size_t b) {
    f.edges.emplace_back(f.vertices[a], f.vertices[b]);
    if (serials) f.edges.back().serial = serials->edge++;
  };
  for (std::size_t i = 0; i + 1 < n; ++i) add_edge(i, i + 1);
  // A closed component of one bead gets an edge from that vertex to itself, so
  // append_filament_as_component writes it back as one closed bead.
  if (f.closed && n >= 1) add_edge(n - 1, 0);
  knot.filaments.push_back(std::move(f));
}

// Adds to the filaments the knot already has. An unnamed link, or one without metadata, leaves the
// knot's own name or metadata in place.
void Knot::copyFromCurrentKnot(Knot& knot) {
  for (int c = 0; c < component_count; ++c) addFilamentFromComponent(knot, c);
  if (!knot_name.empty()) knot.name = knot_name;
  if (!knot_metadata.empty() && &knot.metadata != &knot_metadata) knot.metadata = knot_metadata;
}

// Writes at the ends of both tables without checking room, so the caller must have reserved it.
// With bead_count at 10, a closed triangle fills beads 10 to 12, and an open chain of three edges
// 10 to 13.
void append_filament_as_component(const Filament& f) {
  ComponentRecord& r = component_table[static_cast<std::size_t>(component_count)];
  r.closed = f.closed ? 1 : 0;
  for (int k = 0; k < 3; ++k) r.colour[static_cast<std::size_t>(k)] = f.colour[k];
  r.first = bead_count;
  for (const Edge& e : f.edges) bead_positions[bead_count++] = e.a.position;
  if (!f.closed && !f.edges.empty()) bead_positions[bead_count++] = f.edges.back().b.position;
  // A filament without edges gives its only vertex as one bead.
  if (f.edges.empty() && !f.vertices.empty()) bead_positions[bead_count++] = f.vertices.front().position;
  r.last = bead_count - 1;
  // The slot was filled in but not counted, so the next filament simply reuses it.
  if (r.last < r.first) return;  // nothing to show: no component
  ++component_count;
  link_component(component_count - 1);
}

// Edges and vertex list are both tested because they hold separate copies, and
// append_filament_as_component may read from either.
bool Knot::hasOnlyFinitePoints() const {
  auto finite = [](const Vec3& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); };
  for (const Filament& f : filaments) {
    for (const Edge& e : f.edges)
      if (!finite(e.a.position) || !finite(e.b.position)) return false;
    for (const Vertex& v : f.vertices)
      if (!finite(v.position)) return false;
  }
  return true;
}

// Everything that can fail comes first: finite points, counts, then room in the tables. A false
// return comes before the counts are reset, so a refused knot does not replace the link.
bool Knot::installAsCurrentKnot(Knot& knot) {
  // A point that is no finite number would spoil every measure: the link stays as it was.
  if (!knot.hasOnlyFinitePoints()) {
    complain("!a point of the knot is not a finite number, the link is kept");
    return false;
  }
  // Summed in 64 bits and counted as append_filament_as_component will write: one bead per edge,
  // one more for an open chain, and one for a lone vertex.
  long long beads = 0;
  for (const Filament& f : knot.filaments)
    beads += f.edges.empty() ? (f.vertices.empty() ? 0 : 1) : f.numEdges() + (f.closed ? 0 : 1);
  const long long comps = static_cast<long long>(knot.filaments.size());
  // The margins keep the casts to int below in range, where 1022 and 102 spare places are added to
  // the request.
  if (beads > INT_MAX - 2048 || comps > INT_MAX - 256) {
    complain_with_int("!too many beads (%d)", beads);
    return false;
  }
  // The store grows (keeping the present link) before anything is replaced.
  alloc_reload_pending = 0;
  bool room = beads <= bead_capacity || allocate_beads(static_cast<int>(beads + 1022), 1);
  // The flag was cleared just before, so it is seen here only if the allocation raised it. The
  // recall has to come before the counts are set to zero.
  if (alloc_reload_pending) recall_parked_knot();
  if (room && comps + 2 > component_capacity) room = allocate_components(static_cast<int>(comps + 102), 1);
  if (!room) return false;
  component_count = 0;
  bead_count = 0;
  for (const Filament& f : knot.filaments) append_filament_as_component(f);
  // An unnamed knot leaves the current link's name as it is; clearing it is up to the caller.
  if (!knot.name.empty()) knot_name = knot.name;
  // What the store holds: a filament without points gives no component.
  par::nbeads = bead_count;
  par::ncomps = component_count;
  for (const auto& [key, value] : knot.metaPairs) set_knot_metadata(key, value);
  if (knot.flags & 1u) par::scmode = 4;
  if (!knot.metadata.empty() && &knot.metadata != &knot_metadata) knot_metadata = knot.metadata;
  par::dirty = 1;
  return true;
}

// ---- Filament operations ----
void Knot::sortFilaments(int mode) {
  auto say = [](const char* text) {
    if (par::verbose >= 2) print_message(text);
  };
  switch (mode) {
    case 0:
      say("sort by number of edges\n");
      stable_sort_filaments(filaments, [](const Filament& f) { return f.numEdges(); });
      break;
    case 1:
      say("sort by minimum z value of centre of mass\n");
      // The key is stored once per filament, so the sort does not walk the edges again at each
      // comparison; mode 2 gives the same order by recomputing it.
      for (Filament& f : filaments) f.sortKey = centre_of(f).z;
      stable_sort_filaments(filaments, [](const Filament& f) { return f.sortKey; });
      break;
    case 2:
      say("slowly sort by minimum z value of centre of mass\n");
      stable_sort_filaments(filaments, [](const Filament& f) { return centre_of(f).z; });
      break;
    case 3:
      say("sorting filaments randomly\n");
      // The random keys go into the filament marks, so marks set earlier by markFilaments are
      // lost.
      for (Filament& f : filaments) f.mark = rand_integer(-2000000000, 2000000000);
      stable_sort_filaments(filaments, [](const Filament& f) { return f.mark; });
      break;
    case 5:
      say("reversing order of components\n");
      reverseOrder();
      break;
    case 6:
      for (Filament& f : filaments) f.sortKey = f.length();
      stable_sort_filaments(filaments, [](const Filament& f) { return f.sortKey; });
      break;
    default:
      break;
  }
}

// Orders by the projection of each centre on d, smallest first. The length of d does not matter
// for the order, but a negative multiple reverses it.
void Knot::sortByDirection(const Vec3& d) {
  print_message(format_text("dir %f %f %f\n", d.x, d.y, d.z));
  for (Filament& f : filaments) f.sortKey = compute_dot_product(centre_of(f), d);
  stable_sort_filaments(filaments, [](const Filament& f) { return f.sortKey; });
}

int Knot::rotateOrder(int n) {
  if (n == 0 || filaments.empty()) return n == 0 ? 0 : 1;
  const long long size = static_cast<long long>(filaments.size());
  // Brings n into 0..size-1, also when negative. For filaments A, B, C, n = 1 gives C, A, B, and n
  // = -1 becomes 2 and gives B, C, A.
  const long long k = ((static_cast<long long>(n) % size) + size) % size;
  std::rotate(filaments.begin(), filaments.end() - k, filaments.end());
  return 1;
}

void Knot::reverseOrder() {
  if (filaments.size() >= 2) std::reverse(filaments.begin(), filaments.end());
}

bool Knot::canSwap(int i, int j) const { return i != j && i >= 0 && j >= 0 && i < numFilaments() && j < numFilaments(); }

int Knot::swapFilaments(int i, int j) {
  if (i < 0 || j < 0 || i >= numFilaments() || j >= numFilaments()) return 0;
  if (i != j) std::swap(filaments[static_cast<std::size_t>(i)], filaments[static_cast<std::size_t>(j)]);
  return 1;
}

int Knot::keepFilament(int i) {
  if (i < 0 || i >= numFilaments()) return 0;
  if (filaments.size() == 1) return 1;
  // Moved out before the list is cleared, since clear() destroys the elements.
  Filament kept = std::move(filaments[static_cast<std::size_t>(i)]);
  filaments.clear();
  filaments.push_back(std::move(kept));
  numberVertices();
  return 1;
}

int Knot::deleteFilament(int i) {
  if (i < 0 || i >= numFilaments()) return 0;
  filaments.erase(filaments.begin() + i);
  return 1;
}

void Knot::appendFilaments(const Knot& other) {
  const std::vector<Filament> copies = other.filaments;  // the other knot may be this one
  for (Filament f : copies) {
    f.name += " (copy)";
    filaments.push_back(std::move(f));
  }
  numberVertices();
}

void Knot::reverseFilaments() {
  for (Filament& f : filaments) f.reverse();
}

// Vertex numbers run through the whole knot, while f.index is the filament's position in the list.
// Both go stale when filaments are reordered or removed, as the sorting, swapping and deleting
// methods do not call this.
void Knot::numberVertices() {
  std::uint32_t counter = 0;
  std::uint32_t position = 0;
  for (Filament& f : filaments) {
    f.numberVertices(counter);
    f.index = position++;
  }
}

int Knot::numEdges() const {
  int n = 0;
  for (const Filament& f : filaments) n += f.numEdges();
  return n;
}

int Knot::numVertices() const {
  int n = 0;
  for (const Filament& f : filaments) n += f.numVertices();
  return n;
}

double Knot::totalLength() const {
  double sum = 0.0;
  for (const Filament& f : filaments) sum += f.length();
  return sum;
}

// box[0] receives the largest coordinates and box[1] the smallest, the reverse of the lo, hi order
// in Filament::boundingBox. The extreme start values let the first vertex replace them, and they
// remain when there are no vertices.
void Knot::boundingBox(Vec3 box[2]) const {
  box[0] = Vec3{-1e9, -1e9, -1e9};
  box[1] = Vec3{1e9, 1e9, 1e9};
  for (const Filament& f : filaments)
    for (const Vertex& v : f.vertices) {
      max_vector(box[0], box[0], v.position);
      min_vector(box[1], box[1], v.position);
    }
}

std::string Knot::configurationString() const {
  std::vector<std::pair<int, bool>> shapes;
  for (const Filament& f : filaments) shapes.emplace_back(f.numEdges(), f.closed != 0);
  return configurationStringOf(shapes);
}

// Edge count and c or o for each filament, joined by colons: a closed five-edge filament and an
// open three-edge one give "5c:3o".
std::string Knot::configurationStringOf(const std::vector<std::pair<int, bool>>& filaments) {
  std::string s;
  for (std::size_t k = 0; k < filaments.size(); ++k) {
    if (k) s += ":";
    s += format_text("%d%c", filaments[k].first, filaments[k].second ? 'c' : 'o');
    // The ninth entry ends the string, even when it is the last one. Equal strings therefore do
    // not prove equal shapes from nine filaments on.
    if (k == 8) return s + "...";
  }
  return s;
}

std::string Knot::describe() const {
  std::string text = format_text("%s: number of filaments is %d\n", name.c_str(), numFilaments());
  for (const Filament& f : filaments) {
    const int e = f.numEdges();
    text += format_text("%s(%u): %d edge%s, %s", f.name.c_str(), f.index, e, e == 1 ? "" : "s", f.closed ? "closed" : "open");
    if (!f.edges.empty())
      text += format_text(", vertices from %u to %u", f.edges.front().a.index,
                          f.closed ? f.edges.back().a.index : f.edges.back().b.index);
    text += "\n";
  }
  return text;
}

// Sum of the filament distances, paired by position in the list. The sizes are compared as well
// because the configuration string is cut off after nine entries. A mismatch complains and returns
// 0.0.
double Knot::distanceTo(const Knot& other) const {
  if (configurationString() != other.configurationString() || filaments.size() != other.filaments.size()) {
    complain("!other knot must have the same filament configuration");
    return 0.0;
  }
  double sum = 0.0;
  for (std::size_t k = 0; k < filaments.size(); ++k) sum += filaments[k].distanceTo(other.filaments[k]);
  return sum;
}

// Writes into k the blend of a and b at p. k must already have their shape, for instance as a copy
// of one of them, because only positions are written. A mismatch returns 0 with k untouched; p
// outside 0..1 is not refused.
int Knot::tween(Knot& k, const Knot& a, const Knot& b, double p) {
  const std::string ca = a.configurationString(), cb = b.configurationString(), ck = k.configurationString();
  // Past nine filaments the strings stop comparing shapes: the lists must agree in full.
  bool same = ca == cb && ck == ca && a.filaments.size() == b.filaments.size() && k.filaments.size() == a.filaments.size();
  for (std::size_t f = 0; same && f < k.filaments.size(); ++f)
    same = a.filaments[f].edges.size() == k.filaments[f].edges.size() &&
           b.filaments[f].edges.size() == k.filaments[f].edges.size();
  if (!same) {
    print_message(format_text("mismatched configurations: %s %s %s\n", ca.c_str(), cb.c_str(), ck.c_str()));
    return 0;
  }
  if (par::Debug && (p < 0 || p > 1)) print_message(format_text("p = %.3f\n", p));
  for (std::size_t f = 0; f < k.filaments.size(); ++f) {
    Filament& kf = k.filaments[f];
    const Filament &af = a.filaments[f], &bf = b.filaments[f];
    for (std::size_t e = 0; e < kf.edges.size(); ++e)
      interpolate_vector(kf.edges[e].a.position, af.edges[e].a.position, bf.edges[e].a.position, p);
    if (!kf.closed && !kf.edges.empty())
      interpolate_vector(kf.edges.back().b.position, af.edges.back().b.position, bf.edges.back().b.position, p);
  }
  return 1;
}

// For each tangle point, takes the four nearest ends of open filaments and lists their indexes in
// angular order around it. A point with fewer than four ends available yields no entry, so results
// need not line up with the input by position.
std::vector<std::vector<std::uint32_t>> Knot::findEndpointQuads(const std::vector<TanglePoint>& points) const {
  std::vector<std::vector<std::uint32_t>> result;
  for (const TanglePoint& tp : points) {
    std::vector<const Vertex*> ends;
    for (const Filament& f : filaments) {
      if (f.closed || f.vertices.empty()) continue;
      ends.push_back(&f.vertices.front());
      ends.push_back(&f.vertices.back());
    }
    std::stable_sort(ends.begin(), ends.end(), [&](const Vertex* x, const Vertex* y) {
      return distance(x->position, tp.position) < distance(y->position, tp.position);
    });
    if (ends.size() >= 5) ends.resize(4);
    // Turns the frame so that a direction equal to tp.angle lands at pi/2. The order then begins a
    // quarter turn past that angle and runs counterclockwise: for angle 0, ends at 45, 135, 225
    // and 315 degrees come out as 135, 225, 315, 45.
    const double t = M_PI / 2 - tp.angle;
    auto polar = [&](const Vertex* v) {
      const double x = v->position.x - tp.position.x, y = v->position.y - tp.position.y;
      return std::atan2(x * std::sin(t) + y * std::cos(t), x * std::cos(t) - y * std::sin(t));
    };
    std::stable_sort(ends.begin(), ends.end(), [&](const Vertex* x, const Vertex* y) { return polar(x) < polar(y); });
    if (ends.size() == 4) result.push_back({ends[0]->index, ends[1]->index, ends[2]->index, ends[3]->index});
  }
  return result;
}

int Knot::forEachEdgePairWithin(const Filament& f, const std::function<void(Edge, Edge)>& g) {
  const std::size_t n = f.edges.size();
  // Too few edges for a pair without a common vertex: in a closed triangle each edge touches both
  // others.
  if (n < 3 || (f.closed && n == 3)) return 0;
  int calls = 0;
  for (std::size_t i = 0; i < n; ++i)
    for (std::size_t j = i + 1; j < n; ++j) {
      const Edge &e = f.edges[i], &h = f.edges[j];
      // Neighbours share a vertex and are left out. The test goes by index, so both copies of a
      // shared vertex must carry the same one. A closed chain of five edges then gives 5 of its 10
      // pairs, an open one 6.
      if (e.b.index == h.a.index || e.a.index == h.b.index) continue;
      g(e, h);
      ++calls;
    }
  return calls;
}

int Knot::forEachEdgePairBetween(const Filament& f, const Filament& h, const std::function<void(Edge, Edge)>& g) {
  int calls = 0;
  for (const Edge& e : f.edges)
    for (const Edge& x : h.edges) {
      g(e, x);
      ++calls;
    }
  return calls;
}

// b starts at a, so a pair of filaments is visited once and not again in the opposite order.
int Knot::forEachEdgePair(const std::function<void(Edge, Edge)>& g) const {
  int calls = 0;
  for (std::size_t a = 0; a < filaments.size(); ++a)
    for (std::size_t b = a; b < filaments.size(); ++b)
      calls += a == b ? forEachEdgePairWithin(filaments[a], g) : forEachEdgePairBetween(filaments[a], filaments[b], g);
  return calls;
}

// ---- Filament surgery ----
namespace {
// Bounds on the chains that resampling and refining may build: far past any link the store
// holds, and a bad number cannot ask for memory without end.
constexpr long long kMaxSurgeryEdges = 10000000;

// The filament's chain as points: the first vertex of every edge, and the last edge's second
// one when the filament is open.
std::vector<Vec3> chain_points(const std::vector<Edge>& edges, bool closed) {
  std::vector<Vec3> points;
  points.reserve(edges.size() + 1);
  for (const Edge& e : edges) points.push_back(e.a.position);
  if (!closed && !edges.empty()) points.push_back(edges.back().b.position);
  return points;
}

// The edges through the points of a rebuilt chain. With keep_ends a point at an end of an old
// edge is a copy of that vertex (its serial kept); any other point is a new vertex.
std::vector<Edge> chain_edges(const std::vector<Edge>& edges, bool closed, const std::vector<ChainPoint>& points,
                              bool keep_ends) {
  std::vector<Vertex> vertices;
  vertices.reserve(points.size());
  for (const ChainPoint& p : points) {
    const Edge& old = edges[static_cast<std::size_t>(p.edge)];
    // The exact comparison is meant for points that sit on an old vertex; a parameter anywhere
    // between 0 and 1 makes a new one. p.edge must be a valid index into the old edges. The edges
    // built below are new, so marks of the old ones are not carried over.
    if (keep_ends && p.t == 0.0)
      vertices.push_back(old.a);
    else if (keep_ends && p.t == 1.0)
      vertices.push_back(old.b);
    else
      vertices.emplace_back(p.position);
  }
  std::vector<Edge> chain;
  for (std::size_t k = 0; k + 1 < vertices.size(); ++k) chain.emplace_back(vertices[k], vertices[k + 1]);
  if (closed && !vertices.empty()) chain.emplace_back(vertices.back(), vertices.front());
  return chain;
}
}  // namespace

// Marked edges are dropped and the runs between them become filaments. In a closed chain of edges
// 0 to 5 with 2 and 4 marked, the runs are 0-1, 3 and 5; 5 is then joined in front of 0-1, leaving
// the two pieces 5-0-1 and 3.
std::vector<Filament> Filament::cutAtMarkedEdges(std::uint32_t m, int& count) const {
  std::vector<Filament> pieces;
  count = 0;
  for (const Edge& e : edges)
    if (e.mark == m) ++count;
  // The count tells the caller apart two cases that both give no pieces: nothing was marked, or
  // every edge was.
  if (count == 0) return pieces;
  Filament w;
  for (const Edge& e : edges) {
    if (e.mark == 0) {
      w.edges.push_back(e);
    } else if (!w.edges.empty()) {
      pieces.push_back(w);
      w = Filament();
    }
  }
  if (!w.edges.empty()) pieces.push_back(w);
  // A closed chain cut in several places: the run through its first edge began at its last.
  if (closed && pieces.size() > 1 && pieces.front().edges.front().a.serial == pieces.back().edges.back().b.serial) {
    if (par::verbose > 1)
      print_message(format_text("splicing filaments %s and %s\n", pieces.front().name.c_str(), pieces.back().name.c_str()));
    std::vector<Edge>& first = pieces.front().edges;
    // More than one piece is certain here, so the source and the target of the insertion are
    // different vectors.
    first.insert(first.begin(), pieces.back().edges.begin(), pieces.back().edges.end());
    pieces.pop_back();
  }
  for (Filament& piece : pieces) {
    piece.rebuildVertices();
    const int code = piece.sanityCheck();
    if (code != 0) print_message(format_text("filament %s sanity %d\n", piece.name.c_str(), code));
  }
  return pieces;
}

int Filament::mergeEdgesBelowAngle(double angle) {
  std::vector<ChainPoint> merged;
  // Anything but kDone leaves the filament as it is and returns 0.
  if (merge_chain(chain_points(edges, closed), closed, angle, merged) != ChainRebuild::kDone) return 0;
  // keep_ends lets the vertices that survive the merge keep their serials. The old edges are still
  // read while the new chain is built, and are replaced only by the assignment.
  edges = chain_edges(edges, closed, merged, true);
  rebuildVertices();
  return 1;
}

void Filament::resample(double target) {
  std::vector<ChainPoint> points;
  const ChainRebuild done = resample_chain(chain_points(edges, closed), closed, target, kMaxSurgeryEdges, points);
  if (done == ChainRebuild::kTooLarge) complain_with_int("!too many edges (%d)", kMaxSurgeryEdges);
  if (done != ChainRebuild::kDone) return;
  // Every point of the new chain is a new vertex.
  edges = chain_edges(edges, closed, points, false);
  rebuildVertices();
}

// Returns the parts in order, or the edge itself when refine_chain does not succeed. The outer
// ends keep their serials, so the parts still join the neighbours of e.
std::vector<Edge> Filament::subdivideEdge(const Edge& e, int n) {
  const std::vector<Edge> one{e};
  std::vector<ChainPoint> points;
  if (refine_chain(chain_points(one, false), false, n, kMaxSurgeryEdges, points) != ChainRebuild::kDone) return one;
  return chain_edges(one, false, points, true);
}

void Filament::refineEdges(int n) {
  std::vector<ChainPoint> points;
  const ChainRebuild done = refine_chain(chain_points(edges, closed), closed, n, kMaxSurgeryEdges, points);
  if (done == ChainRebuild::kTooLarge) complain_with_int("!too many edges (%d)", kMaxSurgeryEdges);
  if (done != ChainRebuild::kDone) return;
  edges = chain_edges(edges, closed, points, true);
  rebuildVertices();
}

// Extends the two neighbours of each edge to where their lines meet in the xy projection and
// replaces the edge by two that run through that tip. A pentagon with every edge split becomes a
// star of ten edges. The argument is ignored.
int Filament::stellate(double) {
  if (!closed || edges.empty()) return 0;
  if (par::verbose >= 3) printEdges("before");
  const std::size_t n = edges.size();
  std::vector<Edge> chain;
  bool split = false;
  for (std::size_t k = 0; k < n; ++k) {
    // Neighbours are read from the old chain while the new one grows apart from it, so a split
    // does not influence the edges that follow.
    const Edge& e = edges[k];
    const Edge& p = edges[(k + n - 1) % n];
    const Edge& q = edges[(k + 1) % n];
    Vec3 x;
    if (intersect_lines_2d(x, q.a.position, q.b.position, p.a.position, p.b.position)) {
      const Vertex tip(x);
      chain.emplace_back(e.a, tip);
      chain.emplace_back(tip, e.b);
      if (par::verbose >= 3)
        print_message(format_text("Edge %u split into %u and %u\n", e.serial, chain[chain.size() - 2].serial, chain.back().serial));
      split = true;
    } else {
      chain.push_back(e);
      if (par::verbose >= 3) print_message(format_text("Edge %u not split\n", e.serial));
    }
  }
  if (!split) return 0;
  edges = std::move(chain);
  // The vertex list follows the new chain, so the filament stays sound for what comes next.
  rebuildVertices();
  if (par::verbose >= 3) printEdges("after");
  return 1;
}

// Counts how many points of a 104 by 104 grid lie inside the outline, the grid covering the
// bounding box widened by 0.5 on each side. The share of the 10816 points, times the area of that
// widened box, approximates the enclosed area.
int Filament::traceGrid() {
  if (command_is_registered("scenery")) {
    run_command_line("scenery init");
    run_command_line("scenery on");
    run_command_line("scenery dscale 0.05");
  }
  if (edges.empty()) return 0;
  Vec3 lo, hi;
  boundingBox(lo, hi);
  lo.x -= 0.5;
  lo.y -= 0.5;
  hi.x += 0.5;
  hi.y += 0.5;
  int inside = 0;
  for (int i = 0; i < 104; ++i)
    for (int j = 0; j < 104; ++j) {
      const Vec3 p{lo.x + (hi.x - lo.x) * i / 104.0, lo.y + (hi.y - lo.y) * j / 104.0, 0.0};
      inside += encloses(p);
    }
  return inside;
}

// ---- Knot marking and cutting ----
void Knot::markFilaments(std::int32_t value) {
  for (Filament& f : filaments) f.mark = value;
}

// Returns whether something was removed, not how many. Remaining filaments keep their old indexes
// until numberVertices runs.
int Knot::removeMarkedFilaments(std::int32_t value) {
  const std::size_t before = filaments.size();
  filaments.erase(std::remove_if(filaments.begin(), filaments.end(), [&](const Filament& f) { return f.mark == value; }),
                  filaments.end());
  return filaments.size() < before ? 1 : 0;
}

int Knot::markEdgesWhere(const std::function<int(Edge)>& predicate, std::uint32_t value) {
  int marked = 0;
  for (Filament& f : filaments) marked += f.markEdgesWhere(predicate, value);
  if (par::verbose >= 3) print_message(format_text("total edges marked in %s with %u is %d\n", name.c_str(), value, marked));
  return marked;
}

int Knot::markAllEdges(std::uint32_t value) {
  return markEdgesWhere([](Edge) { return 1; }, value);
}

// The run is applied to each filament separately. One with fewer edges than the size of count is
// left unmarked: count 6 skips a filament of five edges.
void Knot::markEdgeRun(int start, int count, std::uint32_t value) {
  if (count == 0) return;
  for (Filament& f : filaments) f.markEdgeRun(start, count, value);
}

void Knot::swapEdgeMarks(std::uint32_t a, std::uint32_t b) {
  for (Filament& f : filaments)
    for (Edge& e : f.edges) {
      // The else is essential: with two independent tests an edge changed from a to b would be
      // changed straight back.
      if (e.mark == a)
        e.mark = b;
      else if (e.mark == b)
        e.mark = a;
    }
}

// Replaces each filament that has edges marked m by its pieces and returns the number of such
// edges. Filaments without them are copied unchanged and keep their place; one with all edges
// marked disappears.
int Knot::cutAtMarkedEdges(std::uint32_t m) {
  if (par::verbose >= 3) print_message(format_text(">>>>>>>>>>>!!! cutting  %s with mark %u\n", name.c_str(), m));
  std::vector<Filament> result;
  int total = 0;
  for (const Filament& f : filaments) {
    int count = 0;
    std::vector<Filament> pieces = f.cutAtMarkedEdges(m, count);
    if (count == 0) {
      result.push_back(f);
      continue;
    }
    for (Filament& piece : pieces) {
      // Pieces are new filaments and do not inherit the colour by themselves.
      for (int k = 0; k < 3; ++k) piece.colour[k] = f.colour[k];
      result.push_back(std::move(piece));
    }
    total += count;
  }
  filaments = std::move(result);
  numberVertices();
  if (par::verbose > 2) print_message_string(describe());
  if (par::verbose >= 2) print_message(format_text("total number cut in %s is %d\n", name.c_str(), total));
  return total;
}

int Knot::stellate(double unused) {
  int changed = 0;
  // |= still calls stellate for each filament after one has changed; a short-circuiting || would
  // skip the rest.
  for (Filament& f : filaments) changed |= f.stellate(unused);
  return changed;
}

void Knot::refineEdges(int n) {
  for (Filament& f : filaments) f.refineEdges(n);
}

void Knot::resample(double length) {
  for (Filament& f : filaments) f.resample(length);
  // The vertices are new after resampling, so the indexes are given out afresh.
  numberVertices();
}

int Knot::mergeEdgesBelowAngle(double angle) {
  int changed = 0;
  for (Filament& f : filaments) changed |= f.mergeEdgesBelowAngle(angle);
  return changed;
}

void Knot::traceSingleFilament() const {
  if (filaments.size() != 1) return;
  // traceGrid is not const, so it runs on a copy.
  Filament copy = filaments.front();
  copy.traceGrid();
}

// Halves each edge longer than the limit once per call, so repeat it until it returns false. With
// limit 3, an edge of 10 becomes two of 5, then four of 2.5, and the third call reports no split.
// The limit must be positive for this to end.
bool Knot::splitLongEdges(double length) {
  bool split = false;
  for (Filament& f : filaments) {
    bool changed = false;
    std::vector<Edge> edges;
    edges.reserve(f.edges.size());
    for (const Edge& e : f.edges) {
      if (e.length() <= length) {
        edges.push_back(e);
        continue;
      }
      Vec3 m;
      // One vertex object is copied into both halves, so they share its serial and the chain stays
      // joined for sanityCheck.
      Vertex middle(average_vectors(m, e.a.position, e.b.position));
      // Both halves inherit the mark, so a later cutAtMarkedEdges treats them as it would have
      // treated the whole edge.
      edges.emplace_back(e.a, middle).mark = e.mark;
      edges.emplace_back(middle, e.b).mark = e.mark;
      changed = true;
    }
    if (!changed) continue;
    f.edges = std::move(edges);
    f.rebuildVertices();
    split = true;
  }
  return split;
}
