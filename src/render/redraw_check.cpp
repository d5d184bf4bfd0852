/*
 * Finds out whether a drawing setting has changed since the last change found, and raises the
 * redraw flag if so. Each check gathers the live globals into a Snapshot, compares it with
 * dirt_snapshot and replaces that only when they differ. A further compared setting needs a field,
 * an initialiser at the same position and a test in differs. Nothing here lowers par::dirty.
 */
#include "render/redraw_check.h"

#include "core/messages.h"
#include "core/parameters.h"
#include "render/knot_drawing_mode.h"
#include "render/output_functions.h"
#include "core/view_state.h"

namespace {
// The compared settings in the order of comparison; the last six are compared only under
// their condition.
struct Snapshot {
  double trx, try_, view_scale;
  PackedColour background;
  double twist, hstart, hincr;
  int projection_4d, p4dsm, drawing_mode_4d;
  double saturation, value;
  std::uint32_t special_mode;
  int grmode, vcn;
  double vcphi;
  int scmode, ccmode;
  double cluster_radius, vcA;
  std::uint32_t knot_drawing_mode;
  int nsegments;
  double sradius, cradius;
  int grmajor, grminor;
  double grsize, broff;
  int ncurve;
  double flashpoint, fscale, ascale, bradius;
};
// All zero at first, so the first check reports dirt if any unconditionally compared setting is
// nonzero.
Snapshot dirt_snapshot{};

Snapshot current_settings() {
  // Matched to the fields by position alone: two swapped doubles would still compile.
  return {par::trx,        par::try_,        par::vscale,      par::background, par::twist,      par::hstart,
          par::hincr,      projection_4d,    par::p4dsm,       drawing_mode_4d, par::saturation, par::value,
          special_mode,    par::grmode,      par::vcn,         par::vcphi,      par::scmode,     par::ccmode,
          par::cluster_radius, par::vcA,     knot_drawing_mode, par::nsegments, par::sradius,    par::cradius,
          par::grmajor,    par::grminor,     par::grsize,      par::broff,      par::ncurve,     par::flashpoint,
          par::fscale,     par::ascale,      par::bradius};
}

bool differs(const Snapshot& a, const Snapshot& s) {
  using namespace drawing_bits;
  if (a.trx != s.trx || a.try_ != s.try_ || a.view_scale != s.view_scale || a.background != s.background ||
      a.twist != s.twist || a.hstart != s.hstart || a.hincr != s.hincr || a.projection_4d != s.projection_4d ||
      a.p4dsm != s.p4dsm || a.drawing_mode_4d != s.drawing_mode_4d || a.saturation != s.saturation ||
      a.value != s.value || a.special_mode != s.special_mode || a.grmode != s.grmode || a.vcn != s.vcn ||
      a.vcphi != s.vcphi || a.scmode != s.scmode || a.ccmode != s.ccmode || a.cluster_radius != s.cluster_radius ||
      a.vcA != s.vcA || a.knot_drawing_mode != s.knot_drawing_mode || a.nsegments != s.nsegments ||
      a.sradius != s.sradius || a.cradius != s.cradius || a.grmajor != s.grmajor || a.grminor != s.grminor ||
      a.grsize != s.grsize)
    return true;
  // While broken_surface is off, a broff going from 0.1 to 0.2 is no dirt by itself and the
  // snapshot keeps 0.1; the first check after switching on then sees the difference.
  if (broken_surface && a.broff != s.broff) return true;
  // The masks already compared equal above, so either side could supply this condition.
  if ((s.knot_drawing_mode & kSmoothTubes) && a.ncurve != s.ncurve) return true;
  if ((s.special_mode & 0x40) && a.flashpoint != s.flashpoint) return true;
  if ((s.knot_drawing_mode & kForces) && (a.fscale != s.fscale || a.ascale != s.ascale)) return true;
  if ((s.knot_drawing_mode & kBeads) && a.bradius != s.bradius) return true;
  return false;
}
}  // namespace

int check_for_dirt() {
  Snapshot now = current_settings();
  // With no difference the flag is returned as it stands, so dirt marked elsewhere still gets
  // through.
  if (!differs(now, dirt_snapshot)) return par::dirty;
  par::dirty = 1;
  if (par::Debug >= 4) print_message("check_for_dirt () finds dirt.\n");
  dirt_snapshot = now;
  return 1;
}
