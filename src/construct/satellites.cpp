#include "construct/satellites.h"

#include <algorithm>
#include <array>
#include <string>
#include <vector>

#include "construct/isotopy_steps.h"
#include "construct/kept_link.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "knotio/knot_memory.h"
#include "physics/geometric_measures.h"

CompanionSampling companion_sampling;
void (*run_companion_frame_hook)() = nullptr;

namespace {
// `Debug` at this value traces the sampler quad by quad.
constexpr int kSatelliteTrace = 22;
constexpr int kMaxLinkComponents = 40;
constexpr const char* kLinkName = ".satellite-link";
constexpr const char* kAccumName = ".satellite-accum";
constexpr const char* kPieceName = ".satellite-piece";

void trace(const char* text) {
  if (par::Debug == kSatelliteTrace) print_message(text);
}

// Every setting a satellite changes, put back on every way out.
struct SavedSettings {
  double sradius = par::sradius;
  int ncurve = par::ncurve, nsegments = par::nsegments, atw = par::atw, twalign = par::twalign, silent = par::silent;
  std::uint32_t drawing_mode = knot_drawing_mode;
  int per_component = per_component_resolution, multi_valued = multi_valued_cylinders;
  ~SavedSettings() {
    par::sradius = sradius;
    par::ncurve = ncurve;
    par::nsegments = nsegments;
    par::atw = atw;
    par::twalign = twalign;
    par::silent = silent;
    knot_drawing_mode = drawing_mode;
    per_component_resolution = per_component;
    multi_valued_cylinders = multi_valued;
  }
};

// The two points p and q drawn together by f of their difference.
void pull_together(int i, int j, double f) {
  Vec3 &p = bead_positions[i], &q = bead_positions[j];
  const Vec3 d{f * (q.x - p.x), f * (q.y - p.y), f * (q.z - p.z)};
  p = {p.x + d.x, p.y + d.y, p.z + d.z};
  q = {q.x - d.x, q.y - d.y, q.z - d.z};
}

// Replaces the single component in the store by the satellite of the samples.
void install_satellite(int kind) {
  const CompanionSampling& s = companion_sampling;
  const int n = s.index;
  const ComponentRecord record = component_table[0];
  int m = 0;
  auto put = [&m](const Vec3& p) {
    bead_positions[m] = p;
    bead_velocities[m] = Vec3{};
    bead_forces[m] = Vec3{};
    ++m;
  };
  for (int k = 0; k < n; ++k) put(s.v[static_cast<std::size_t>(k)]);
  if (kind == 0) {
    for (int c : {0, 2, 4, 6, 8, 10, 11, 9, 7, 5, 3, 1}) put(s.caps[static_cast<std::size_t>(c)]);
    for (int k = n - 1; k >= 0; --k) put(s.a[static_cast<std::size_t>(k)]);
  } else {
    for (int k = 0; k < n; ++k) put(s.a[static_cast<std::size_t>(k)]);
  }
  bead_count = m;
  component_table[0] = record;
  component_table[0].first = 0;
  component_table[0].closed = 1;
  if (kind == 1) {
    component_table[0].last = n - 1;
    component_table[1] = component_table[0];
    component_table[1].first = n;
    component_table[1].last = m - 1;
    component_count = 2;
  } else {
    component_table[0].last = m - 1;
    component_count = 1;
  }
  link_all_components();
  if (kind == 0) {
    const int h = m / 2;
    const double f[3] = {0.375, 0.25, 0.125};
    for (int k = 0; k < 3; ++k) {
      pull_together(k, m - 1 - k, f[k]);
      pull_together(h + k, h - 1 - k, f[k]);
    }
  }
  knot_changed();
}

// The satellite of a store holding one component; false after a complaint, the store as it was.
bool build_single(int kind) {
  if (!run_companion_frame_hook) {
    complain("!satellites are sampled from the tube generator, which is not installed");
    return false;
  }
  const int nseg = (std::max(par::nsegments, 4) + 3) / 4 * 4;
  par::atw = 1;
  par::ncurve = std::max(par::ncurve, 3);
  par::nsegments = nseg;
  par::twalign = kind == 0 ? nseg / 4 : kind == 1 ? 0 : nseg / 2;
  // The tube must be drawn whole, at one resolution and one radius, for the counts to hold.
  per_component_resolution = 0;
  multi_valued_cylinders = 0;

  CompanionSampling& s = companion_sampling;
  s = CompanionSampling{};
  s.quarter = nseg / 4;
  s.segments = nseg;
  s.skip_length = (par::ncurve - 1) * nseg;
  const std::size_t expected = static_cast<std::size_t>(bead_count) + 2;
  s.a.reserve(expected);
  s.v.reserve(expected);
  if (par::verbose >= 2) print_message(format_text("number of beads is %d before\n", bead_count));
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  run_companion_frame_hook();
  trace("\n");

  const int n = s.index;
  const bool fits = bead_capacity >= 2 * n + (kind == 0 ? 12 : 0) && (kind != 1 || component_capacity >= 2);
  auto report = [&] {
    if (par::verbose >= 2) {
      print_message(format_text("number of beads is %d after\n", bead_count));
      print_message(format_text("cindex = %d, cflip = %d, v's = %d, a's = %d.\n", s.index, s.flip ? 1 : 0,
                                s.v_count, s.a_count));
    }
  };
  if (!fits) {
    report();
    complain("!Construction failed because of overly acute cylinder join (see manual).");
    return false;
  }
  if (s.a_count != s.v_count) {
    report();
    complain("!WARNING: cvcount not equal to cacount (could be bad!).");
    return false;
  }
  // A hidden component draws no tube; a companion needs its twelve cap points.
  if (n < 3 || (kind == 0 && s.cap_count < 12)) {
    report();
    complain_with_int("!the tube gave too few points (%d rings) to build a satellite on", n);
    return false;
  }
  make_undo_snapshot();
  install_satellite(kind);
  report();
  return true;
}

const char* kind_word(int kind) { return kind == 0 ? "companion" : kind == 1 ? "double" : "cable"; }

// Component by component through knot memory under private names; the link comes back whole
// when one of them fails.
bool build_link_satellites(int kind) {
  const int count = component_count;
  store_knot(kLinkName);
  bool ok = true;
  int failed = -1;
  for (int i = 0; i < count && ok; ++i) {
    if (i > 0) recall_knot(kLinkName, 0, 0, 0);
    keep_component(i, 1);
    ok = component_count == 1 && build_single(kind);
    if (!ok) {
      failed = i;
      break;
    }
    if (i == 0) {
      store_knot(kAccumName);
    } else {
      // The satellites keep the order of the components they came from.
      store_knot(kPieceName);
      recall_knot(kAccumName, 0, 0, 0);
      recall_knot(kPieceName, 1, 0, 0);
      store_knot(kAccumName);
    }
  }
  recall_knot(ok ? kAccumName : kLinkName, 0, 0, 0);
  for (const char* name : {kLinkName, kAccumName, kPieceName}) forget_knot(name);
  if (!ok) {
    par::silent = 0;
    complain(format_text("!the %s of component %d failed; the link is as it was", kind_word(kind), failed));
  }
  knot_changed();
  return ok;
}

// The satellite of the whole link at the present `sradius`; false after a complaint, with the
// link as it was.
bool build_at_radius(int kind) {
  if (component_count == 1) return build_single(kind);
  par::silent = 1;
  return build_link_satellites(kind);
}

// A cable or double is a satellite of the link when, component by component, its two strands
// bound a band that is embedded (and meets no other component's band), and the band's core
// (the midpoints of the strands' beads, which lie on the tube's core) can be reached from the
// component without passing the link through itself. The band is the one the tube's rings
// span: ring by ring from one strand through the core to the other, two triangles on each side
// of the core between two rings. (The strands of a cable change places where it closes up.)
struct SatelliteBands {
  std::vector<Vec3> points;
  std::vector<std::array<int, 3>> triangles;
  std::vector<Vec3> cores;  // per bead of the original link, the point of the core it goes to
  bool read = false;
};

// The bands of the satellite in the store, built from a link whose components had the sizes
// given; `read` false when the store does not hold them ring by ring.
SatelliteBands satellite_bands(int kind, const std::vector<int>& sizes) {
  SatelliteBands out;
  const int expected = kind == 1 ? 2 * static_cast<int>(sizes.size()) : static_cast<int>(sizes.size());
  if (component_count != expected) return out;
  for (std::size_t c = 0; c < sizes.size(); ++c) {
    const int n = sizes[c];
    const ComponentRecord& r = component_table[kind == 1 ? 2 * c : c];
    const int v0 = r.first;
    int a0 = r.first + n;
    if (kind == 1) {
      const ComponentRecord& s = component_table[2 * c + 1];
      if (r.last - r.first + 1 != n || s.last - s.first + 1 != n) return out;
      a0 = s.first;
    } else if (r.last - r.first + 1 != 2 * n) {
      return out;
    }
    const int base = static_cast<int>(out.points.size());
    for (int i = 0; i < n; ++i) out.points.push_back(bead_positions[v0 + i]);
    for (int i = 0; i < n; ++i) out.points.push_back(bead_positions[a0 + i]);
    for (int i = 0; i < n; ++i) {
      const Vec3 &v = bead_positions[v0 + i], &a = bead_positions[a0 + i];
      const Vec3 m{(v.x + a.x) / 2, (v.y + a.y) / 2, (v.z + a.z) / 2};
      out.points.push_back(m);
      out.cores.push_back(m);
    }
    for (int i = 0; i < n; ++i) {
      const int j = (i + 1) % n;
      const bool swap = kind == 2 && j == 0;
      const int p = base + i, q = base + n + i, m = base + 2 * n + i;
      const int pj = base + (swap ? n : 0) + j, qj = base + (swap ? 0 : n) + j, mj = base + 2 * n + j;
      out.triangles.push_back({p, pj, mj});
      out.triangles.push_back({p, mj, m});
      out.triangles.push_back({m, mj, qj});
      out.triangles.push_back({m, qj, q});
    }
  }
  out.read = true;
  return out;
}

// Whether the components of the link in the store reach the cores without any edge sweeping
// through another; the link stays as it was.
bool cores_reached(const std::vector<Vec3>& cores) {
  if (static_cast<int>(cores.size()) != bead_count) return false;
  KeptLink link;
  link.keep();
  const bool reached = move_beads_keeping_knot_type(cores);
  link.put_back();
  return reached;
}

// How many smaller radii, each half the one before, are tried for a satellite that did not lie
// in its tube.
constexpr int kRadiusHalvings = 12;

// A cable or a double that is a satellite of the link, at `sradius` when that gives one, else
// (when the radius was not given) at the largest of the smaller radii tried that does, saying
// so; refused, with the link as it was, when the radius given is too large (naming the link's
// thickness and a radius that would do) or no radius will do.
void build_faithful_satellite(int kind, bool radius_given, int silent) {
  std::vector<int> sizes;
  bool closed = true;
  for (int c = 0; c < component_count; ++c) {
    sizes.push_back(component_table[c].last - component_table[c].first + 1);
    closed = closed && component_table[c].closed;
  }
  KeptLink original;
  original.keep();
  const double wanted = par::sradius;
  // Each try closes the tube's frame from the twist the command began with.
  const double twist = par::twist;
  if (!build_at_radius(kind)) return;
  // An open string has no knot type to keep: its satellite is built as it comes.
  if (!closed) return;
  auto refuse = [&](const std::string& why) {
    original.put_back();
    par::silent = silent;
    complain("!" + why + "; the link is as it was");
  };
  SatelliteBands bands = satellite_bands(kind, sizes);
  if (!bands.read) return refuse(format_text("the %s's strands do not follow the link bead by bead", kind_word(kind)));
  bool embedded = triangles_meet_only_at_shared_corners(bands.points, bands.triangles);
  KeptLink built;
  built.keep();
  original.put_back();
  if (!cores_reached(bands.cores))
    return refuse(format_text("no %s of this link can be built: the core of the tube about it would pass through "
                              "the link (its thickness is %g); split its edges or relax it first",
                              kind_word(kind), compute_thickness()));
  if (embedded) {
    built.put_back();
    return;
  }
  const double thickness = compute_thickness();
  // The loop ends at the radius that worked, or half the last one tried.
  double radius = std::min(0.5 * wanted, 0.45 * thickness);
  for (int k = 0; k < kRadiusHalvings && radius > 0.0; ++k, radius /= 2) {
    par::sradius = radius;
    par::twist = twist;
    if (!build_at_radius(kind)) return;
    bands = satellite_bands(kind, sizes);
    embedded = bands.read && triangles_meet_only_at_shared_corners(bands.points, bands.triangles);
    if (embedded) break;
    original.put_back();
  }
  if (!embedded)
    return refuse(format_text("the link is too thin for a %s of radius %g (its thickness is %g): none down to %g lies "
                              "in its tube",
                              kind_word(kind), wanted, thickness, 2 * radius));
  if (radius_given)
    return refuse(format_text("a %s of radius %g would not lie in the tube about the link (its thickness is %g): "
                              "radius %g would",
                              kind_word(kind), wanted, thickness, radius));
  par::silent = silent;
  print_message(format_text("%s: sradius %g is too large for the link (its thickness is %g), built at radius %g\n",
                            kind_word(kind), wanted, thickness, radius));
}

// The radius is read before anything is built: a word used to read as a radius of 0, and a
// radius of 0 or less puts the satellite on the core or through it.
template <int Kind>
void satellite_command(CommandArgs& a) {
  double radius = 0.0;
  if (!no_more_arguments(a, 1, format_text("%s [RADIUS]", a.words[0].c_str()).c_str()) ||
      (a.argc >= 1 && !positive_real(a, 0, "a radius", &radius)))
    return;
  build_satellites(Kind, a.argc >= 1, radius);
}
}  // namespace

void sample_companion_quad(const Vec3& corner) {
  CompanionSampling& s = companion_sampling;
  trace(" ");
  if (s.skipping) {
    trace("s");
    if (++s.skip_count >= s.skip_length) {
      s.skipping = false;
      s.segment = 0;
    }
    return;
  }
  const int k = s.segment;
  if (k == s.segments - 1) {
    s.skipping = true;
    s.skip_count = 0;
  }
  ++s.segment;
  if (s.quarter <= 0 || k % s.quarter != 0) return;
  trace("c");
  if (s.phase) {
    if (!s.flip) {
      trace("0");
      s.a.push_back(corner);
      ++s.a_count;
    } else {
      trace("1");
      s.v.push_back(corner);
      ++s.v_count;
      ++s.index;
    }
    s.flip = !s.flip;
  } else if (s.cap_count < static_cast<int>(s.caps.size())) {
    s.caps[static_cast<std::size_t>(s.cap_count++)] = corner;
  }
  s.phase = !s.phase;
}

void make_single_component() {
  if (bead_count == 0) return;
  for (int i = 0; i < bead_count; ++i) {
    bead_prev[i] = i == 0 ? bead_count - 1 : i - 1;
    bead_next[i] = i == bead_count - 1 ? 0 : i + 1;
  }
  component_table[0].first = 0;
  component_table[0].last = bead_count - 1;
}

void build_satellites(int kind, bool radius_given, double radius) {
  if (component_count == 0) {
    print_message("nothing loaded\n");
    return;
  }
  SavedSettings saved;
  if (radius_given) par::sradius = radius;
  const long long need = 2LL * bead_count + (kind == 0 ? 20 : 0);
  if (kind == 1 && 2 * component_count > component_capacity) {
    complain("!too many components in link to double");
    return;
  }
  if (need > bead_capacity) {
    complain("!not enough space to construct knot");
    return;
  }
  if (component_count > kMaxLinkComponents) {
    complain("!too many components");
    return;
  }
  // A companion follows the tube as it is; a cable or a double is checked to be a satellite.
  if (kind == 0)
    build_at_radius(kind);
  else
    build_faithful_satellite(kind, radius_given, saved.silent);
}

void register_satellite_commands() {
  register_command("cable", satellite_command<2>);
  register_command("companion", satellite_command<0>);
  register_command("double", satellite_command<1>);
}
