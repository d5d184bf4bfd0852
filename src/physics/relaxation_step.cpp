#include "physics/relaxation_step.h"

#include <cmath>

#include "command/lua_command.h"
#include "command/plugins.h"
#include "core/bead_splitting.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "physics/force_terms.h"
#include "physics/knot_placement.h"
#include "physics/safe_move.h"

int relax_running = 0;
int stuck_move_count = 0;
int force_type = 2;
int collision_mode = 4;
int bead_rmass_on = 0;

double mech_strength = 0.05;
double charge_strength = 1.5;
double time_step = 0.75;
double elec_exponent = 3.0;

PositionUpdateFn position_update_fn = update_position_damped;
RelaxationHooks relax_hooks;

void update_force_constants() {
  mech_strength = par::hooke * 0.05;
  charge_strength = par::charge * 0.1;
  time_step = par::tinc * 0.05;
  elec_exponent = (par::power + 1.0) / 2.0;
}

namespace {

// A step longer than max-dr is shortened to max-dr (the velocity is not limited).
inline void limit_and_place(int i, Vec3 s, Vec3& out) {
  const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  const double max_dr = par::max_dr;
  if (len > max_dr) {
    s.x = s.x * max_dr / len;
    s.y = s.y * max_dr / len;
    s.z = s.z * max_dr / len;
  }
  const Vec3& p = bead_positions[i];
  out = Vec3{p.x + s.x, p.y + s.y, p.z + s.z};
}

inline Vec3 scaled(const Vec3& a, double s) { return Vec3{a.x * s, a.y * s, a.z * s}; }

}  // namespace

void update_position_undamped(int i, Vec3& out) {
  Vec3& v = bead_velocities[i];
  const Vec3& f = bead_forces[i];
  v.x += time_step * f.x;
  v.y += time_step * f.y;
  v.z += time_step * f.z;
  limit_and_place(i, scaled(v, time_step), out);
}

void update_position_undamped_rmass(int i, Vec3& out) {
  Vec3& v = bead_velocities[i];
  const Vec3& f = bead_forces[i];
  const double tm = time_step * bead_rmass[i];
  v.x += tm * f.x;
  v.y += tm * f.y;
  v.z += tm * f.z;
  limit_and_place(i, scaled(v, time_step), out);
}

void update_position_damped(int i, Vec3& out) { limit_and_place(i, scaled(bead_forces[i], time_step), out); }

void update_position_damped_rmass(int i, Vec3& out) {
  limit_and_place(i, scaled(bead_forces[i], time_step * bead_rmass[i]), out);
}

void update_position_z_only(int i, Vec3& out) {
  Vec3 s = scaled(bead_forces[i], time_step);
  const double len = std::sqrt(s.x * s.x + s.y * s.y + s.z * s.z);
  if (len > par::max_dr) {
    s.x = s.x * par::max_dr / len;
    s.y = s.y * par::max_dr / len;
    s.z = s.z * par::max_dr / len;
  }
  const Vec3& p = bead_positions[i];
  out = Vec3{p.x, p.y, p.z + s.z};
}

namespace {

void add_force_terms() {
  if (par::anchor) apply_anchor_force();
  if (par::mechforce) apply_mech_force();
  if (par::amechforce) apply_amech_force();
  if (par::thermalforce) apply_thermal_force();
  if (par::elecforce) apply_elec_force();
  if (par::aelecforce) apply_aelec_force();
  if (par::gravity) apply_gravity();
  if (par::bendforce) apply_bend_force();
  // The update library is opened at most once per switch-on of the force.
  static int extforce_was_on = 0;
  if (par::extforce) {
    if (!extforce_was_on) external_force_switched_on();
    external_force_update();
  }
  extforce_was_on = par::extforce;
  if (par::endforce) apply_end_force();
  if (par::tanforce) apply_tangential_force();
  if (par::symmforce) apply_symm_force();
  apply_bead_pull();
  if (relax_hooks.rotors_on && relax_hooks.rotors_on() && relax_hooks.apply_rotors) relax_hooks.apply_rotors();
}

// Glued beads move at once, outside the safe-move test.
void move_glued_beads() {
  if (cluster_count < 1 || bead_clusters.empty()) return;
  for (int b = 0; b < bead_count; ++b) {
    const int c = bead_clusters[b];
    if (c >= 1) {
      apply_glue_cluster_forces(b);
    } else if (c < 0) {
      Vec3 p;
      position_update_fn(b, p);
      bead_positions[b] = p;
      bead_forces[b] = Vec3{};
    }
  }
}

void choose_update_law() {
  switch (force_type) {
    case 1:
      if (par::velforce) apply_velocity_drag();
      position_update_fn = bead_rmass_on ? update_position_undamped_rmass : update_position_undamped;
      break;
    case 64:
      position_update_fn = update_position_z_only;
      break;
    case 2:
      position_update_fn = bead_rmass_on ? update_position_damped_rmass : update_position_damped;
      break;
    default:
      break;
  }
}

// The grid of the move phase lives across steps so that its storage is reused.
SafeMoveIndex& move_index() {
  static SafeMoveIndex index;
  return index;
}

inline void try_move(SafeMoveIndex& index, int i, int neighbour, int second_neighbour, int c) {
  Vec3 p;
  position_update_fn(i, p);
  bool ok = is_safe_move_with(index, p, i, neighbour, c) != 0;
  if (ok && second_neighbour >= 0) ok = is_safe_move_with(index, p, i, second_neighbour, c) != 0;
  if (ok)
    bead_positions[i] = p;
  else
    ++stuck_move_count;
}

}  // namespace

void move_beads_by_collision_mode() {
  if (collision_mode == 1) {
    Vec3 p;
    for (int i = 0; i < bead_count; ++i) {
      position_update_fn(i, p);
      bead_positions[i] = p;
    }
    return;
  }
  if (collision_mode != 2 && collision_mode != 4) return;
  // Every law moves a bead at most |max-dr| in this phase, and each bead moves once, so the grid
  // built now answers every test of the phase exactly.
  SafeMoveIndex& index = move_index();
  const double slack = std::fabs(par::max_dr) * (1.0 + 1e-9);
  if (std::isfinite(slack))
    index.build(slack);
  else
    index.clear();
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    const int f = r.first, l = r.last;
    if (!r.closed) {
      try_move(index, f, bead_next[f], -1, c);
      if (l != f) try_move(index, l, bead_prev[l], -1, c);
      for (int i = f + 1; i < l; ++i) try_move(index, i, bead_next[i], bead_prev[i], c);
    } else {
      for (int i = f; i <= l; ++i) try_move(index, i, bead_next[i], bead_prev[i], c);
    }
  }
  index.clear();
}

void relax_step() {
  if (!relax_running || !program_running) return;
  update_force_constants();
  if (graph_mode) {
    if (relax_hooks.graph_relax_step) relax_hooks.graph_relax_step();
    return;
  }
  if (relax_hooks.camera_flying && relax_hooks.camera_flying() && relax_hooks.fly_step) relax_hooks.fly_step();
  stuck_move_count = 0;
  par::locdirty = 1;
  par::dirty = 1;
  // The script's relaxation callback: 0 before the forces, 1 once the walls have acted.
  if (relax_hook) relax_hook(0);
  for (int i = 0; i < bead_count; ++i) bead_forces[i] = Vec3{};
  add_force_terms();
  move_glued_beads();
  if (par::drag) {
    apply_drag_force();
  } else if (relax_hooks.set_mouse_edit_mode) {
    relax_hooks.set_mouse_edit_mode(0);
  }
  if (relax_hooks.scenery_motion_on && relax_hooks.scenery_motion_on() && relax_hooks.move_scenery)
    relax_hooks.move_scenery();
  choose_update_law();
  move_beads_by_collision_mode();
  if (par::wall) apply_walls();
  if (relax_hooks.scenery_bounce_on && relax_hooks.scenery_bounce_on()) apply_scenery_bounce();
  if (relax_hook) relax_hook(1);
  if (par::stusplit >= 1 && par::iteration % par::stusplit == 0) split_edges("stuck", 0, 0, 1, 0.0);
  if (par::fixcofm) centre_knot_by("mass");
  if (graphics_on) {
    make_view_window_current();
    const bool due = par::dstep < 1 || par::iteration % par::dstep == 0;
    if (due) {
      if (par::fredisplay)
        draw_view_now();
      else
        request_window_redisplay(0);
      if (par::dstep >= 1 && relax_hooks.sound_on && relax_hooks.sound_on() && relax_hooks.update_sound_sources)
        relax_hooks.update_sound_sources();
    }
  }
  par::iteration += 1;
  if (par::iteration >= par::ittarget) relax_running = 0;
  if (relax_hooks.map_window_open && relax_hooks.map_window_open() && relax_hooks.update_proximity_map)
    relax_hooks.update_proximity_map();
}
