/*
 * Finds the frame twist that each closed component's tube needs to meet itself, by drawing the
 * component through the "nothing" method and adding what the draw leaves in par::test_twist. The
 * measurement borrows global drawing state, so the keeper's scope must end before normal drawing
 * resumes. Exporters reach it through the hook, which stays null until the commands are
 * registered.
 */
#include "export/twist_fixing.h"

#include <string>

#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/view_state.h"
#include "render/knot_scene.h"
#include "render/view_display.h"

void (*fix_component_twists_hook)(int given, double twist) = nullptr;

DrawMethodKeeper::DrawMethodKeeper()
    : table_(surface_primitives), name_(draw_method_name), broken_(broken_surface) {
  save_restore_draw_method(0);
}

DrawMethodKeeper::~DrawMethodKeeper() {
  // Flushed first, so that quads still batched go out through the sink's table and not through the
  // view's.
  flush_quad_batch();
  surface_primitives = table_;
  draw_method_name = name_;
  broken_surface = broken_;
}

void run_sink_frame() {
  const int dirty = par::dirty, locdirty = par::locdirty;
  if (scene_draw_function)
    scene_draw_function();
  else
    draw_knot_scene();
  par::dirty = dirty;
  par::locdirty = locdirty;
}

void fix_component_twists(int given, double twist) {
  const int saved_scmode = par::scmode;
  const std::uint32_t saved_mode = knot_drawing_mode;
  par::scmode = 1;
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  if (given) par::twist = twist;
  const double start = par::twist;
  {
    DrawMethodKeeper keeper;
    set_draw_method("nothing");
    // While measuring, the draw must take its twist from par::twist and not from the values stored
    // per component.
    par::itw = 0;
    for (int c = 0; c < component_count; ++c) {
      ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
      if (!r.closed) continue;
      draw_component_range[0] = draw_component_range[1] = c;
      // The previous component's sum is still in par::twist, so each measurement starts afresh.
      // With a start of 10 and a measured 3, both par::twist and r.twist end at 13.
      par::twist = start;
      par::test_twist = 0;
      draw_knot_scene();
      par::twist += par::test_twist;
      r.twist = par::twist;
    }
    draw_component_range[0] = 0;
    draw_component_range[1] = 1000000000;
  }
  if (component_count >= 2) par::itw = 1;
  par::scmode = saved_scmode;
  knot_drawing_mode = saved_mode;
  par::dirty = 1;
}

void fix_twist_for_export(int fixed_offset) {
  const int saved_atw = par::atw;
  if (par::smart && fix_component_twists_hook) {
    print_message("Fixing the twist (set `smart = false' if you don't want this).\n");
    if (fixed_offset) par::atw = 1;
    fix_component_twists_hook(0, 0.0);
  }
  par::atw = saved_atw;
}

namespace {
void twfix_command(CommandArgs& a) {
  double twist = 0;
  if ((a.argc >= 1 && !real_argument(a, 0, "a twist", &twist)) || !no_more_arguments(a, 1, "twfix [TWIST]")) return;
  fix_component_twists(a.argc, a.argc ? a.doubles[0] : 0.0);
}
}  // namespace

void register_twist_fixing_commands() {
  fix_component_twists_hook = fix_component_twists;
  register_command("twfix", twfix_command);
}
