// The DNA looping model's files: the DNAL section of native knot files, the report and knot
// files of `ldna write`, reading a solution back, the CSV record of successive searches, and
// the AFM height files the load command reads as beads.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>

#include "command/echo_record.h"
#include "command/line_executor.h"
#include "construct/dna_looping.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/construction_protocol.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/time_specs.h"
#include "knotio/knot_bytes.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_memory.h"
#include "knotio/native_knot_file.h"
#include "physics/force_terms.h"
#include "physics/geometric_measures.h"

namespace {
using namespace dna_loop_bits;
// Degrees to radians. Code below divides by it to turn the radians of acos into the degrees that
// the report and the record show.
constexpr double kDegree = M_PI / 180.0;
// The name under which `ldna write` keeps the user's link while it saves the two knots.
constexpr const char* kParkedLink = ".ldna-write";

// Returns the angle between two vectors of any length, in degrees from 0 to 180. A zero vector has
// no direction and gives 0 instead of a division by zero. The clamp is needed because rounding can
// push the quotient of parallel vectors just past 1, where acos returns NaN.
double angle_deg(const Vec3& a, const Vec3& b) {
  const double la = compute_length(a), lb = compute_length(b);
  if (la == 0.0 || lb == 0.0) return 0.0;
  return std::acos(std::clamp(compute_dot_product(a, b) / (la * lb), -1.0, 1.0)) / kDegree;
}
// The same quotient as in angle_deg, but left unclamped because it is printed and not passed to
// acos. A zero vector gives 0, which reads as a right angle here, while angle_deg gives 0 degrees
// for the same input.
double cosine(const Vec3& a, const Vec3& b) {
  const double la = compute_length(a), lb = compute_length(b);
  return la == 0.0 || lb == 0.0 ? 0.0 : compute_dot_product(a, b) / (la * lb);
}

// ---- The DNAL section ----
struct DnalRecord {
  // Byte count that the file declares for the section. It also tells which optional fields were
  // present: 104 has neither loop type nor measures, 108 adds the type, 128 adds the measures and
  // the radius.
  std::uint32_t length = 0;
  // In file order: ACN, space writhe, length of component 0, length of component 1. They describe
  // the one configuration that loop_type names.
  double measures[4] = {0, 0, 0, 0};
  double radius = 0;
  int loop_type = 0;
  // Both arrays run t, u, v, w, the order in which the section is written and read.
  Vec3 points[4], dirs[4];
  double lengths[2] = {0, 0};
};

// Returns 1 for success and 0 for a failed write. With no solution held it writes nothing and
// still succeeds, so an ordinary knot gets no DNAL section.
int write_dnal_section(std::FILE* out, int) {
  const DnaLoopModel& m = dna_loop;
  if (!m.solution) return 1;
  const bool measures = m.save_level == 1 || m.save_level == 2;
  // The length is written ahead of the data, so it must match what follows: eight vectors of 12
  // bytes and two lengths of 4 make 104, the loop type makes 108, and five more floats of 4 bytes
  // make 128. A field added below needs a new length here and in read_dnal_section.
  bool ok = write_bytes(out, "DNAL", 4) && write_u32_be(out, measures ? 128 : 108);
  if (measures) {
    // The mask drops the pre, post and junction bits. A loop type of 6, for example, is kInverse
    // plus kPre, and 6 & 3 is 2, so the inverse measures are chosen.
    const bool inverse = (m.loop_type & kTypeMask) == kInverse;
    const double v[5] = {inverse ? m.acni : m.acnd, inverse ? m.swi : m.swd, inverse ? m.len0i : m.len0d,
                         inverse ? m.len1i : m.len1d, utility_sphere_radius};
    // Once a write has failed, ok stays false and the later writes are skipped, here and in the
    // lines below.
    for (double x : v) ok = ok && write_f64_as_f32_be(out, x);
  }
  ok = ok && write_u32_be(out, static_cast<std::uint32_t>(m.loop_type));
  for (const Vec3* p : {&m.t0, &m.u0, &m.v0, &m.w0}) ok = ok && write_vec3_f32_be(out, *p);
  for (const Vec3* p : {&m.dir_t, &m.dir_u, &m.dir_v, &m.dir_w}) ok = ok && write_vec3_f32_be(out, *p);
  ok = ok && write_f64_as_f32_be(out, m.lengths[0]) && write_f64_as_f32_be(out, m.lengths[1]);
  return ok ? 1 : 0;
}

// Copies a parsed section into the shared model. It is queued as an install step by
// read_dnal_section and not called while the bytes are being read, so a section that is refused
// halfway leaves the model as it was.
void install_dnal(const DnalRecord& d) {
  DnaLoopModel& m = dna_loop;
  m.loop_type = d.loop_type;
  if (d.length == 128) {
    if (par::verbose)
      print_message(format_text("ACN = %f, swrithe = %f, len0 = %f, len1 = %f\n", d.measures[0], d.measures[1],
                                d.measures[2], d.measures[3]));
    // The sphere's radius is a global used outside this model too, so it is set, and a redisplay
    // requested, only if the file's value differs.
    if (d.radius != utility_sphere_radius) {
      utility_sphere_radius = d.radius;
      request_window_redisplay(0);
      if (par::verbose) print_message(format_text("Changing radius of utility sphere to %f.\n", d.radius));
    }
  }
  if (d.length >= 108) {
    const bool inverse = d.loop_type == kInverse;
    (inverse ? m.acni : m.acnd) = d.measures[0];
    (inverse ? m.swi : m.swd) = d.measures[1];
    (inverse ? m.len0i : m.len0d) = d.measures[2];
    (inverse ? m.len1i : m.len1d) = d.measures[3];
  }
  // These pointer tables must keep the t, u, v, w order of DnalRecord, since one index k pairs
  // file entries with model fields and with their printed names.
  Vec3* points[4] = {&m.t0, &m.u0, &m.v0, &m.w0};
  Vec3* dirs[4] = {&m.dir_t, &m.dir_u, &m.dir_v, &m.dir_w};
  static const char* const names[4][2] = {{"\nt0: ", ", dir_t: "}, {"\nu0: ", ", dir_u: "}, {"\nv0: ", ", dir_v: "},
                                          {"\nw0: ", ", dir_w: "}};
  for (int k = 0; k < 4; ++k) {
    *points[k] = d.points[k];
    *dirs[k] = d.dirs[k];
    if (par::verbose) {
      print_message(names[k][0]);
      print_vector_with_length(d.points[k]);
      print_message(names[k][1]);
      print_vector_with_length(d.dirs[k]);
    }
  }
  m.lengths[0] = d.lengths[0];
  m.lengths[1] = d.lengths[1];
  if (par::verbose) {
    print_message(format_text("\nLength of arcs is %f and %f (target lengths), loop type is ", d.lengths[0], d.lengths[1]));
    print_message(d.loop_type == kInverse ? "inverse.\n" : d.loop_type == kDirect ? "direct.\n" : "unknown.\n");
  }
}

// Parses one section into a local record and queues its installation. A return of 1 lets the load
// go on, 0 reports broken data. The section's name has been consumed by the time this runs, as the
// first thing read is the length.
int read_dnal_section(KnotFileInput& in) {
  DnalRecord d;
  if (!read_u32_be(in.in, &d.length)) {
    complain("!end of data before end of file");
    return 0;
  }
  const std::uint32_t L = d.length;
  // An unfamiliar length is not an error: the section is stepped over and the load continues. The
  // skip is capped at the bytes that remain, because the declared length can be larger than the
  // file.
  if (L != 104 && L != 108 && L != 128) {
    print_message(format_text("Don't know how to handle DNAL section of length %u.\n", L));
    skip_bytes(in.in, std::min<long long>(L, in.remaining()));
    return 1;
  }
  // Checked before any field is read, so a truncated file is refused with the section's own size
  // in the message.
  if (static_cast<long long>(L) > in.remaining()) {
    complain(format_text("!DNAL section of %u bytes runs past the end of the file", L));
    return 0;
  }
  bool ok = true;
  if (L == 128) {
    for (double& v : d.measures) ok = ok && read_f32_be_as_f64(in.in, &v);
    ok = ok && read_f32_be_as_f64(in.in, &d.radius);
  }
  // Stays 0 for a section of 104 bytes, which has no type. read_dna_loops takes 0 as unstated and
  // fills in inverse or direct by itself.
  std::uint32_t type = 0;
  if (L >= 108) ok = ok && read_u32_be(in.in, &type);
  d.loop_type = static_cast<int>(type);
  for (Vec3& p : d.points) ok = ok && read_vec3_f32_be(in.in, &p);
  for (Vec3& p : d.dirs) ok = ok && read_vec3_f32_be(in.in, &p);
  ok = ok && read_f32_be_as_f64(in.in, &d.lengths[0]) && read_f32_be_as_f64(in.in, &d.lengths[1]);
  if (!ok) {
    complain("!end of data before end of file");
    return 0;
  }
  // The comparison d.radius > 0 is false for NaN as well as for zero and negatives, and isfinite
  // refuses infinity. Lengths are later divided by this radius in write_report, so it must not be
  // zero.
  if (L == 128 && !(d.radius > 0 && std::isfinite(d.radius))) {
    complain("!DNAL section with a sphere radius that is not a positive number");
    return 0;
  }
  // The record is captured by value because d is a local that is gone by the time the step runs.
  in.knot->install_steps.push_back([d] { install_dnal(d); });
  return 1;
}

// ---- The record file ----
struct RecordFile {
  // Non-null exactly while a record file is open; dna_record_file_open and the guards in the
  // functions below rely on that.
  std::unique_ptr<AtomicOutput> out;
  std::string name;
  // Number of the first record and of the one to be written next. Their difference is the count of
  // records written, whatever number the user started from.
  int first = 0, next = 0;
  double opened = 0;
} record;

// Writes the text report from the model as it stands. save_configuration must have run for both
// configurations first, since it refreshes the interdomainal ACN, the writhe and the lengths
// printed at the end.
void write_report(std::FILE* f, const std::string& iname, const std::string& dname) {
  const DnaLoopModel& m = dna_loop;
  const double R = utility_sphere_radius;
  std::fprintf(f, "Point locations (on unit sphere)\n");
  const std::pair<const char*, const Vec3*> pts[4] = {{"t0", &m.t0}, {"u0", &m.u0}, {"v0", &m.v0}, {"w0", &m.w0}};
  for (const auto& [n, p] : pts) std::fprintf(f, "%s = %f %f %f\n", n, p->x, p->y, p->z);
  std::fprintf(f, "\nLinear and angular distances (on unit sphere)\n");
  // The six unordered pairs of four items, as indices into pts and later into dirs. The pair {0,
  // 2} prints "t0 to v0"; with the model's initial points, opposite poles of the sphere, that line
  // shows a distance of 2 and an angle of 180.
  const int pairs[6][2] = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  for (const auto& pr : pairs) {
    const Vec3 &a = *pts[pr[0]].second, &b = *pts[pr[1]].second;
    std::fprintf(f, "%s = %f   %f\n", format_text("%s to %s", pts[pr[0]].first, pts[pr[1]].first).c_str(),
                 compute_point_distance(a, b), angle_deg(a, b));
  }
  std::fprintf(f, "\nLoop end vectors\n");
  const std::pair<const char*, const Vec3*> dirs[4] = {
      {"dir_t", &m.dir_t}, {"dir_u", &m.dir_u}, {"dir_v", &m.dir_v}, {"dir_w", &m.dir_w}};
  for (const auto& [n, p] : dirs) std::fprintf(f, "%s = %f %f %f\n", n, p->x, p->y, p->z);
  std::fprintf(f, "\nDirection cosines and angles\n");
  for (const auto& pr : pairs) {
    const Vec3 &a = *dirs[pr[0]].second, &b = *dirs[pr[1]].second;
    std::fprintf(f, "%s  %f  %f\n", format_text("%s to %s", dirs[pr[0]].first, dirs[pr[1]].first).c_str(),
                 cosine(a, b), angle_deg(a, b));
  }
  std::fprintf(f, "\nUser set parameters\n");
  std::fprintf(f, "Arc angle t0/u0 and v0/w0 range = %f to %f\n", m.arc_range[0], m.arc_range[1]);
  std::fprintf(f, "Cone angle range = %f\n", m.cone_angle);
  std::fprintf(f, "Fan angle range = %f\n", m.fan_angle);
  std::fprintf(f, "Angle between dir_t and dir_w = %f\n", angle_deg(m.dir_t, m.dir_w));
  std::fprintf(f, "Angle between dir_u and dir_v = %f\n", angle_deg(m.dir_u, m.dir_v));
  // The limits are held as cosines and turned back into degrees here. The first belongs to the
  // least angle, so the initial 1.0 and -1.0 print as 0 to 180.
  std::fprintf(f, "Angle between w0-v0 and t0-u0 (interior angle) range = %f to %f\n",
               std::acos(std::clamp(m.interior_cos[0], -1.0, 1.0)) / kDegree,
               std::acos(std::clamp(m.interior_cos[1], -1.0, 1.0)) / kDegree);
  std::fprintf(f, "Closest arc distance allowed between t0/v0, t0/w0, u0/v0, u0/w0 = %f\n", m.close_angle);
  std::fprintf(f, "Radius of utility sphere, R = %f\n", R);
  std::fprintf(f, "Target lengths of component 0: %f R\n", m.lengths[0]);
  std::fprintf(f, "Target lengths of component 1: %f R\n", m.lengths[1]);
  std::fprintf(f, "Number of edges = %d and %d\n", m.edges[0], m.edges[1]);
  std::fprintf(f, "\nRandomly chosen parameters\n");
  std::fprintf(f, "Arc angle t0/u0 and v0/w0 = %f\n", m.arc_angle);
  std::fprintf(f, "Cone angle at t0 = %f\n", m.cone_at_t0);
  std::fprintf(f, "Cone angle at v0 = %f\n", m.cone_at_v0);
  std::fprintf(f, "Fan angle at u0 = %f\n", m.fan_at_u0);
  std::fprintf(f, "Fan angle at w0 = %f\n", m.fan_at_w0);
  std::fprintf(f, "Angle between w0-v0 and t0-u0 (interior angle) = %f\n",
               std::acos(std::clamp(m.interior_cosine, -1.0, 1.0)) / kDegree);
  // Shared layout for the two knots. The acn array holds interdomainal ACN and writhe, then the
  // totals; post is null for the inverse knot, which has no post measures in the model, and its
  // two lines are then left out.
  auto knot = [&](const char* title, const std::string& name, const double acn[4], const double* post,
                  const double len[2]) {
    std::fprintf(f, "\n%s %s\n", title, name.c_str());
    std::fprintf(f, "ACN = %f (interdomainal)\n", acn[0]);
    std::fprintf(f, "space writhe = %f (interdomainal)\n", acn[1]);
    std::fprintf(f, "ACN = %f (total)\n", acn[2]);
    std::fprintf(f, "space writhe = %f (total)\n", acn[3]);
    if (post) {
      std::fprintf(f, "ACN = %f (post, interdomainal)\n", post[0]);
      std::fprintf(f, "space writhe = %f (post, interdomainal)\n", post[1]);
    }
    // Measured lengths are in the knot's own units, so dividing by R gives the unit of the target
    // lengths above. A length of 36 on a sphere of radius 5 prints as 7.2 R.
    for (int k = 0; k < 2; ++k) std::fprintf(f, "length component %d = %f R, %f\n", k, len[k] / R, len[k]);
  };
  const double acni[4] = {m.acni, m.swi, m.acni_tot, m.swi_tot}, leni[2] = {m.len0i, m.len1i};
  const double acnd[4] = {m.acnd, m.swd, m.acnd_tot, m.swd_tot}, lend[2] = {m.len0d, m.len1d};
  const double post[2] = {m.acnd_post, m.swd_post};
  knot("I knot (inverse)", iname, acni, nullptr, leni);
  knot("D knot (direct)", dname, acnd, post, lend);
}

// Fetches one memorised configuration, measures it and saves it; false after a complaint.
bool save_configuration(int type, const std::string& name) {
  // Replaces the current link with the memorised one, so the caller must have parked the user's
  // link beforehand.
  DnaLoopModel& m = dna_loop;
  const bool inverse = type == kInverse;
  execute_command_line("delete all");
  if (!recall_knot(inverse ? "inv" : "dir", 0, 0, 0) || component_count != 2) {
    complain(inverse ? "`inv' knot (inverse) not found" : "`dir' knot (direct) not found");
    return false;
  }
  // Type and measures go into the model before the save, because write_dnal_section takes them
  // from there: the type decides which set of measures it writes.
  m.loop_type = type;
  double sw = 0, len0 = 0, len1 = 0;
  const double acn = dna_loop_acn(7, &sw);
  edge_length_stats(false, 0, nullptr, nullptr, &len0);
  edge_length_stats(false, 1, nullptr, nullptr, &len1);
  if (inverse)
    m.acni = acn, m.swi = sw, m.len0i = len0, m.len1i = len1;
  else
    m.acnd = acn, m.swd = sw, m.len0d = len0, m.len1d = len1;
  // Success needs both a command that reports success and a file that can be found under the name.
  return execute_command_line("save " + name) != 0 && exists_on_path(name);
}

// Appends the suffix unless the name already ends so.
std::string with_suffix(const std::string& name, const char* suffix) {
  // Works on a copy, since ensure_extension changes its argument in place and the caller derives
  // three names from one.
  std::string n = name;
  ensure_extension(suffix, n);
  return n;
}
}  // namespace

void write_dna_loops(std::string name) {
  if (!dna_loop.solution) {
    complain("!No DNA loop solution found");
    return;
  }
  // A name of "run" gives run.txt for the report, runI.k for the inverse knot and runD.k for the
  // direct one.
  const std::string tname = with_suffix(name, ".txt"), iname = with_suffix(name, "I.k"), dname = with_suffix(name, "D.k");
  // The user's link comes back however the writing ends.
  const bool had_link = component_count > 0;
  // Saved because save_configuration overwrites the model's loop type with that of each knot it
  // writes.
  const int type = dna_loop.loop_type;
  // Must come before the first save_configuration, whose opening step deletes all components.
  if (had_link) store_knot(kParkedLink);
  struct Restore {
    bool had;
    int type;
    ~Restore() {
      if (had)
        recall_knot(kParkedLink, 0, 0, 0);
      else
        execute_command_line("delete all");
      forget_knot(kParkedLink);
      // Set last, after the recall, so that the value the user had is what remains.
      dna_loop.loop_type = type;
    }
  } restore{had_link, type};
  // The destructor of restore runs on this return and on those below, so a failure at any step
  // still brings back the link and the loop type. If the inverse knot fails, the direct one is not
  // tried.
  if (!save_configuration(kInverse, iname) || !save_configuration(kDirect, dname)) return;
  AtomicOutput out;
  if (!out.open(tname)) return;
  write_report(out.file(), iname, dname);
  if (!out.commit()) return;
  print_message(format_text("Data written to files `%s', `%s', and `%s'.\n", tname.c_str(), iname.c_str(), dname.c_str()));
}

// Loads a pair of knot files as the "inv" and "dir" knots. It tries nameI.k with nameD.k, then
// nameA.k with nameB.k. The second file loaded is the one left as the current link.
void read_dna_loops(const std::string& name) {
  DnaLoopModel& m = dna_loop;
  // Cleared first and set again only after both files have loaded, so a failed read leaves the
  // model without a solution. The loop type is cleared so that a nonzero value after a load must
  // have come from that file's DNAL section.
  m.solution = 0;
  m.loop_type = 0;
  std::string second;
  const std::string iname = name + "I.k", aname = name + "A.k";
  if (load_knot_file(iname, std::string(), 1) == 1) {
    second = name + "D.k";
  } else if (exists_on_path(aname) && load_knot_file(aname, std::string(), 1) == 1) {
    second = name + "B.k";
  } else {
    complain(format_text("!Can't load either `%sI.k' or '%sA.k'.", name.c_str(), name.c_str()));
    return;
  }
  if (m.loop_type == 0) {
    m.loop_type = kInverse;
    print_message("Setting loop type to INVERSE.\n");
  }
  store_knot("inv");
  // Cleared again, or the type from the first file would pass for one stated by the second.
  m.loop_type = 0;
  if (load_knot_file(second, std::string(), 1) == 1) {
    if (m.loop_type == 0) {
      m.loop_type = kDirect;
      print_message("Setting loop type to DIRECT.\n");
    }
    store_knot("dir");
    m.solution = 1;
  }
  // Takes the first bead as lying on the sphere, so its distance from the origin is the radius. A
  // difference within about 0.01 percent is left alone: with R = 1, a distance of 1.00005 changes
  // nothing, while 1.001 becomes the new radius.
  if (bead_count > 0) {
    const double d = compute_length(bead_positions[0]), R = utility_sphere_radius;
    if (d > R * 1.0001 || d * 1.0001 < R) {
      utility_sphere_radius = d;
      print_message(format_text("Setting radius of utility sphere to %f.\n", d));
    }
  }
}

bool dna_record_file_open() { return record.out != nullptr; }

// The argument words counts the command's words that were given: below 2 the file is loop.csv, and
// below 3 numbering starts at 0. A record file already open is closed and committed first, even if
// the new one then fails to open.
void open_dna_record_file(const std::string& given, int start, int words) {
  close_dna_record_file();
  const std::string name = (words < 2 ? std::string("loop") : given) + ".csv";
  auto out = std::make_unique<AtomicOutput>();
  // The new output is moved into record only once it is open, so a failure here leaves no file
  // recorded as open.
  if (!out->open(name)) return;
  record.out = std::move(out);
  record.name = name;
  record.first = record.next = words >= 3 ? start : 0;
  print_message(format_text("Recording data on file `%s' (starting at record #%d).\n", name.c_str(), record.first));
  std::fputs("record, acni,swi,acni tot,swi tot,len0i,len1i,  acnd,swd,acnd tot,swd tot,acnd post,swd post,len0d,len1d,  "
             "angt,angu,angv,angw,  intang,arc,  t0-u0,t0-v0,t0-w0,u0-v0,u0-w0,v0-w0,  record\n",
             record.out->file());
  record.opened = seconds_since_start();
}

// Adds one CSV row of 28 columns, and does nothing when no record file is open. The order of the
// arguments must match the heading line written by open_dna_record_file. The record number stands
// at both ends of the row, and the four angles are those between each point and its end direction.
void write_dna_record() {
  if (!record.out) return;
  const DnaLoopModel& m = dna_loop;
  std::fprintf(record.out->file(),
               "%d, %f,%f,%f,%f,%f,%f, %f,%f,%f,%f,%f,%f,%f,%f,  %f,%f,%f,%f, %f,%f, %f,%f,%f,%f,%f,%f,  %d\n",
               record.next, m.acni, m.swi, m.acni_tot, m.swi_tot, m.len0i, m.len1i, m.acnd, m.swd, m.acnd_tot, m.swd_tot,
               m.acnd_post, m.swd_post, m.len0d, m.len1d, angle_deg(m.t0, m.dir_t), angle_deg(m.u0, m.dir_u),
               angle_deg(m.v0, m.dir_v), angle_deg(m.w0, m.dir_w),
               std::acos(std::clamp(m.interior_cosine, -1.0, 1.0)) / kDegree, m.arc_angle,
               compute_point_distance(m.t0, m.u0), compute_point_distance(m.t0, m.v0),
               compute_point_distance(m.t0, m.w0), compute_point_distance(m.u0, m.v0),
               compute_point_distance(m.u0, m.w0), compute_point_distance(m.v0, m.w0), record.next);
  ++record.next;
}

// Also run at exit and before another record file is opened, so it has to accept being called with
// nothing open.
void close_dna_record_file() {
  if (!record.out) return;
  // The commit comes before the reset, which destroys the output. The reset happens even if the
  // commit fails, so the state returns to closed either way.
  const bool committed = record.out->commit();
  record.out.reset();
  if (!committed) return;
  // Since next is one past the last record, a start at 5 followed by three records leaves next at
  // 8 and reports #5 to #7, 3 in total.
  const int n = record.next - record.first;
  if (n > 0) {
    print_message(format_text("Data written (records #%d to #%d) to file `%s', (%d records total).\n", record.first,
                              record.next - 1, record.name.c_str(), n));
    const double elapsed = seconds_since_start() - record.opened;
    // Guards the rate below against division by zero when the clock has not advanced.
    if (elapsed > 0)
      print_message(format_text("Elapsed time between file open and close is %s (%.1f records per second)\n",
                                format_duration(elapsed).c_str(), n / elapsed));
  } else {
    print_message("No records written.\n");
  }
}

// Reads a grid of whole-number heights and turns it into one component, a bead per height in file
// order. It returns 1 if the link was replaced and 0 if it was left alone. A short file is not a
// failure: the points read before the data ran out are used.
int read_afm_data(std::string name, int nx, int ny, int words) {
  ensure_extension(".afm", name);
  // With no size given the grid is 256 x 256; with only nx given it is square.
  if (words < 2) nx = 256;
  if (words < 3) ny = nx;
  // The product is taken in long long because two large int sizes could overflow before being
  // compared with the limit.
  if (nx < 1 || ny < 1 || static_cast<long long>(nx) * ny > loaded_bead_limit()) {
    complain(format_text("!absurd size %d x %d for AFM data", nx, ny));
    return 0;
  }
  std::FILE* f = nullptr;
  if (!open_on_path(name, "r", &f)) return 0;
  print_message(format_text("Reading AFM data %d x %d points (%d points total).\n", nx, ny, nx * ny));
  // A row is one line of the file: a short row ends at its line, and the next row starts on
  // the next line. A line longer than a row of heights can be is no row: the file is read no
  // further (one endless line is never held whole).
  const std::size_t longest = static_cast<std::size_t>(nx) * 64 + 4096;
  std::vector<Vec3> points;
  std::string line;
  bool ended = false;
  for (int j = 0; j < ny && !ended; ++j) {
    // Collects characters up to the newline or the end of the file. The loop can run one character
    // past longest, which is how the test below recognises an overlong line. For 256 heights the
    // bound is 20480 characters.
    line.clear();
    int ch = 0;
    while ((ch = std::fgetc(f)) != EOF && ch != '\n' && line.size() <= longest) line += static_cast<char>(ch);
    if (line.size() > longest) {
      complain(format_text("!line %d of `%s' is longer than a row of %d heights, reading stopped", j + 1,
                           name.c_str(), nx));
      break;
    }
    // Only an empty line at the end of the file means that rows are missing. A last row without a
    // newline is still parsed, and a blank line in the middle counts as a row with no heights.
    if (ch == EOF && line.empty()) {
      complain_with_int("!End of data unexpected, only read %d points.", static_cast<long long>(points.size()));
      ended = true;
      break;
    }
    // Grid points are 0.1 apart and roughly centred on the origin: with ny = 256, y runs from
    // -12.8 to 12.7.
    const double y = -0.05 * ny + 0.1 * j;
    const char* p = line.c_str();
    int i = 0;
    for (; i < nx; ++i) {
      char* end = nullptr;
      // strtol skips leading white space and leaves end equal to p when no number follows, which
      // ends the row. Numbers beyond the first nx on a line are ignored.
      const long v = std::strtol(p, &end, 10);
      if (end == p) break;
      p = end;
      points.push_back(Vec3{-0.05 * nx + 0.1 * i, y, static_cast<double>(v)});
    }
    if (i < nx)
      complain_with_int("!End of data unexpected, only read %d points.", static_cast<long long>(points.size()));
  }
  std::fclose(f);
  // Nothing of the current link has been touched up to here, so a file without heights leaves it
  // in place.
  if (points.empty()) return 0;
  // The store grows to the grid first: the default 256 x 256 heights are 65,536 beads.
  if (static_cast<long long>(points.size()) > bead_capacity) allocate_storage("beads", 0, static_cast<int>(points.size()), 2);
  // Both checks come before the snapshot and the deletion, so a refusal keeps the user's link.
  if (!make_room_for_construction(static_cast<int>(points.size()), 1, 1) ||
      !check_storable_points(points.data(), points.size(), "AFM data"))
    return 0;
  // Has to precede the deletion, so that undo can bring back the link being replaced.
  make_undo_snapshot();
  if (component_count > 0) delete_component(0, "all", 1);
  // The beads are written from index 0, which relies on the old components having been deleted
  // just above.
  for (std::size_t k = 0; k < points.size(); ++k) bead_positions[static_cast<int>(k)] = points[k];
  finish_new_component(static_cast<int>(points.size()), 0);
  link_all_components();
  par::dirty = 1;
  knot_changed();
  print_message(format_text("Read %d points from file `%s'.\n", static_cast<int>(points.size()), name.c_str()));
  return 1;
}

// Connects the functions here to the knot file code, the load command and program exit; until it
// has run, DNAL sections are neither read nor written through them.
void register_dna_looping_file_sections() {
  add_knot_section_reader("DNAL", read_dnal_section);
  add_knot_section_writer(KnotSectionPlace::AfterName, 20, write_dnal_section);
  // Passing 1 for words makes read_afm_data ignore the two zeros and use its 256 x 256 default.
  read_afm_file_hook = [](const std::string& name) { return read_afm_data(name, 0, 0, 1); };
  // A record file still open at exit keeps what it recorded.
  add_exit_routine(close_dna_record_file);
}
