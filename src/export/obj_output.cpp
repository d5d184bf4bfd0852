/*
 * Writes the tubes as OBJ by drawing the same frame twice through file sinks, and the bare bead
 * polygons as OBJ lines. The vertex pass appends vertex text and leaves a TubeRecord per tube in
 * the shared `pass`; the face pass replays the quads in the same order and turns each into vertex
 * numbers with those records. Both passes fill an ObjSurface in memory, and write_obj_file puts it
 * in the file only if make_obj_surface found the counts and indices to agree. For a link of
 * several components, export_obj_components repeats this for each one.
 */
#include "export/obj_output.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstdio>
#include <vector>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/string_utilities.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "export/twist_fixing.h"
#include "knotio/knot_objects.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"

ObjLineFormat obj_line_format;
int obj_normals = 0;
int obj_object_counter = 0;
int obj_max_components = 100;
int lobj_name_counter = 1;
std::string lobj_address = "https://skeinora.org";

namespace {
// What the vertex pass learnt of each tube, so that the face pass numbers the points the way
// the generator really made them: its ring size, its quads, whether it closes (and with which
// ring offset), and the number of its first vertex.
struct TubeRecord {
  int ring = 0;
  long quads = 0;
  bool closed = false;
  int offset = 0;
  // Vertices written before this tube, so its first point has the OBJ number base + 1.
  long base = 0;
};

struct PassState {
  // Borrowed from the caller; make_obj_surface resets the whole state before it returns, so the
  // pointer does not outlive the call.
  ObjSurface* out = nullptr;
  std::vector<TubeRecord> tubes;
  std::size_t tube = 0;  // face pass: the tube being numbered
  long quads = 0;        // quads seen in this pass
  long quads_before = 0; // face pass: quads of the tubes before this one
  bool index_fault = false;
  // The last band's far ring of the tube being written (the points of an open tube's end).
  std::vector<Vec3> end_points, end_normals;
};
PassState pass;

void append_format(std::string& to, const char* format, double a, double b, double c) {
  char line[160];
  // snprintf returns the length it wanted, which can pass 159 because %f of a huge double takes
  // hundreds of characters; the minimum keeps append inside the buffer.
  const int n = std::snprintf(line, sizeof line, format, a, b, c);
  if (n > 0) to.append(line, static_cast<std::size_t>(std::min<int>(n, sizeof line - 1)));
}

void count_quad(int every) {
  if (pass.quads % every == 0) print_progress_percent(static_cast<int>(pass.quads), expected_quad_count);
  ++pass.quads;
}

void put_vertex(const Vec3& p, const Vec3& n) {
  std::string& v = pass.out->vertices;
  v += obj_line_format.vertex_prefix;
  append_format(v, "%f %f %f", p.x, p.y, p.z);
  v += obj_line_format.vertex_suffix;
  v += '\n';
  // The normal is written along with its vertex, so both have the same number, and put_face prints
  // one index twice.
  if (obj_normals) append_format(v, "vn %f %f %f\n", n.x, n.y, n.z);
  ++pass.out->vertex_count;
}

// An open tube ends in a ring that no quad starts from: its points follow the tube's others.
void finish_tube_vertices() {
  // Must run once per tube: when the next one starts, and after the frame for the last. An open
  // tube of 5 bands with ring size 8 has 40 quads and so gets 48 vertices.
  if (pass.tubes.empty()) return;
  const TubeRecord& t = pass.tubes.back();
  if (t.closed || t.quads == 0) return;
  for (int j = 0; j < t.ring; ++j)
    put_vertex(pass.end_points[static_cast<std::size_t>(j)], pass.end_normals[static_cast<std::size_t>(j)]);
}

void write_obj_vertex() {
  count_quad(102);
  if (quad_index == 0) {
    // Comes before base is read, since the end ring of the previous tube still adds to
    // vertex_count.
    finish_tube_vertices();
    TubeRecord t;
    // At least 1, because the ring size is a divisor in both passes.
    t.ring = std::max(tube_ring_size(), 1);
    t.closed = current_component >= 0 && current_component < component_count &&
               component_table[static_cast<std::size_t>(current_component)].closed;
    t.base = pass.out->vertex_count;
    pass.tubes.push_back(t);
    pass.end_points.assign(static_cast<std::size_t>(t.ring), Vec3{});
    pass.end_normals.assign(static_cast<std::size_t>(t.ring), Vec3{});
  }
  TubeRecord& t = pass.tubes.back();
  // The closing band is the last one drawn; the offset is chosen just before it.
  t.offset = tube_ring_offset;
  const auto j = static_cast<std::size_t>(quad_index % t.ring);
  // Overwritten in each band, so after the last quad these hold the far ring.
  pass.end_points[j] = surface_quad.corners[3];
  pass.end_normals[j] = surface_quad.normals[3];
  ++t.quads;
  // Each quad writes its near corner 0, so quad q of the tube is vertex base + q + 1.
  put_vertex(surface_quad.corners[0], surface_quad.normals[0]);
}

void write_obj_broken_vertices() {
  quad_transform();
  count_quad(102);
  // Corners are not shared here: each quad gets four vertices of its own, which
  // write_obj_broken_face counts on.
  for (int k = 0; k < 4; ++k) put_vertex(surface_quad.corners[k], surface_quad.normals[k]);
}

// The plain faces take the line format; the broken ones and those with normals are OBJ only.
void put_face(const long (&v)[4], bool broken) {
  std::string& f = pass.out->faces;
  // A bad index only raises the fault; the line is still added, and make_obj_surface then refuses
  // the whole surface.
  for (long i : v)
    if (i < 1 || i > pass.out->vertex_count) pass.index_fault = true;
  char line[200];
  int n;
  if (!obj_normals) {
    n = std::snprintf(line, sizeof line, "%ld %ld %ld %ld", v[0], v[1], v[2], v[3]);
  } else {
    const char* format = broken ? "f %ld//%ld %ld//%ld  %ld//%ld  %ld//%ld" : "f %ld//%ld %ld//%ld %ld//%ld %ld//%ld";
    n = std::snprintf(line, sizeof line, format, v[0], v[0], v[1], v[1], v[2], v[2], v[3], v[3]);
  }
  const bool formatted = !obj_normals && !broken;
  if (!obj_normals) f += broken ? std::string("f ") : obj_line_format.face_prefix;
  f.append(line, static_cast<std::size_t>(std::clamp(n, 0, static_cast<int>(sizeof line) - 1)));
  if (formatted) f += obj_line_format.face_suffix;
  f += '\n';
  ++pass.out->face_count;
}

void write_obj_face() {
  // Taken before count_quad raises the counter, so it is the zero-based number of this quad.
  const long seen = pass.quads;
  count_quad(204);
  // The quads arrive tube by tube as in the vertex pass.
  while (pass.tube < pass.tubes.size() && seen - pass.quads_before >= pass.tubes[pass.tube].quads) {
    // With tubes of 40 and 24 quads, quad 40 moves on to the second tube and becomes its quad 0.
    pass.quads_before += pass.tubes[pass.tube].quads;
    ++pass.tube;
  }
  if (pass.tube >= pass.tubes.size()) {
    pass.index_fault = true;
    return;
  }
  const TubeRecord& t = pass.tubes[pass.tube];
  const long q = seen - pass.quads_before;
  const long n = t.ring, rings = t.quads / n;
  if (t.quads % n != 0) pass.index_fault = true;
  const long r = q / n, j = q % n, j1 = (j + 1) % n;
  // The number of ring point p of ring k: a closed tube's last ring was written rotated by
  // the ring offset (its points are the corners the closing band starts from), and the ring
  // after it is the first one again; an open tube's end ring follows its last band.
  auto index = [&](long k, long p) -> long {
    if (t.closed && k == rings) return t.base + p + 1;
    // The second remainder is needed because % keeps the sign of a negative left side. With n = 8
    // and offset 3, point 0 is found in slot 5, from -3 + 8.
    if (t.closed && k == rings - 1) return t.base + k * n + ((p - t.offset) % n + n) % n + 1;
    return t.base + k * n + p + 1;
  };
  long v[4];
  if (t.closed && r == rings - 1) {
    // The near corners of the closing band were written in drawing order, so no rotation is
    // applied, and its far side is the first ring. With base 0, n = 8 and 40 quads, quad 39 gives
    // 40 33 1 8.
    v[0] = t.base + q + 1;
    v[1] = t.base + r * n + j1 + 1;
    v[2] = t.base + j1 + 1;
    v[3] = t.base + j + 1;
  } else {
    // In an open tube of the same size quad 39 gives 40 33 41 48, the last two from the end ring.
    v[0] = index(r, j);
    v[1] = index(r, j1);
    v[2] = index(r + 1, j1);
    v[3] = index(r + 1, j);
  }
  put_face(v, false);
}

void write_obj_broken_face() {
  const long q = pass.quads;
  count_quad(204);
  const long v[4] = {4 * q + 1, 4 * q + 2, 4 * q + 3, 4 * q + 4};
  put_face(v, true);
}

int quads_expected(int first, int last) {
  long total = 0;
  for (int c = std::max(first, 0); c <= std::min(last, component_count - 1); ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    const int nseg = per_component_resolution ? r.nseg : par::nsegments;
    const int ncur = per_component_resolution ? r.ncur : par::ncurve;
    // Beads first to last count inclusively: 8 segments, ncur 6 and 50 beads make 2400 quads, the
    // 100 percent of count_quad.
    total += static_cast<long>(nseg) * ncur * (r.last - r.first + 1);
  }
  return static_cast<int>(std::min<long>(total, 1000000000));
}

// The scene narrowed to the smooth tubes of the range for the two frames.
class TubeRange {
 public:
  TubeRange(int first, int last) : mode_(knot_drawing_mode) {
    knot_drawing_mode = drawing_bits::kSmoothTubes;
    draw_component_range[0] = first;
    draw_component_range[1] = last;
  }
  TubeRange(const TubeRange&) = delete;
  TubeRange& operator=(const TubeRange&) = delete;
  ~TubeRange() {
    knot_drawing_mode = mode_;
    // The earlier range is not saved: it is set to 0 .. 1000000000 whatever it was before.
    draw_component_range[0] = 0;
    draw_component_range[1] = 1000000000;
  }

 private:
  std::uint32_t mode_;
};
}  // namespace

bool write_obj_mesh(std::string& out, bool zero_based) {
  const ObjLineFormat saved_format = obj_line_format;
  const int saved_normals = obj_normals;
  // This form has no vertex prefix and no normals, so both globals are changed for the one call
  // and put back before either return.
  obj_line_format = ObjLineFormat{"", "", "f ", ""};
  obj_normals = 0;
  ObjSurface surface;
  const bool made = component_count > 0 && make_obj_surface(0, component_count - 1, false, surface);
  obj_line_format = saved_format;
  obj_normals = saved_normals;
  if (!made || surface.vertex_count < 1) {
    if (made) complain("!no tube mesh to write");
    return false;
  }
  out = format_text("%ld\n", surface.vertex_count) + surface.vertices;
  if (!zero_based) {
    out += surface.faces;
    return true;
  }
  // `f 1 2 3 4` becomes `f 0 1 2 3`; the normals are off, so each word is a plain number.
  for (const std::string& line : split_string("\n", surface.faces, true)) {
    out += 'f';
    for (const std::string& word : split_string(" ", line.substr(1), true))
      out += format_text(" %ld", std::strtol(word.c_str(), nullptr, 10) - 1);
    out += '\n';
  }
  return true;
}

bool make_obj_surface(int first, int last, bool broken, ObjSurface& out, void (*between_passes)()) {
  out = ObjSurface{};
  pass = PassState{};
  pass.out = &out;
  expected_quad_count = quads_expected(first, last);
  {
    // One scope holds both frames, because the faces only fit the vertices if the same tubes are
    // drawn twice.
    TubeRange range(first, last);
    DrawMethodKeeper keeper;
    install_file_sink(FileSink::Wavefront1, write_obj_vertex);
    install_file_sink(FileSink::BrokenWavefront1, write_obj_broken_vertices);
    install_file_sink(FileSink::Wavefront2, write_obj_face);
    install_file_sink(FileSink::BrokenWavefront2, write_obj_broken_face);
    set_draw_method(broken ? "bwavefront-1" : "wavefront-1");
    run_sink_frame();
    // No further tube follows to trigger the end ring of the last one.
    if (!broken) finish_tube_vertices();
    const long vertex_quads = pass.quads;
    if (between_passes) between_passes();
    // Only the quad count starts again; the tube records must stay for the face pass.
    pass.quads = 0;
    set_draw_method(broken ? "bwavefront-2" : "wavefront-2");
    run_sink_frame();
    // write_obj_face notices surplus quads itself, but missing ones show only in this comparison.
    if (pass.quads != vertex_quads) pass.index_fault = true;
  }
  const bool ok = !pass.index_fault;
  pass = PassState{};
  if (!ok) {
    complain("!The faces do not match the vertices written: no file made.");
    return false;
  }
  return true;
}

namespace {
std::string obj_group_line;
void start_polygon_pass() {
  // Made between the passes, but written by write_obj_file after both, ahead of the faces. The
  // counter runs on from file to file: knot00, then knot01.
  obj_group_line = format_text("\ng knot%02d\n", obj_object_counter++);
  print_message("\nwriting polygons: ");
}
}  // namespace

int write_obj_file(const std::string& word1, const std::string& word2, int n, int first, int last,
                   std::string* written_name) {
  // Cleared first, so that normals asked for in one call do not carry over to the next.
  obj_normals = 0;
  std::string name;
  if (n >= 2) {
    if (!match_option(word1, "normals")) {
      complain_with_string("!unknown option: `%s'", word1.c_str());
      return 0;
    }
    obj_normals = 1;
    name = word2;
  } else {
    name = n == 0 ? "knot" : word1;
  }
  ensure_extension(".obj", name);
  AtomicOutput out;
  if (!out.open(name)) return 0;
  // Follows the open, so a name that cannot be opened leaves the twist alone, and precedes both
  // passes, which must draw the same tube.
  fix_twist_for_export(1);
  if (broken_surface) print_message("Drawing as a broken surface.\n");
  print_message("writing vertices: ");
  ObjSurface surface;
  const bool made = make_obj_surface(first, last, broken_surface != 0, surface, start_polygon_pass);
  if (!made) return 0;
  std::FILE* f = out.file();
  std::fputs("\ng\n", f);
  std::fwrite(surface.vertices.data(), 1, surface.vertices.size(), f);
  std::fputs(obj_group_line.c_str(), f);
  std::fwrite(surface.faces.data(), 1, surface.faces.size(), f);
  if (!out.commit()) return 0;
  print_message_string(format_text("\ndata written to file `%s'\n", name.c_str()));
  if (written_name) *written_name = name;
  return 1;
}

namespace {
int deprecation_notes = 0;
}

void export_obj_components(const std::string& word1, const std::string& word2, int word2_int, int n) {
  if (deprecation_notes < 2) {
    ++deprecation_notes;
    print_message("*** This command is deprecated, use `export FILENAME' instead\n");
  }
  obj_line_format = ObjLineFormat{};
  if (n == 2 && word1 == "maxcomps") {
    obj_max_components = word2_int;
    print_message_string(format_text("Maximum number of components allowed set to %d.\n", obj_max_components));
    return;
  }
  if (component_count == 1) {
    write_obj_file(word1, word2, n, 0, 0);
    return;
  }
  if (component_count == 0) return complain("!Nothing to export!");
  if (component_count > obj_max_components) {
    print_message("Too many components!  To increase the number use the command:\n    objout maxcomps N\n");
    print_message("where `N' is an integer.\n");
    return;
  }
  std::string base;
  if (n == 2)
    base = word2;
  else if (n == 1)
    base = word1;
  else if (n == 0)
    base = "knot";
  else
    return complain("!Wrong number of arguments for this command.");
  // With no words given, the numbered name still counts as one, or write_obj_file would call each
  // file `knot`. `objout normals link` on three components passes link00, link01 and link02.
  const int used = n == 0 ? 1 : n;
  // Each component's tubes alone, one file each: the link itself is never changed.
  std::vector<std::string> written;
  for (int c = 0; c < component_count; ++c) {
    const std::string name = format_text("%s%02d", base.c_str(), c);
    std::string file;
    // A file that cannot be made ends the export; the files before it stay.
    if (!write_obj_file(used == 2 ? word1 : name, used == 2 ? name : word2, used, c, c, &file)) return;
    written.push_back(file);
  }
  std::string line = "Each link component's data written to separate files: ";
  for (const std::string& w : written) line += " `" + w + "'";
  print_message_string(line + ".\n");
}

void write_line_obj_file(const std::string& word, int n) {
  if (component_count == 0 || bead_count == 0) return complain("nothing to output");
  // The counter moves only when no name is given: `knot 1`, then `knot 2`.
  std::string name = n >= 1 ? word : format_text("knot %d", lobj_name_counter++);
  ensure_extension(".obj", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  std::FILE* f = out.file();
  std::fprintf(f, "# %s\n", lobj_address.c_str());
  // A name of several lines would start stray statements.
  std::string object = knot_name.empty() ? name : knot_name;
  std::replace(object.begin(), object.end(), '\n', ' ');
  std::replace(object.begin(), object.end(), '\r', ' ');
  std::fprintf(f, "o %s\n", object.c_str());
  for (int b = 0; b < bead_count; ++b) {
    const Vec3& p = bead_positions[b];
    std::fprintf(f, "v %f %f %f\n", p.x, p.y, p.z);
  }
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    // Beads are numbered through the whole link, so bead b is vertex b + 1. Beads 0 to 2 give `l 1
    // 2` and `l 2 3`, and a closed component adds `l 3 1`.
    for (int b = r.first; b < r.last; ++b) std::fprintf(f, "l %d %d\n", b + 1, b + 2);
    if (r.closed) std::fprintf(f, "l %d %d\n", r.last + 1, r.first + 1);
  }
  if (!out.commit()) return;
  print_message_string(format_text("line OBJ written to `%s'\n", name.c_str()));
}

namespace {
void objout_command(CommandArgs& a) {
  int most = 0;
  // export_obj_components stores the limit unchecked, so a count below 1 has to be stopped here.
  if (a.argc == 2 && a.words[1] == "maxcomps" &&
      !integer_argument(a, 1, 1, INT_MAX, "a number of components", &most))
    return;
  if (a.argc > 2) {
    complain("!Wrong number of arguments for this command.");
    return;
  }
  export_obj_components(a.words[1], a.words[2], a.ints[1], a.argc);
}
void lobjout_command(CommandArgs& a) {
  if (!no_more_arguments(a, a.argc >= 1 && a.words[1] == "-address" ? 2 : 1, "lobjout [FILE] | -address [ADDRESS]"))
    return;
  // A true result means the words were the -address option, and then no file is written.
  if (!text_setting_option(a, 1, "-address", lobj_address, "line OBJ address")) write_line_obj_file(a.words[1], a.argc);
}
}  // namespace

void register_obj_commands() {
  register_command("objout", objout_command);
  register_command("lobjout", lobjout_command);
}
