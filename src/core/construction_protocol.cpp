#include "core/construction_protocol.h"

#include <algorithm>

#include "core/argument_values.h"
#include "core/colours.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/parameters.h"

void (*recolour_components_hook)() = nullptr;

namespace {
// The room a growth asks for: what is needed and a margin. Untrusted, the bound applies to what
// is needed (refused beyond it before this), so the margin stops at the bound.
long long with_margin(long long needed, long long margin, long long bound) {
  return running_untrusted() ? std::min(needed + margin, bound) : needed + margin;
}
}  // namespace

int make_room_for_construction(int nbeads, int ncomps, int replace) {
  if (nbeads < 0) {
    complain("!too few new beads");
    return 0;
  }
  if (ncomps < 0) {
    complain("!too few new components");
    return 0;
  }
  const long long bead_total = static_cast<long long>(nbeads) + (replace ? 0 : bead_count);
  const long long comp_total = static_cast<long long>(ncomps) + (replace ? 0 : component_count);
  if (untrusted_growth_refused(bead_total, comp_total)) return 0;
  int granted = 1;
  alloc_reload_pending = 0;
  if (bead_total > bead_capacity) {
    if (bead_total >= 2LL * bead_capacity) {
      complain_with_int("!too many beads (%d) to make construction", bead_total);
      granted = 0;
    } else if (!allocate_beads(static_cast<int>(with_margin(bead_total, 1022, kMaxUntrustedBeads)), 1)) {
      granted = 0;
    }
  }
  // The bead total may reach the capacity; the component total must stay below it.
  if (granted && comp_total >= component_capacity) {
    if (comp_total >= 2LL * component_capacity) {
      complain_with_int("!too many components (%d) to make construction", comp_total);
      granted = 0;
    } else if (!allocate_components(static_cast<int>(with_margin(comp_total, 102, kMaxUntrustedComponents)), 1)) {
      granted = 0;
    }
  }
  // A growth parked the present link: put it back whether or not the room was granted.
  if (alloc_reload_pending) recall_parked_knot();
  return granted;
}

namespace {
// The link a construction replaces (when `new` is on) goes, kept for undo when asked, and with
// it the colours a file brought; the coming link is noted for the view's fitting.
void clear_for_new_link(bool snapshot) {
  if (snapshot && make_undo_snapshot_hook) make_undo_snapshot_hook();
  if (par::new_) {
    delete_component(0, "all", 1);
    drop_file_colours();
  }
  note_new_link();
}
}  // namespace

bool begin_new_construction(int nbeads, int ncomps, bool snapshot) {
  if (!make_room_for_construction(nbeads, ncomps, par::new_)) return false;
  clear_for_new_link(snapshot);
  return true;
}

bool clear_for_new_points(const std::vector<Vec3>& points, bool snapshot, const std::string& source) {
  if (!check_storable_points(points.data(), points.size(), source)) return false;
  clear_for_new_link(snapshot);
  return true;
}

bool append_new_component(const Vec3* points, int nbeads, int closed) {
  for (int k = 0; k < nbeads; ++k) bead_positions[bead_count + k] = points[k];
  return finish_new_component(nbeads, closed);
}

bool install_new_component(const std::vector<Vec3>& points, int closed, bool snapshot, const std::string& source) {
  if (!clear_for_new_points(points, snapshot, source)) return false;
  return append_new_component(points.data(), static_cast<int>(points.size()), closed);
}

bool finish_new_component(int nbeads, int closed) {
  // Beads whose coordinates the store cannot take are never counted in.
  if (!check_storable_points(bead_positions + bead_count, static_cast<std::size_t>(std::max(nbeads, 0)),
                             "the new component"))
    return false;
  ComponentRecord& r = component_table[component_count];
  r.first = bead_count;
  bead_count += nbeads;
  r.last = bead_count - 1;
  r.closed = closed;
  set_component_name(r, "");
  give_automatic_colour(r, component_count);
  ++component_count;
  link_component(component_count - 1);
  par::locdirty = 1;
  par::dirty = 1;
  if (par::auto_colour) set_hue_increment_from_components();
  knot_changed();
  return true;
}

void give_automatic_colour(ComponentRecord& r, int k) {
  convert_hsv_to_rgb(&r.colour[0], &r.colour[1], &r.colour[2], par::hstart + k * par::hincr, par::saturation, par::value);
}

namespace {
bool file_colours_in_force = false;
int scmode_before_file = 2, ccmode_before_file = 2;
}  // namespace

void note_file_colours(int old_scmode, int old_ccmode) {
  // A second coloured file keeps the modes from before the first.
  if (file_colours_in_force) return;
  file_colours_in_force = true;
  scmode_before_file = old_scmode;
  ccmode_before_file = old_ccmode;
}

void drop_file_colours() {
  if (!file_colours_in_force) return;
  file_colours_in_force = false;
  if (par::scmode == 4) par::scmode = scmode_before_file;
  if (par::ccmode == 4) par::ccmode = ccmode_before_file;
}

void duplicate_component(int index) {
  if (index < 0 || index >= component_count) {
    complain_with_int("!illegal value (%d) for parameter", index);
    return;
  }
  const int size = component_table[index].last - component_table[index].first + 1;
  for (int k = 0; k < size; ++k) {
    const Vec3& p = bead_positions[component_table[index].first + k];
    const Vec3 moved{p.x + par::dofx, p.y + par::dofy, p.z + par::dofz};
    if (!check_storable_points(&moved, 1, "the copy")) return;
  }
  if (!make_room_for_construction(size, 1, 0)) return;
  // A growth may have renumbered nothing but must be re-read: records are copied after it.
  const ComponentRecord source = component_table[index];
  const int start = bead_count;
  bead_count += size;
  ComponentRecord& copy = component_table[component_count];
  copy = source;
  copy.last = bead_count - 1;
  copy.first = copy.last - (size - 1);
  ++component_count;
  for (int k = 0; k < size; ++k) {
    const Vec3& p = bead_positions[source.first + k];
    bead_positions[start + k] = Vec3{p.x + par::dofx, p.y + par::dofy, p.z + par::dofz};
    bead_velocities[start + k] = bead_velocities[source.first + k];
    bead_forces[start + k] = Vec3{};
    bead_rmass[start + k] = bead_rmass[source.first + k];
    // Copies are never glued: cluster ids name beads of the original.
    if (!bead_clusters.empty()) bead_clusters[start + k] = 0;
  }
  link_component(component_count - 1);
  par::nbeads = bead_count;
  par::ncomps = component_count;
  par::dirty = 1;
}

void duplicate_components(const std::string& word, int index) {
  if (match_option(word, "all")) {
    // Copies beyond what untrusted lines may grow to are refused before the first: the link
    // stays as it was, not half copied.
    const int n = component_count;
    if (untrusted_growth_refused(2LL * bead_count, 2LL * n)) return;
    for (int k = 0; k < n; ++k) duplicate_component(k);
  } else if (match_option(word, "last")) {
    duplicate_component(component_count - 1);
  } else {
    duplicate_component(index);
  }
  if (par::auto_colour) set_hue_increment_from_components();
}

void set_hue_increment_from_components() {
  par::hincr = component_count > 1 ? 360.0 / component_count : 180.0;
  if (recolour_components_hook) recolour_components_hook();
  par::dirty = 1;
}
