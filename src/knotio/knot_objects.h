// The knot object model: links held aside from the knot store. A Knot owns an ordered list
// of Filaments (one per component); a Filament owns a chain of Edges, each holding copies of
// its two Vertices, and a vertex list derived from the edges. Operations that rearrange, cut
// or join whole components copy the current link into a Knot, change it and install it back.
// Operations report success as an int: 1 done, 0 refused or nothing to do.
#pragma once
#include <array>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "command/knot_metadata.h"
#include "core/vectors.h"

// The current knot's name; empty when it has none.
extern std::string knot_name;

extern std::uint32_t knot_serial_counter;
extern std::uint32_t filament_serial_counter;
extern std::uint32_t edge_serial_counter;
extern std::uint32_t vertex_serial_counter;

struct Vertex {
  Vec3 position{};
  Vec3 auxA{}, auxB{};
  double auxScalar1 = 1.0;
  std::uint32_t serial = vertex_serial_counter++;
  std::uint32_t index = 0;  // the bead it came from or the number it was given
  std::uint32_t mark = 0;
  std::uint8_t flag = 0;
  double colour[3] = {0.4, 0.4, 0.4};
  double auxScalar2 = 0.1;
  std::uint64_t auxWord = 0;

  Vertex() = default;
  explicit Vertex(const Vec3& p) : position(p) {}
  Vertex(double x, double y, double z) : position{x, y, z} {}
  std::uint32_t getIndex() const { return index; }
  std::string describe() const;
  void setMark(std::uint32_t m);
};

struct Edge {
  Vertex a, b;
  std::uint32_t mark = 1022;
  std::uint32_t serial = edge_serial_counter++;

  Edge() = default;
  Edge(const Vertex& first, const Vertex& second) : a(first), b(second) {}
  double length() const;
};

class BFilament {
 public:
  virtual ~BFilament() = default;
  virtual void forEachVertex(const std::function<void(Vertex*, void*)>& f, void* arg) {}
  virtual int numVertices() const { return 0; }
  std::uint32_t closeRequest = 0;
  std::uint32_t closed = 0;
  double colour[3] = {0, 0, 0};
};

class Filament : public BFilament {
 public:
  std::vector<Edge> edges;
  std::vector<Vertex> vertices;
  std::vector<Vec3> extraPoints;
  std::string name;
  std::string startKey, endKey;
  std::uint8_t hidden = 0;
  double sortKey = 0.0;
  std::int32_t mark = 0;
  std::uint32_t index = 0;
  std::uint32_t serial = 0;

  Filament() { makeName(); }
  Filament(const std::vector<Vec3>& points, int close);
  Filament(const Filament&) = default;
  Filament& operator=(const Filament&) = default;
  Filament(Filament&&) = default;
  Filament& operator=(Filament&&) = default;

  void forEachVertex(const std::function<void(Vertex*, void*)>& f, void* arg) override;
  int numVertices() const override { return static_cast<int>(vertices.size()); }

  void makeName();
  bool addVertex(const Vertex& v, bool atEnd = true);
  void addPoint(double x, double y, double z) { addVertex(Vertex(x, y, z), true); }
  int close();
  int open();
  int toggleClosed() { return closed ? open() : close(); }
  bool closeIfEndsMeet();
  int removeEndEdge(int atEnd);
  int removeEdge(int k);

  int numEdges() const { return static_cast<int>(edges.size()); }
  double length() const;
  void firstPoint(Vec3& out) const;
  void lastPoint(Vec3& out) const;
  void centre(Vec3& out) const;
  void boundingBox(Vec3& lo, Vec3& hi) const;
  int encloses(const Vec3& p) const;
  double pointDistance(const Vec3& p) const;
  double distanceTo(const Filament& other) const;

  void reverse();
  void shiftStart(int s);
  void liftEnds(double dz);
  void scale(double s) { scale(s, s, s); }
  void scale(double sx, double sy, double sz);
  void scale(const Vec3& v) { scale(v.x, v.y, v.z); }

  void numberVertices(std::uint32_t& counter);
  int markEdgesWhere(const std::function<int(Edge)>& predicate, std::uint32_t value);
  void markEdgeRun(int start, int count, std::uint32_t value);

  // Surgery: each rebuilds the chain of edges as a whole.
  // The pieces left when the edges marked M are cut away (edges marked 0 are kept, any other
  // mark ends a piece); count gets the number of edges marked M. The filament is unchanged.
  std::vector<Filament> cutAtMarkedEdges(std::uint32_t mark, int& count) const;
  int mergeEdgesBelowAngle(double angle);
  void resample(double length);
  void refineEdges(int n);
  static std::vector<Edge> subdivideEdge(const Edge& e, int n);
  int stellate(double unused);
  // Runs the scenery set-up lines (when that command exists) and sweeps a grid over the
  // outline; returns how many grid points lie inside.
  int traceGrid();

  void rebuildVertices();
  int sanityCheck() const;
  void printVertices(const std::string& heading) const;
  void printEdges(const std::string& heading) const;
};

class BKnot {
 public:
  virtual ~BKnot() = default;
  virtual void forEachFilament(const std::function<void(Filament*, void*)>& f, void* arg) {}
  virtual int numFilaments() const { return 0; }
  virtual void beginFilament() {}
  virtual void addPoint(double x, double y, double z) {}
  virtual void setClosed(std::uint32_t request) {}
  virtual void setColour(const float rgb[3]) {}
  virtual void finish() {}
  std::string name;
  std::map<std::string, std::string> metaPairs;
};

// A point record of the endpoint-group search: a position, an angle in radians, a type.
struct TanglePoint {
  Vec3 position{};
  double angle = 0.0;
  int type = 0;
};

class Knot : public BKnot {
 public:
  std::vector<Filament> filaments;
  std::uint32_t serial = knot_serial_counter++;
  MetaList metadata;
  std::uint32_t flags = 0;  // bit 0: a colour was given through setColour

  Knot() = default;
  Knot(const Knot&) = default;
  Knot& operator=(const Knot&) = default;
  Knot(Knot&& other) noexcept { *this = std::move(other); }
  Knot& operator=(Knot&& other) noexcept;

  void forEachFilament(const std::function<void(Filament*, void*)>& f, void* arg) override;
  int numFilaments() const override { return static_cast<int>(filaments.size()); }
  void beginFilament() override { filaments.emplace_back(); }
  void addPoint(double x, double y, double z) override;
  void setClosed(std::uint32_t request) override;
  void setColour(const float rgb[3]) override;
  void finish() override;

  // File access: one knot-object record (knotio/knot_records.h) read from or written to an
  // open file, with coordinates in single (format 0) or double (1) precision; 1 when done.
  static int readFile(std::FILE* file, Knot& knot);
  static int writeFile(std::FILE* file, Knot& knot, int format);
  // Bridge to the knot store.
  static void copyFromCurrentKnot(Knot& knot);
  static void addFilamentFromComponent(Knot& knot, int component);
  // The filament of count beads from places[first] on, as a component of the store with those
  // beads gives it (each vertex's index its bead's number). With serials, its filament, vertices
  // and edges take the serial numbers from there on (counting them up) instead of new ones; the
  // counters still count, and a caller that gives serials sets them back.
  struct Serials {
    std::uint32_t filament = 0, vertex = 0, edge = 0;
  };
  static void addFilamentOfBeads(Knot& knot, const Vec3* places, int first, int count, bool closed,
                                 const std::array<double, 3>& colour, Serials* serials = nullptr);
  // False (after a complaint) when the store cannot be grown to hold the knot; the link in the
  // store is then as it was.
  // A knot with a point that is not finite is refused too.
  static bool installAsCurrentKnot(Knot& knot);
  bool hasOnlyFinitePoints() const;

  // Ordering.
  void sortFilaments(int mode);
  void sortByDirection(const Vec3& direction);
  int rotateOrder(int n);
  void reverseOrder();
  int swapFilaments(int i, int j);
  bool canSwap(int i, int j) const;
  // Marks and surgery.
  void markFilaments(std::int32_t value);
  int removeMarkedFilaments(std::int32_t value);
  int markAllEdges(std::uint32_t value);
  int markEdgesWhere(const std::function<int(Edge)>& predicate, std::uint32_t value);
  void markEdgeRun(int start, int count, std::uint32_t value);
  void swapEdgeMarks(std::uint32_t a, std::uint32_t b);
  int cutAtMarkedEdges(std::uint32_t mark);
  int stellate(double unused);
  void refineEdges(int n);
  void resample(double length);
  int mergeEdgesBelowAngle(double angle);
  // With exactly one filament, its grid trace on a copy of it; otherwise nothing.
  void traceSingleFilament() const;
  // Joining open arcs into closed components through pots (pots.cpp).
  static int joinByEndpoints(Knot& knot);
  static int joinInOrder(Knot& knot);
  // Selection and renumbering.
  int keepFilament(int i);
  int deleteFilament(int i);
  void appendFilaments(const Knot& other);
  void reverseFilaments();
  void numberVertices();
  // Splits every edge longer than length at its midpoint; true when any edge was split.
  bool splitLongEdges(double length);
  // Queries.
  int numEdges() const;
  int numVertices() const;
  double totalLength() const;
  void boundingBox(Vec3 box[2]) const;  // maximum first, then minimum
  std::string configurationString() const;
  // The same text for filaments of these edge counts, each closed or open.
  static std::string configurationStringOf(const std::vector<std::pair<int, bool>>& filaments);
  std::string describe() const;
  double distanceTo(const Knot& other) const;
  static int tween(Knot& k, const Knot& a, const Knot& b, double p);
  std::vector<std::vector<std::uint32_t>> findEndpointQuads(const std::vector<TanglePoint>& points) const;
  int forEachEdgePair(const std::function<void(Edge, Edge)>& f) const;
  static int forEachEdgePairWithin(const Filament& f, const std::function<void(Edge, Edge)>& g);
  static int forEachEdgePairBetween(const Filament& f, const Filament& h, const std::function<void(Edge, Edge)>& g);
};

class InternalKnot : public Knot {
 public:
  double time = 0.0;
  double hincr = 0.0;
  std::uint8_t undoFlag = 0;
};

// Appends one filament to the store as a new component (room must have been made).
void append_filament_as_component(const Filament& filament);
