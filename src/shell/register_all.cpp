// The one place that wires the subsystems together: it installs the hooks that belong to the
// shell as a whole, then calls every feature's registration function in a fixed order. The
// numbers are the places of that order; a place whose commands another line registers (a
// repeated place, or commands that a neighbouring feature's function registers with its own)
// stays as a comment, so that every number keeps its place.
#include "shell/register_all.h"

#include <GL/freeglut.h>

#include "command/aliases.h"
#include "command/catalogue_fix.h"
#include "command/echo_record.h"
#include "command/exhibit.h"
#include "command/frame_loops.h"
#include "command/function_keys.h"
#include "command/if_until.h"
#include "command/line_executor.h"
#include "command/plugins.h"
#include "command/lua_command.h"
#include "command/reset.h"
#include "command/timed_functions.h"
#include "command/user_buttons.h"
#include "command/utility_commands.h"
#include "construct/chains_hedgehogs.h"
#include "construct/constructors.h"
#include "construct/dna_bases.h"
#include "construct/dna_looping.h"
#include "construct/worm.h"
#include "construct/coordinate_transforms.h"
#include "construct/helices_arcs_spools.h"
#include "construct/homeomorphisms.h"
#include "construct/legacy_lsystem.h"
#include "construct/lines_circles_hopf.h"
#include "construct/lissajous_knots.h"
#include "construct/lorenz_orbits.h"
#include "construct/lsystems.h"
#include "construct/random_knots.h"
#include "construct/modifications.h"
#include "construct/satellites.h"
#include "construct/torus_knots.h"
#include "construct/warps.h"
#include "core/command_registry.h"
#include "core/component_commands.h"
#include "core/data_recording.h"
#include "core/display_requests.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/time_specs.h"
#include "core/version.h"
#include "core/view_state.h"
#include "export/dxf_output.h"
#include "export/image_files.h"
#include "export/jvx_output.h"
#include "export/map_output.h"
#include "export/mrc_volumes.h"
#include "export/obj_output.h"
#include "export/nurbs_grid.h"
#include "export/obj_mesh_export.h"
#include "export/postscript_options.h"
#include "export/postscript_output.h"
#include "export/sdl_output.h"
#include "export/text_view.h"
#include "export/tiled_images.h"
#include "export/stl_output.h"
#include "export/voxel_volumes.h"
#include "export/twist_fixing.h"
#include "export/pdf_output.h"
#include "workspace/celtic/celtic.h"
#include "workspace/four_d.h"
#include "workspace/graph.h"
#include "workspace/proximity_map_window.h"
#include "workspace/four_d_panel.h"
#include "workspace/four_d_projection.h"
#include "workspace/spin_plane.h"
#include "links/devices.h"
#include "links/notify.h"
#include "links/osc.h"
#include "links/procomp.h"
#include "links/shm.h"
#include "construct/bead_order.h"
#include "construct/cutting.h"
#include "construct/joining.h"
#include "construct/deformation.h"
#include "construct/edit.h"
#include "construct/edit_page.h"
#include "construct/sketching.h"
#include "construct/select.h"
#include "construct/sketch_mouse.h"
#include "tangle/placed_tangles.h"
#include "knotio/direct_sum.h"
#include "knotio/internal_files.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_names.h"
#include "knotio/knot_saving.h"
#include "knotio/link_reports.h"
#include "knotio/history.h"
#include "knotio/movies.h"
#include "knotio/sequence_files.h"
#include "knotio/test_bed.h"
#include "knotio/text_knot_readers.h"
#include "knotio/zoos.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/eqclass.h"
#include "lattice/lattice_obstacle_options.h"
#include "lattice/recombination_options.h"
#include "lattice/lattice_paths.h"
#include "lattice/strip_chart.h"
#include "physics/alexander.h"
#include "physics/catalogue.h"
#include "physics/crossing_engine.h"
#include "physics/dynamics_settings.h"
#include "physics/energies.h"
#include "physics/geometric_measures.h"
#include "physics/identify.h"
#include "physics/knot_statistics.h"
#include "physics/metafont_chars.h"
#include "physics/polynomial_invariants.h"
#include "physics/relaxation_driver.h"
#include "physics/relaxation_utilities.h"
#include "physics/rotors.h"
#include "render/bead_primitives.h"
#include "render/camera.h"
#include "render/colour_modes.h"
#include "render/component_styles.h"
#include "render/draw_method_hooks.h"
#include "render/drawing_commands.h"
#include "render/fog_colour_mask.h"
#include "render/filled_faces.h"
#include "render/key_frame_animation.h"
#include "render/knot_drawing_mode.h"
#include "render/knot_scene.h"
#include "render/special_modes.h"
#include "render/gl_reports.h"
#include "render/lights.h"
#include "render/mesh_tubes.h"
#include "render/motion_trails.h"
#include "render/mouse_view.h"
#include "render/backgrounds.h"
#include "render/clip_plane.h"
#include "render/glsl_programs.h"
#include "render/image_readers.h"
#include "render/output_functions.h"
#include "render/portals.h"
#include "render/textures.h"
#include "render/redraw_check.h"
#include "render/render_reset.h"
#include "render/stereo_display.h"
#include "render/strip_chart_drawing.h"
#include "render/tube_radius.h"
#include "render/display_functions.h"
#include "render/view_display.h"
#include "render/view_rotation.h"
#include "render/viewport_overlay.h"
#include "render/window_table.h"
#include "shell/anaglyph_command.h"
#include "shell/console.h"
#include "shell/cpanel_in_view.h"
#include "shell/edit_overlay.h"
#include "shell/exit.h"
#include "shell/equation_box_buttons.h"
#include "shell/help_window.h"
#include "shell/interaction_modes.h"
#include "shell/panel_edit_page.h"
#include "shell/keyboard_input.h"
#include "shell/monitor_overlay.h"
#include "shell/menus.h"
#include "shell/panel_command.h"
#include "shell/panel_main_pages.h"
#include "shell/panel_map_page.h"
#include "shell/panel_procomp_page.h"
#include "shell/panel_pages.h"
#include "shell/panel_widgets.h"
#include "shell/panel_window.h"
#include "shell/preferences.h"
#include "shell/profiling.h"
#include "shell/special_displays.h"
#include "shell/sphere_command.h"
#include "shell/three_d_options.h"
#include "shell/text_drawing.h"
#include "shell/txt_command.h"
#include "shell/txt_objects.h"
#include "shell/window_commands.h"
#include "links/midi.h"
#include "links/openal.h"
#include "links/sonify.h"
#include "links/speech.h"
#include "render/dna_drawing.h"
#include "extras/blocks.h"
#include "extras/delaunay.h"
#include "extras/dla.h"
#include "extras/entangling.h"
#include "extras/field.h"
#include "extras/groups.h"
#include "extras/particles.h"
#include "extras/splines.h"
#include "extras/stars.h"
#include "extras/scenery.h"
#include "extras/scenery_command.h"
#include "extras/test_command.h"
#include "extras/wavefronts.h"
#include "extras/test_runs.h"
#include "export/obj_output.h"
#include "shell/txt_objects.h"
#include "workspace/four_d_projection.h"
#include "shell/windows.h"
#include "tangle/braid_constructor.h"
#include "tangle/tangle_calculator.h"
#include "tangle/tangle_holders.h"
#include "tangle/tsolver.h"
#include "tangle/fraction_zoos.h"
#include "shell/zoo_grid.h"
#include "workspace/four_d.h"

void register_builtin_registry_commands();
void register_cheapo_commands();
void register_while_commands();
void register_python_commands();
void register_template_commands();
void register_colour_commands();

namespace {
// The hooks through which lower floors reach the ones above them.
// One frame of the tube generator feeding the satellite sampler: the closed tubes' frames are
// straightened first so that the sampled strands meet where each ring closes; the whole
// link is drawn (no head), and the view gets its draw method and redraw flags back.
void run_companion_frame() {
  if (fix_component_twists_hook) fix_component_twists_hook(0, 0.0);
  const PrimitiveTable table = surface_primitives;
  const std::string method = draw_method_name;
  const int broken = broken_surface, head = head_mode, dirty = par::dirty, locdirty = par::locdirty;
  install_file_sink(FileSink::Companion, [] { sample_companion_quad(surface_quad.corners[0]); });
  set_draw_method("companion");
  head_mode = 0;
  draw_knot_scene();
  head_mode = head;
  surface_primitives = table;
  draw_method_name = method;
  broken_surface = broken;
  par::dirty = dirty;
  par::locdirty = locdirty;
}

void install_floor_hooks() {
  scene_hooks.draw_delaunay_wireframe = [] { draw_delaunay_wireframe(three_d_options.colD); };
  scenery_hooks.txt_position = get_txt_position;
  scenery_hooks.project_4d = project_4d_point;
  scenery_tube_mesh_text_hook = [] {
    std::string text;
    return write_obj_mesh(text, true) ? "# tube\n" + text : std::string();
  };
  set_idle_command_hook = [](const std::string& text) { set_idle_command(text, text.empty() ? 0 : 1); };
  test_idle_callback_hook = set_idle_callback;
  test_command_hooks.set_passive_motion = set_passive_motion_handler;
  test_command_hooks.hand_tracker_stub = mdspan_test_stub;
  test_command_hooks.glut_elapsed_ms = [] { return glutGet(GLUT_ELAPSED_TIME); };
  test_command_hooks.lighting_off = [] { glDisable(GL_LIGHTING); };
  run_companion_frame_hook = run_companion_frame;
  lattice_tube_rasteriser = rasterise_knot_into_grid;
  lattice_scenery_rasteriser = [](unsigned id, int value, std::uint8_t* grid, int n, const LatticeIVec3& origin) {
    return rasterise_scenery_object(id, value, grid, n, IVec3{origin.x, origin.y, origin.z});
  };
  site_marker_hooks.add_scenery_at_point = add_site_marker_at_point;
  site_marker_hooks.delete_scenery_group = delete_scenery_group;
  site_marker_hooks.delete_text_group = txt_delete_group;
  site_marker_hooks.push_or_pop_text_state = txt_push_or_pop_state;
  site_marker_hooks.marker_scenery_settings = [](bool on) {
    static ScenerySettings kept;
    if (on) {
      kept = scenery_settings;
      scenery_settings.group = kSiteMarkerGroup;
      scenery_settings.movable = true;
    } else {
      scenery_settings.group = kept.group;
      scenery_settings.movable = kept.movable;
    }
  };
  site_marker_hooks.show_markers = [](bool labels) {
    scenery_visible = true;
    if (labels) txt_settings.overlay_on = true;
    request_view_redisplay();
  };
  plot_view_width_hook = view_window_width;
  ps_spin_plane_hook = [](Vec3& centre, Vec3& a, Vec3& b) {
    if (!spin_plane_positioned) return;
    centre = spin_origin;
    a = spin_e1;
    b = spin_e2;
  };
  ps_spun_surface_hook = [] {
    if (shown_object_4d == 2) output_spun_surface_patches(emit_ps_surface_patch);
  };
  command_line_executor = execute_command_line;
  console_text_sink = console_write;
  dna_label_drawer = [](const char* text, const double point[3]) { draw_tex_label(text, 1, point); };
  display_hooks.redisplay_window = redisplay_window;
  display_hooks.show_view_frame = [] { view_display_callback(); };
  window_frame_drawers[0] = draw_view_frame;
  window_frame_drawers[1] = draw_cpanel_frame;
  window_frame_drawers[2] = draw_command_window_frame;
  display_hooks.set_interaction_mode = set_interaction_mode;
  install_zoo_grid();
  // The arena's view is fitted to a new link; the workspaces with views of their own keep theirs.
  fit_view_to_new_link_hook = [] {
    if (interaction_mode == kModeNormal || interaction_mode == kModeRelax) fit_view_to_link();
  };
  display_hooks.post_view_redisplay = post_view_redisplay;
  display_hooks.view_window_open = view_window_open;
  display_hooks.make_view_current = make_view_current;
  display_hooks.start_timer = start_window_timer;
  display_hooks.set_idle_callback = set_idle_callback;
  display_hooks.restore_mode_idle = [] { set_interaction_mode(interaction_mode); };
  display_hooks.answer_window_events = [] {
    if (graphics_on && view_window_open()) glutMainLoopEvent();
  };
  view_projection.refresh = [] {
    pick_matrices_stale = 1;
    refresh_pick_matrices();
  };
  view_projection.project = project_to_window;
  // A typed line or key that changed a drawing setting gets the view redrawn.
  check_for_dirt_hook = [] { check_for_dirt(); };
  // The control panel follows typed lines, font changes and the relaxation.
  refresh_cpanel_hook = refresh_cpanel;
  relayout_panel_buttons_hook = relayout_panel_buttons;
  relax_shell_hooks.draw_control_panel = draw_control_panel;
  // A knot that made the homfly program fail is saved as a native knot file.
  homfly_save_hook = [](const std::string& name) { return save_knot_file(name, 1); };
  // The special displays inside the model transform, the monitor line over the frame.
  view_decoration_hooks.draw_specials = draw_specials;
  view_decoration_hooks.draw_monitor = draw_monitor_overlay;
  // The texts and buttons over the view, and the panel inside it, after every scene.
  view_overlay_function = [] {
    draw_selection_overlay();
    txt_render_all();
    draw_equation_box_buttons();
  };
  // The clip plane's drags start only on its point; every other event of the view goes to
  // the view's own mouse handling, and its hover test shares the passive-motion callback.
  clip_plane_hooks.mouse = default_view_mouse;
  clip_plane_hooks.motion = default_view_motion;
  clip_plane_hooks.set_passive_motion = [](void (*fn)(int, int)) { set_passive_motion_listener(kPassiveClipPlane, fn); };
  // RGB PAM pixels stay in colour under the anaglyph display when `3dop anagtex` asks.
  anaglyph_textures_wanted = [] { return three_d_options.anaglyph_textures != 0; };
  crossing_label_hooks.labels_on = [] { return txt_settings.xing_labels; };
  crossing_label_hooks.bracket = bracket_xing_labels;
  crossing_label_hooks.label = txt_label_xing;
  exhibit_hooks.set_passive_motion = [](void (*fn)(int, int)) { set_passive_motion_listener(kPassiveExhibit, fn); };
  exhibit_hooks.close_windows = close_windows_for_exhibit;
  // The view's mouse: texts, buttons and the panel inside the view see a press first.
  mouse_view_hooks.text_press = txt_button_mouse;
  mouse_view_hooks.text_drag = [](int x, int y) {
    if (cpanel_view_drag_active()) drag_view_cpanel(x, y);
  };
  mouse_view_hooks.restore_cursor = [] { set_cursor_mode(0, 0); };
  mouse_view_hooks.refresh_panel = refresh_cpanel;
  // F1 to F12 run their bindings; `button` places its buttons on the panel's pages.
  run_function_key_hook = run_function_key;
  install_user_button_panel_hooks();
  // The simulated clicks of `tholder oauto` need the view's height.
  tangle_view_height_hook = view_window_height;
  deform_twist_hook = [] {
    if (fix_component_twists_hook) fix_component_twists_hook(0, 0.0);
  };
  // `cut xings` hands its crossing points to the automatic holder placement.
  cut_crossing_points_hook = [](const std::vector<CutCrossingPoint>& points) {
    std::vector<HolderPoint> list;
    for (const CutCrossingPoint& p : points) list.push_back(HolderPoint{p.position, p.angle, p.type});
    set_tangle_holder_points(list);
  };
  catalogue_load_hook = [](const std::string& name) { return load_knot_file(name, "", 1); };
  // `random tangle` evaluates its string with the tangle calculator.
  random_tangle_evaluator = [](const std::string& text) { eval_tangle_string(text); };
  // The braid block's sliders follow a rebuild that raised them.
  braid_panel_refresh_hook = refresh_cpanel;
  catalogue_label_hook = set_catalogue_label;
  view_projection.unproject = unproject_from_window;
  // Picking, mouse editing and sketching reach the view window through these.
  install_edit_window_hooks();
  edit_window_hooks.edit_page_current = edit_page_is_current;
  edit_page_hooks.beads_and_cylinders = [] { cpanel_button_callback(101); };
  edit_page_hooks.current_mode = [] { return static_cast<int>(interaction_mode); };
  sketch_mode_hooks.current_mode = edit_page_hooks.current_mode;
  sketch_mode_hooks.enter_view = [] {
    save_restore_draw_parameters(0);
    saved_special_mode = special_mode;
    special_mode &= 4;  // only the grid
    refresh_cpanel();
  };
  sketch_mode_hooks.leave_view = [](int) {
    save_restore_draw_parameters(1);
    special_mode = saved_special_mode;
  };
  sketch_mode_hooks.alert = [](const char* message) { panel_alert(message, "OK", ""); };
  sketch_mode_hooks.recolour = [] { colour_components_by_hue(0); };
  history_panel_hooks.current_page = [](int* page, int* subpanel) {
    *page = current_cpanel_page;
    *subpanel = current_cpanel_subpanel;
  };
  history_panel_hooks.set_buttons = set_history_buttons;
  history_panel_hooks.select_page = [](int page, int subpanel) {
    if (page) select_cpanel_page(page, subpanel);
  };
  sketch_window_hooks.text_press = txt_button_mouse;
  sketch_window_hooks.drag_panel = drag_view_cpanel;
  sketch_window_hooks.refresh_panel = refresh_cpanel;
  data_knot_name_hook = [] { return knot_name; };
  current_portal_page = [] { return current_cpanel_page; };
  // Esc in the proximity map's window goes to the Command Window; its drags move the sliders.
  map_escape_key = console_keyboard;
  map_panel_refresh = refresh_cpanel;
  map_panel_builder = build_map_panel;
  procomp_channels_hook = bind_procomp_channels;
  procomp_panel_refresh = refresh_cpanel;
}
}  // namespace

void register_all_commands() {
  install_floor_hooks();
  register_knot_store_commands();  // the store's argument forms, before any command
  register_4d_commands();  // 1
  register_copy_commands();  // 2
  register_file_commands();  // 3
  // register_news_commands();  // 4
  register_portal_commands();  // 5
  register_accbuffer_commands();  // 6
  register_preference_commands();  // 7
  // register_preference_commands();  // 8
  register_anaglyph_commands();  // 9
  register_star_commands();  // 10
  // register_star_commands();  // 11
  register_trough_commands();  // 12
  register_constructor_commands();  // 13
  register_lsystem_commands();  // 13: lsystem, news and turtle (the legacy L-system behind `lsystem old')
  register_component_commands();  // 14
  register_block_commands();  // 15
  register_hausdorff_commands();  // 16
  register_cat_commands();  // 17
  register_celtic_commands();  // 18
  register_lattice_commands();  // 19
  register_cheapo_commands();  // 20
  register_torus_commands();  // 21: torus of the construction commands
  register_lissajous_commands();  // 21: 2lissa and lissa of the construction commands
  register_line_commands();  // 21: line, unknot and hopf of the construction commands
  register_chain_commands();  // 21: chain and hedgehog of the construction commands
  register_helix_commands();  // 21: arc, spool and helix of the construction commands
  register_lorenz_commands();  // 21: nlorenz of the construction commands
  register_random_knot_commands();  // 21: random of the construction commands
  register_braid_commands();  // 21: braid of the construction commands
  register_bead_order_commands();  // 21: swap, shift, revbeads, nbeads and tsp
  register_cutting_commands();  // 21: cut
  register_joining_commands();  // 21: reap, join and pot
  register_deformation_commands();  // 21: deform
  // register_construct_commands();  // 21
  register_while_commands();  // 22
  register_data_commands();  // 23
  register_dla_commands();  // 24
  register_dna_commands();  // 25: ldna
  register_dna_drawing();  // 25: the pictures of ldna and of the base pairs
  register_colour_commands();  // 26: the colour command of the draw commands
  register_arrow_commands();  // 26: arrow of the draw commands
  register_animate_commands();  // 26: animate of the draw commands
  register_draw_commands();  // 26: sbuffer, dbuffer, disp, dfunc, clrfun, parsave, parrestore, mcyl, head, nonprop
  register_tess_commands();  // 26: tess of the drawing commands
  register_edge_commands();  // 27
  register_edit_page_commands();  // 28: edit and mouse of the bead editor
  register_mouse_edit_commands();  // 28: mouse editing in the view
  register_energy_commands();  // 29
  register_entangling_commands();  // 30
  register_eqclass_commands();  // 31
  register_timer_commands();  // 32: timer and tmax of the time commands
  register_tfunction_commands();  // 32: tfunction of the time commands
  register_keyboard_commands();  // 32: fullscreen and bindkey of the time commands
  // register_time_commands();  // 32
  register_exhibit_commands();  // 33
  register_export_commands();  // 34: export and slout
  register_bead_stick_commands();  // 35: bssdl of the extras commands
  register_fog_commands();  // 35: fog of the extras commands
  register_field_commands();  // 36
  register_forces_commands();  // 37
  register_frame_commands();  // 38
  register_geometry_commands();  // 39
  register_glsl_orb_commands();  // 40
  register_echo_commands();  // 41: echo, read and record of the session commands
  register_reset_commands();  // 41: reset of the session commands
  register_undo_commands();  // 41: undo of the session commands
  register_function_key_commands();  // 41: func of the session commands
  register_user_button_commands();  // 41: button of the session commands
  // register_session_commands();  // 41
  register_graph_commands();  // 42: graph, tree, penta, cgraph and the graph files
  register_group_commands();  // 43
  register_help_commands();  // 44
  register_history_commands();  // 45
  register_homeomorphism_commands();  // 46
  register_coordinate_transform_commands();  // 46: trform of the homeomorphisms
  register_identify_commands();  // 47
  register_image_file_commands();  // 48
  register_tiled_image_commands();  // 48: imtile of the image files
  register_text_view_commands();  // 48: ascii and lximgout of the image files
  register_main_commands();  // 49
  register_link_report_commands();  // 50: info, coords and ca of the io commands
  register_save_commands();  // 50: save, osave
  register_name_commands();  // 50: name of the io commands
  register_io_commands();  // 50
  register_text_knot_readers();  // 50: the coordinate, VECT and sequence-walk readers of load
  register_direct_sum();  // 50: load sum
  register_bfacf_commands();  // 51
  register_leap_commands();  // 52
  register_light_commands();  // 53
  register_lua_commands();  // 54
  register_lua_commands();  // 54
  register_lua_commands();  // 54
  register_lua_commands();  // 54
  register_lua_commands();  // 54
  register_map_commands();  // 55: the proximity map and its window
  register_menu_commands();  // 56
  register_alias_commands();  // 57
  register_modify_commands();  // 58
  // register_modify_commands();  // 59
  register_idle_commands();  // 60
  register_movie_commands();  // 61
  register_mrcout_commands();  // 62
  register_delaunay_commands();  // 63
  register_zoo_commands();  // 64
  register_notify_commands();  // 65
  register_nurbs_commands();  // 66: dxf, sdxf, sdl, povray, pdxf and kpath
  register_oal_commands();  // 67
  register_satellite_commands();  // 68
  register_osc_commands();  // 69
  register_panel_commands();  // 70
  register_parameter_commands();  // 71
  register_particles_commands();  // 72
  register_play_commands();  // 73
  register_say_commands();  // 73: say beside play
  register_plot_commands();  // 74
  register_plugin_commands();  // 75
  register_postscript_commands();  // 76
  register_twist_fixing_commands();  // 76: twfix of the surface writers
  register_dxf_commands();  // 76: pfdxf and pgdxf of the surface writers
  register_stl_commands();  // 76: stlout of the surface writers
  register_psoption_commands();  // 76: psoption of the PostScript commands
  register_pdf_commands();
  register_placed_tangle_commands();  // the fixture of placed tangle discs (tests only)
  register_procomp_commands();  // 77
  register_profile_commands();  // 78
  register_python_commands();  // 79
  register_qmap_commands();  // 80
  register_relaxation_commands();  // 81
  register_relaxation_utility_commands();  // 81: bswap and fmax of the relaxation commands
  register_rotor_commands();  // 82
  register_scenery_commands();  // 83
  register_select_commands();  // 84
  register_sequence_commands();  // 85
  register_showpnm_commands();  // 86
  register_sketch_commands();  // 87: sketch mode, its keys and the Sketch page's operations
  register_sketch_mouse_commands();  // 87: the sketch mouse's gestures and strokes
  register_sound_commands();  // 88
  register_sphere_commands();  // 89: sphere of the special displays
  register_specials_commands();  // 89
  register_backdrop_commands();  // 89: drop of the special displays
  register_clip_plane_commands();  // 89: clipplane of the special displays
  register_shm_commands();  // 89: shm of the special display commands
  register_spline_commands();  // 90
  register_stats_commands();  // 91
  register_stereo_commands();  // 92
  register_surface_commands();  // 93: surface of the stuff commands
  register_cmask_commands();  // 93: cmask of the stuff commands
  register_sdl_commands();  // 93: psdl and vertex of the stuff commands
  register_jvx_commands();  // 93: jvxout of the stuff commands
  register_obj_commands();  // 93: objout and lobjout of the stuff commands
  register_draw_method_commands();  // 94
  register_draw_method_hook_commands();  // 94: the hooks of the draw methods and breakup
  register_render_reset_steps();  // what reset does to drawing
  register_knot_drawing_mode_commands();  // 95: mode of the material commands
  register_material_commands();  // 95
  register_knot_catalogue_commands();  // 96
  register_template_commands();  // 97
  register_tangle_commands();  // 98
  register_test_commands();  // 99
  register_texture_commands();  // 100
  register_tholder_commands();  // 101
  register_tsolver_commands();  // 102
  register_fraction_zoo_commands();  // zangle
  register_gentrace_commands();  // 103
  register_trackmouse_commands();  // 104
  register_transform_commands();  // 105
  register_triv_commands();  // 106
  register_txt_commands();  // 107
  register_random_commands();  // 108: seed, with the utility commands
  register_if_until_commands();  // 108: until and if of the utility commands
  register_utility_commands();  // 108
  register_version_commands();  // 109
  register_video_commands();  // 110
  register_view_commands();  // 111
  register_vpshow_commands();  // 112
  register_voxel_commands();  // 113
  register_warp_commands();  // 114
  register_wavefront_commands();  // 115
  register_text_drawing_commands();  // 116: font of the window commands
  register_console_commands();  // 116: wincom of the window commands
  register_window_commands();  // 116: resize of the window commands
  register_worm_commands();  // 117
  register_dna_base_commands();  // 117: dna of the worm commands
  register_crossing_commands();  // 118
  register_polynomial_invariant_commands();  // 118: homfly of the invariant commands
  register_alexander_commands();  // 118: alex and det of the invariant commands
  register_metafont_commands();  // 118: mf of the invariant commands
  register_xsection_commands();  // 119
  register_home_path_commands();
  register_gl_report_commands();  // glmatrix, GLinfo, NONPROP and chkmouse of the environment core
  register_builtin_registry_commands();
}
