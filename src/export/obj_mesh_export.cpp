/*
 * Collects the tubes of the link into one vertex list with a record per component, then prints
 * them as OBJ text and, on request, MTL text. The tube generator calls back into a single static
 * collector, which collect_obj_mesh empties before each component and copies from afterwards.
 * Quads are only counted, not stored: write_obj_mesh works out the face indices from ring size and
 * quad count, so the points must keep their order. export_obj_file settles the mesh and the scale
 * before it opens a file.
 */
#include "export/obj_mesh_export.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "command/line_executor.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "knotio/knot_objects.h"
#include "physics/geometric_measures.h"
#include "render/mesh_tubes.h"
#include "render/output_functions.h"

ObjExportSettings obj_export_settings;

namespace {
// The position is the size_unit code, so `in` is 5; the order must agree with ObjExportSettings.
constexpr const char* kUnitNames[] = {"none", "m", "cm", "mm", "ft", "in"};
constexpr const char* kAxisNames[] = {"x", "y", "z"};

// The component being collected by the mesh callbacks.
struct Collector {
  std::vector<Vec3> points;       // the fourth corner of every quad: the new ring's point
  std::vector<Vec3> first_ring;   // the first corner of the first nseg quads
  std::vector<std::uint32_t> cap;
  bool capped = false;
  // False outside quads, so the vertices and ends of other primitives are ignored.
  bool in_quad = false;
  int corner = 0;
  int nseg = 0, ncur = 0;
  double twist = 0;
  std::uint32_t quads = 0;
} collector;

void on_component_start(const ComponentRecord& r, int nseg, int ncur, double twist) {
  if (par::verbose >= 2) {
    const std::string_view name = record_text(r.name);
    if (!name.empty())
      print_message_string(format_text("component `%s' (%d)\n", std::string(name).c_str(), nseg));
    else
      print_message_string(format_text("component %d (%d)\n", current_component, nseg));
  }
  collector.quads = 0;
  collector.nseg = nseg;
  collector.ncur = ncur;
  collector.twist = twist;
}
void on_begin_quads() {
  collector.in_quad = true;
  collector.corner = 0;
}
void on_nothing() {}
void on_end() {
  if (!collector.in_quad) return;
  ++collector.quads;
  collector.in_quad = false;
}
// Each quad adds its fourth corner to points, so quad q lands at nseg + q once the first ring is
// in front. With nseg = 8 and 2400 quads that makes 2408 points.
void on_vertex(const double* v) {
  if (!collector.in_quad) return;
  const Vec3 p{v[0], v[1], v[2]};
  if (collector.corner == 0 && collector.first_ring.size() < static_cast<std::size_t>(collector.nseg))
    collector.first_ring.push_back(p);
  if (collector.corner == 3) collector.points.push_back(p);
  ++collector.corner;
}
void on_normal(const double*) {}
void on_end_cap(const std::vector<int>& triangles, const std::vector<Vec3>& ring) {
  // Inserted at the front, so it does not matter whether the cap or the quads come first;
  // first_ring is then left unused.
  collector.points.insert(collector.points.begin(), ring.begin(), ring.end());
  collector.cap.assign(triangles.begin(), triangles.end());
  collector.capped = true;
}

// Restores `silent` on every way out of the export.
class SilentCleared {
 public:
  SilentCleared() : saved_(par::silent) { par::silent = 0; }
  SilentCleared(const SilentCleared&) = delete;
  SilentCleared& operator=(const SilentCleared&) = delete;
  ~SilentCleared() { par::silent = saved_; }

 private:
  int saved_;
};

// The suffix must be given in lower case, as only the name is lowered: `LINK.OBJ` ends with
// `.obj`. The cast is needed because tolower is undefined for negative char values.
bool ends_with_lower(const std::string& name, const std::string& suffix) {
  if (name.size() < suffix.size()) return false;
  for (std::size_t k = 0; k < suffix.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(name[name.size() - suffix.size() + k])) != suffix[k]) return false;
  return true;
}

// The axes are shifted cyclically, not swapped, which keeps the handedness and so the winding of
// the faces. Point (1, 2, 3) becomes 3 1 2 with x up and 2 3 1 with y up.
void write_point(std::FILE* out, bool raw, int up, const Vec3& p) {
  if (!raw) std::fputs("v ", out);
  if (up == 0)
    std::fprintf(out, "%f %f %f\n", p.z, p.x, p.y);
  else if (up == 1)
    std::fprintf(out, "%f %f %f\n", p.y, p.z, p.x);
  else
    std::fprintf(out, "%f %f %f\n", p.x, p.y, p.z);
}

// Closes both ends with opposite winding, so that the two caps face away from each other. The
// block has nseg + quads points, so its last ring starts at o + quads: with o = 1, nseg = 8 and
// quads = 2400 the polygons are 8 7 .. 1 and 2401 .. 2408.
void write_cap_faces(std::FILE* out, std::uint32_t o, const ObjComponentInfo& c) {
  const auto nseg = static_cast<std::uint32_t>(c.nseg);
  if (c.cap_triangles.empty()) {
    std::fputs("f", out);
    for (std::uint32_t k = nseg; k-- > 0;) std::fprintf(out, " %u", o + k);
    std::fputs("\nf", out);
    for (std::uint32_t k = 0; k < nseg; ++k) std::fprintf(out, " %u", o + c.quads + k);
    std::fputs("\n", out);
    return;
  }
  const std::vector<std::uint32_t>& t = c.cap_triangles;
  for (std::size_t k = 0; k + 2 < t.size(); k += 3)
    std::fprintf(out, "f %u %u %u\n", o + c.quads + t[k], o + c.quads + t[k + 1], o + c.quads + t[k + 2]);
  // The first ring takes the same triangles backwards: 0 1 2 at the far end becomes 2 1 0 here.
  for (std::size_t k = t.size(); k >= 3; k -= 3)
    std::fprintf(out, "f %u %u %u\n", o + t[k - 1], o + t[k - 2], o + t[k - 3]);
}

void export_command(CommandArgs& a) {
  // Every option is read before any applies, so a wrong one leaves the settings and writes no file.
  ObjExportSettings settings = obj_export_settings;
  const ObjExportSettings kept = obj_export_settings;
  // Checks the option names only; -size steps over its value, so that the value is not taken for
  // an option.
  for (int q = 1; q <= a.argc && !a.words[static_cast<std::size_t>(q)].empty() &&
                  a.words[static_cast<std::size_t>(q)][0] == '-';
       ++q) {
    const std::string& w = a.words[static_cast<std::size_t>(q)];
    if (w == "-size") ++q;
    else if (w != "-xup" && w != "-yup" && w != "-zup" && w != "-mat" && w != "-nomat")
      return complain_with_string(
          "!unknown option `%s' of export: -size SIZE (10cm, 5mm, none), -xup, -yup, -zup, -mat, -nomat", w.c_str());
  }
  int k = 1;
  for (; k <= a.argc && !a.words[static_cast<std::size_t>(k)].empty() &&
         a.words[static_cast<std::size_t>(k)][0] == '-';
       ++k) {
    const std::string& w = a.words[static_cast<std::size_t>(k)];
    if (w == "-size") {
      if (k == a.argc) return complain("!expecting a size value");
      // parse_export_size writes to the global settings, so its result is copied to the local ones
      // and the global is put back. A later failure then changes nothing.
      if (!parse_export_size(a.words[static_cast<std::size_t>(++k)])) return;
      settings.size_unit = obj_export_settings.size_unit;
      settings.target_size = obj_export_settings.target_size;
      obj_export_settings = kept;
    } else if (w == "-xup" || w == "-yup" || w == "-zup") {
      settings.up_axis = w[1] - 'x';
    } else if (w == "-mat") {
      settings.materials = true;
    } else if (w == "-nomat") {
      settings.materials = false;
    }
  }
  // Just one word may remain after the options; with none left k is argc + 1 and the usage appears
  // too.
  if (k != a.argc) return print_message("Usage: export [options] FILENAME\n");
  // From here the options stick, even if the export itself fails.
  obj_export_settings = settings;
  export_obj_file(a.words[static_cast<std::size_t>(k)]);
}

// The command is accepted and does nothing.
void slout_command(CommandArgs&) {}
}  // namespace

bool parse_export_size(const std::string& word) {
  if (word == "none") {
    obj_export_settings.size_unit = 0;
    print_message("not sizing at export\n");
    return true;
  }
  // Digits and dots make the number, the rest the unit: `10cm` splits into 10 and cm. A sign or an
  // exponent ends the number, so `-5cm` is refused as an invalid unit.
  std::size_t split = 0;
  while (split < word.size() && (std::isdigit(static_cast<unsigned char>(word[split])) || word[split] == '.')) ++split;
  const std::string number = word.substr(0, split), unit = word.substr(split);
  // A number part that does not read whole as a number (".", "1.2.3") or that is not
  // positive would scale the mesh away: refused, and the earlier sizing stays.
  double size = 0;
  const auto r = std::from_chars(number.data(), number.data() + number.size(), size);
  const bool number_sound =
      r.ec == std::errc() && r.ptr == number.data() + number.size() && size > 0 && std::isfinite(size);
  // An empty number passes here, so that a word without one is told first about a missing or wrong
  // unit; a lone `cm` is refused further down.
  if (!number.empty() && !number_sound) {
    complain_with_string("!bad size `%s'", word.c_str());
    return false;
  }
  if (unit.empty()) {
    complain("!need to specify length unit: m cm mm ft in");
    return false;
  }
  int code = -1;
  for (int u = 0; u < 6; ++u)
    if (unit == kUnitNames[u]) code = u;
  if (code < 0) {
    complain_with_string("!invalid unit `%s', use one of: m cm mm ft in", unit.c_str());
    return false;
  }
  if (number.empty()) {
    complain_with_string("!bad size `%s'", word.c_str());
    return false;
  }
  obj_export_settings.size_unit = code;
  obj_export_settings.target_size = size;
  print_message_string(format_text("exporting at size %f %s (%d)\n", size, unit.c_str(), code));
  return true;
}

bool collect_obj_mesh(std::vector<Vec3>& points, std::vector<ObjComponentInfo>& components) {
  points.clear();
  components.clear();
  if (component_count == 0) {
    print_message("nothing to export\n");
    return false;
  }
  set_tube_output_callbacks(on_component_start, on_begin_quads, on_nothing, on_nothing, on_end, on_vertex,
                            on_normal);
  set_tube_end_cap_callback(on_end_cap);
  // on_component_start prints current_component, so the loop sets it for each component and the
  // old value is put back afterwards.
  const int saved_component = current_component;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    collector = Collector{};
    current_component = c;
    generate_tube_mesh(r);
    Collector& m = collector;
    // A capped tube already has its first ring in front; adding it again would shift the face
    // indices by nseg.
    if (!m.capped) m.points.insert(m.points.begin(), m.first_ring.begin(), m.first_ring.end());
    ObjComponentInfo info;
    // Read before the points are appended, so it is the zero-based position of this component's
    // block.
    info.offset = static_cast<std::uint32_t>(points.size());
    info.quads = m.quads;
    const std::string_view name = record_text(r.name);
    info.name = name.empty() ? format_text("SKcomp%d", c) : std::string(name);
    info.closed = r.closed;
    info.bead_count = r.last - r.first + 1;
    info.nseg = m.nseg;
    info.ncur = m.ncur;
    info.twist = m.twist;
    info.cap_triangles = m.cap;
    points.insert(points.end(), m.points.begin(), m.points.end());
    // An incomplete last band is reported but the component is kept; nseg is tested first because
    // the remainder would divide by zero.
    if (m.nseg > 0 && m.quads % static_cast<std::uint32_t>(m.nseg) != 0)
      complain_with_two("!quadKount of %d is not a multiple of nseg (%d)", m.quads, m.nseg);
    else if (par::verbose >= 2)
      print_message_string(format_text("quadKount (%d) is a multiple of nseg (%d)\n", m.quads, m.nseg));
    components.push_back(std::move(info));
  }
  current_component = saved_component;
  set_tube_end_cap_callback(nullptr);
  collector = Collector{};
  return true;
}

void write_obj_mesh(std::FILE* out, std::FILE* mtl, bool raw, double scale, const std::vector<Vec3>& points,
                    const std::vector<ObjComponentInfo>& components) {
  const ObjExportSettings& s = obj_export_settings;
  std::fprintf(out, "# %s\n", knot_name.empty() ? "knot" : knot_name.c_str());
  std::fprintf(out, "# up direction is %s\n", kAxisNames[s.up_axis]);
  if (mtl) std::fprintf(out, "mtllib %s\n", s.mtl_file_name.c_str());
  if (raw) std::fprintf(out, "%zu\n", points.size());
  for (const Vec3& p : points) write_point(out, raw, s.up_axis, {scale * p.x, scale * p.y, scale * p.z});
  const std::uint32_t base = raw ? 0 : 1;
  const auto total = static_cast<std::uint64_t>(points.size());
  // Follows component_table, because collect_obj_mesh adds one entry per component in table order.
  int index = 0;
  for (const ObjComponentInfo& c : components) {
    std::fprintf(out, "# component nseg = %d, ncur = %d, twist = %f, nbeads = %d, closed = %d\n", c.nseg, c.ncur,
                 c.twist, c.bead_count, c.closed ? 1 : 0);
    if (!raw) {
      std::fprintf(out, "g %s\n", c.name.c_str());
      if (mtl) {
        std::fprintf(out, "usemtl mat%d\n", index);
        const auto& colour = component_table[static_cast<std::size_t>(index)].colour;
        std::fprintf(mtl, "newmtl mat%d\nKd %f %f %f\nKs 0.3 0.3 0.3\nNs 11.0\n\n", index, colour[0], colour[1],
                     colour[2]);
      }
    }
    const std::uint32_t o = c.offset + base;
    // A closed tube gets no caps; its last band ends on a ring of its own, stored as separate
    // points.
    if (!c.closed && c.nseg > 0 && c.quads > 0) write_cap_faces(out, o, c);
    const auto nseg = static_cast<std::uint64_t>(c.nseg);
    for (std::uint64_t q = 0; nseg > 0 && q < c.quads; ++q) {
      // Quad q is side k of band r, and the side after the last wraps to the ring's start. With o
      // = 1 and nseg = 8, q = 7 gives 8 1 9 16.
      const std::uint64_t r = q / nseg, k = q % nseg, o64 = o;
      const std::uint64_t i[4] = {o64 + r * nseg + k, o64 + r * nseg + (k + 1) % nseg,
                                  o64 + (r + 1) * nseg + (k + 1) % nseg, o64 + (r + 1) * nseg + k};
      bool inside = true;
      // A face that points outside the vertex list is left out, which can happen when the quads do
      // not fill the last band.
      for (std::uint64_t v : i) inside = inside && v >= base && v < base + total;
      if (inside)
        std::fprintf(out, "f %llu %llu %llu %llu\n", static_cast<unsigned long long>(i[0]),
                     static_cast<unsigned long long>(i[1]), static_cast<unsigned long long>(i[2]),
                     static_cast<unsigned long long>(i[3]));
    }
    ++index;
  }
}

void export_obj_file(const std::string& name) {
  SilentCleared silent;
  ObjExportSettings& s = obj_export_settings;
  std::string obj_name = name;
  if (!ends_with_lower(obj_name, ".obj")) obj_name += ".obj";
  // Nothing is created before the mesh and its scale are known to be sound.
  std::vector<Vec3> points;
  std::vector<ObjComponentInfo> components;
  if (!collect_obj_mesh(points, components)) return;
  double scale = 1;
  if (s.size_unit != 0) {
    Vec3 max, min, centroid;
    double radius = 0;
    knot_bbox_centroid_radius(max, min, centroid, &radius);
    const double diameter = 2 * radius;
    // The negated test refuses NaN as well. A target of 10 and a radius of 2.5 give 10 / 5, a
    // scale of 2.
    if (!(diameter > 0) || !std::isfinite(diameter))
      return complain_with_double("!bad size of %f, aborting export", diameter);
    scale = s.target_size / diameter;
  }
  AtomicOutput mtl, obj;
  if (s.materials) {
    // write_obj_mesh takes the name for its mtllib line from the settings, so it is set first. It
    // is built from the word as typed: `trefoil` gives trefoil.obj and trefoil.mtl.
    s.mtl_file_name = name;
    if (!ends_with_lower(s.mtl_file_name, ".mtl")) s.mtl_file_name += ".mtl";
    if (!mtl.open(s.mtl_file_name)) return;
  }
  if (!obj.open(obj_name)) return;
  write_obj_mesh(obj.file(), s.materials ? mtl.file() : nullptr, false, scale, points, components);
  // The MTL goes first: if it fails, the OBJ that names it is not put in place.
  if (s.materials && !mtl.commit()) return;
  if (!obj.commit()) return;
  print_message_string(format_text("OBJ exported to file `%s'\n", obj_name.c_str()));
  execute_command_line("echo -f");
}

void register_export_commands() {
  register_command("export", export_command);
  register_command("slout", slout_command);
}
