#include "shell/startup.h"

#include <GL/freeglut.h>
#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/input_sources.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"
#include "core/version.h"
#include "export/postscript_options.h"
#include "physics/dynamics_settings.h"
#include "physics/polynomial_invariants.h"
#include "render/bead_primitives.h"
#include "render/camera.h"
#include "render/output_functions.h"
#include "render/tube_generator.h"
#include "render/view_display.h"
#include "render/window_table.h"
#include "links/notify.h"
#include "links/shm.h"
#include "shell/cpanel_in_view.h"
#include "shell/keyboard_input.h"
#include "shell/monitor_overlay.h"
#include "shell/menus.h"
#include "shell/preferences.h"
#include "shell/three_d_options.h"
#include "shell/register_all.h"
#include "shell/windows.h"
#include "workspace/four_d_projection.h"

StartupHooks startup_hooks;

namespace {
constexpr const char* kHelpHintLine = "Type `help' for the commands, `help NAME' or `NAME ?' for one of them.\n";
constexpr unsigned kGlutStencil = 32, kGlutAccum = 4, kGlutStereo = 256;
int keepdir_requested = 0;

// glutInit ends the process when it cannot reach the display: find out first, so that a
// DISPLAY naming no reachable server gives a headless run instead. The probe stays
// connected until GLUT has its own connection: an X server that loses its last client
// resets and refuses connections for a moment.
Display* display_probe = nullptr;

bool display_reachable() {
  const char* name = std::getenv("DISPLAY");
  if (!name || !*name) {
    std::fprintf(stderr, "No display found: running without graphics.\n");
    return false;
  }
  Display* d = XOpenDisplay(name);
  if (!d) {
    std::fprintf(stderr, "Cannot open display `%s': running without graphics.\n", name);
    return false;
  }
  display_probe = d;
  return true;
}

// What the display could not give, said before the Command Window exists: said again there
// once it is open.
std::vector<std::string> display_mode_notices;
void display_mode_notice(const char* text) {
  complain(text);
  display_mode_notices.emplace_back(text);
}

// The display mode the options asked for, or the nearest one the display can give.
void choose_display_mode() {
  glutInitDisplayMode(glut_display_mode);
  if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) return;
  if (glut_display_mode & kGlutStereo) {
    display_mode_notice("quad-buffered stereo is not available on this display, using a mono view");
    glut_display_mode &= ~kGlutStereo;
    quad_stereo = 0;
    glutInitDisplayMode(glut_display_mode);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) return;
  }
  if (glut_display_mode & kGlutAccum) {
    display_mode_notice("no accumulation buffer is available on this display, carrying on without one");
    glut_display_mode &= ~kGlutAccum;
    glutInitDisplayMode(glut_display_mode);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) return;
  }
  if (glut_display_mode & kGlutStencil) {
    display_mode_notice("no stencil buffer is available on this display, carrying on without one");
    glut_display_mode &= ~kGlutStencil;
    glutInitDisplayMode(glut_display_mode);
    if (glutGet(GLUT_DISPLAY_MODE_POSSIBLE)) return;
  }
  // Not even a double-buffered window with a depth buffer: there will be no windows.
  complain("this display offers no double-buffered visual with a depth buffer: running without graphics");
  graphics_on = 0;
}

std::string current_directory() {
  std::vector<char> buf(4096);
  if (!::getcwd(buf.data(), buf.size())) return std::string();
  return buf.data();
}

void find_host_name() {
  char buf[22] = {0};
  ::gethostname(buf, 20);
  buf[19] = 0;
  host_name = buf;
  auto dot = host_name.find('.');
  if (dot != std::string::npos) host_name.resize(dot);
  if (const char* h = std::getenv("HOSTNAME")) host_name = h;
}

bool is_little_endian_host() {
  const unsigned int one = 1;
  unsigned char first;
  std::memcpy(&first, &one, 1);
  return first == 1;
}

// The single-word options: each is tested on its own, so one abbreviation can set several.
void single_word_options(const std::string& w, char** argv, int argc) {
  auto m = [&](const char* option) { return match_option(w, option); };
  if (m("-stencil")) glut_display_mode |= kGlutStencil;
  if (m("-accum")) {
    glut_display_mode |= kGlutAccum;
    std::printf("enabling accumulation buffer\n");
  }
  if (m("-ortho")) {
    par::fov = 5.0;
    par::v_dist = 102.2;
  }
  if (m("-keepdir")) keepdir_requested = 1;
  if (m("-echo")) echo_commands = 1;
  if (m("-nopanel")) cpanel_wanted = 0;
  if (m("-vjmode")) vj_mode = 1;
  if (m("-nomonitor")) monitor_on = 0;
  if (m("-exhibit")) {
    exhibit_mode = 1;
    cpanel_wanted = 0;
    monitor_on = 0;
  }
  if (m("-shm")) shm_mode = 1;
  if (m("-args"))
    for (int a = 0; a < argc; ++a) std::printf("%d: %s\n", a, argv[a]);
  if (m("-securely")) secure_mode = 1;
  if (m("-workfolder")) working_folder_serves = 1;
  if (m("-silent")) par::silent = 1;
  if (m("-supersilent")) supersilent = 1;
  if (m("-Dnop")) eof_gives_nop = 1;
  if (m("-nographics")) graphics_on = 0;
  if (m("-dographics")) graphics_on = 1;
  if (m("-duc")) par::duc = 1;
  if (m("-graphmode") || m("-molmode")) graph_mode = 1;
  if (m("-debug")) par::Debug = 1;
  if (m("-stdin")) stdin_mode = 1;
  if (m("-singlebuffer"))
    std::fprintf(stderr, "\n\n  *** Command line option `%s' is no longer supported, use `sbuff' command instead.\n\n",
                 w.c_str());
  if (m("-sstereo")) {
    sidebyside_stereo = 1;
    cpanel_in_view = 1;
    sidebyside_keys = 1;
  }
  if (m("-stereo")) {
    glut_display_mode |= kGlutStereo;
    quad_stereo = 1;
  }
  if (m("-root")) root_window_mode = 1;
  if (m("-noroot")) root_window_mode = 0;
  if (m("-log")) log_requested = 1;
}
void change_directory(const std::string& dir) {
  if (!dir.empty() && ::chdir(dir.c_str()) != 0) {
    // A directory that cannot be entered leaves the program where it is.
  }
}

// The graphics road: GLUT, the working directory, the display mode, the view window and
// its GL state.
void start_graphics(int* argc, char** argv) {
  std::string cwd = current_directory();
  if (cwd != "/") started_from_command_line = 1;
  if (par::Debug) print_message(format_text("before glutInit (), cwd is %s\n", cwd.c_str()));
  glutInit(argc, argv);
  if (display_probe) {
    XCloseDisplay(display_probe);
    display_probe = nullptr;
  }
  if (par::Debug) print_message(format_text("after glutInit (), cwd is %s\n", current_directory().c_str()));
  if (exhibit_mode) {
    if (par::Debug) print_message(" *** Not changing directory to installation folder.");
    change_directory(cwd);
  } else {
    std::string target = home_env.empty() ? std::string("../../../") : format_text("%s/Desktop", home_env.c_str());
    change_directory(target);
    if (par::Debug) {
      print_message(format_text("after chdir (%s), cwd is %s\n", target.c_str(), current_directory().c_str()));
      std::fputs(started_from_command_line ? "Skeinora started from command line so "
                                           : "Skeinora started by clicking on an icon of some kind\n",
                 stderr);
    }
  }
  if (started_from_command_line || keepdir_requested) {
    if (par::Debug)
      std::fprintf(stderr, "changing working directory back to initial directory `%s'\n", initial_directory.c_str());
    change_directory(initial_directory);
  }
  if (!start_folder.empty()) {
    if (par::Debug) print_message(format_text("attempting to chdir to start in folder %s\n", start_folder.c_str()));
    change_directory(start_folder);
  }
  std::string now = current_directory();
  in_installation_folder = now == "/Applications" || now == "/Applications/Utilities" ||
                           now == "/Applications/Skeinora" || now == "/";
  if (par::Debug) print_message(" glutInitDisplayMode :");
  choose_display_mode();
  if (!graphics_on) {
    clear_mask = 0;
    init_camera();
    return;
  }
  if (par::Debug) print_message(" open_view_window :");
  open_view_window(0);
  init_graphics();
}

// The watched sources (notifications, OSC lines) are drained on the main thread every 20 ms,
// so what they run comes between other callbacks like a typed line.
void drain_input_sources(int) {
  if (have_input_sources()) poll_input_sources(0);
  glutTimerFunc(20, drain_input_sources, 0);
}

// The screen shown when the resources are missing: most features will not work.
void show_home_not_found() {
  for (const char* line :
       {"reset all", "txt on", "txt font 4", "txt centre", "txt c -40 \"Skeinora Home not found!\"",
        "txt c a \"Many program features will not work,\"", "txt c a \"best to exit Skeinora!\"", "txt fill on",
        "txt fcolour rgb:1/0/0", "txt c -170 \"exit Skeinora\" \"exit f\"",
        "txt c -240 \"run anyway and hope for the best\" \"reset all\""})
    execute_command_line(line);
}
}  // namespace

void scan_startup_options(int argc, char** argv) {
  for (int a = 1; a < argc; ++a) {
    std::string w = argv[a];
    int follow = argc - 1 - a;
    if (follow >= 3 && match_option(w, "-Tile")) {
      root_window_mode = 1;
      tile_mode = 1;
      tile_columns = std::atoi(argv[a + 1]);
      tile_rows = std::atoi(argv[a + 2]);
      tile_index = std::abs(std::atoi(argv[a + 3]));
      a += 3;
      continue;
    }
    if (follow >= 2) {
      if (match_option(w, "-par")) {
        std::string value = argv[a + 2];
        int iv = 0;
        double dv = 0.0;
        parse_word_value(value, &iv, &dv);
        set_parameter(argv[a + 1], iv, dv);
        if (par::verbose) print_message(format_text("\nSetting %s to %s\n", argv[a + 1], argv[a + 2]));
        a += 2;
        continue;
      }
      if (match_option(w, "-notify")) {
        // This instance's name and its partner's, taken when the first `notify' makes the manager.
        setNotifyNames(argv[a + 1], argv[a + 2]);
        a += 2;
        continue;
      }
    }
    if (follow >= 1) {
      if (match_option(w, "-font")) {
        cpanel_font_name = std::string(argv[a + 1]).substr(0, 35);
        ++a;
        continue;
      }
      if (match_option(w, "-fpath")) {
        cpanel_font_path = argv[++a];
        continue;
      }
      if (match_option(w, "-folder")) {
        start_folder = argv[++a];
        continue;
      }
      if (match_option(w, "-start")) {
        start_command = argv[++a];
        continue;
      }
    }
    single_word_options(w, argv, argc);
  }
}

int program_main(int argc, char** argv) {
  start_time.restart();
  // Programs are never looked for in the working folder, by us or by anything we start.
  drop_relative_path_entries();
  install_output_signal_handlers();
  register_all_commands();
  check_if_redraw_needed = check_redraw_after_command;
  if (const char* h = std::getenv("HOME")) home_env = h;
  if (par::Debug) std::fprintf(stderr, "found HOME at %s\n", home_env.c_str());
  if (is_little_endian_host()) {
    colour_byte_shifts[0] = 24;
    colour_byte_shifts[1] = 16;
    colour_byte_shifts[2] = 8;
    colour_byte_shifts[3] = 0;
  }
  find_host_name();
  reset_window_table();
  initialize_parameters();
  if (par::verbose == 0) par::verbose = 1;
  if (argc > 0 && argv[0] && argv[0][0] && match_option(argv[0], "graph")) {
    graph_mode = 1;
    prompt_string = "Graph> ";
  }
  if (const char* u = std::getenv("USER")) user_name = u;
  scan_startup_options(argc, argv);
  // Without a display there can be no windows: run on standard input instead of ending.
  if (graphics_on && !display_reachable()) graphics_on = 0;
  seed_rand_from_clock(par::Debug);
  // The pair forks before any window: the parent relays lines to a child that has windows.
  if (shm_mode) {
    if (!graphics_on) {
      std::fprintf(stderr, "-shm needs graphics: the child of the pair is the graphical program\n");
      std::exit(1);
    }
    start_shared_memory_mode();
  }
  // The HOMFLY helper gets ready while the rest of start-up runs (in the process of the pair
  // that runs the commands).
  start_homfly_helper_in_background();
  prompt_string = format_text(shm_mode ? "%s-shm> " : "%s> ", "Skeinora");
  if (par::Debug) {
    std::printf(graphics_on ? "Running with graphics.\n" : "Running without graphics.\n");
    std::printf("Size of pointers is %d bits.\n", static_cast<int>(sizeof(void*) * 8));
  }
  initial_directory = current_directory();
  if (par::Debug)
    std::printf("%s Version %.1f (build %d%s) for %s.\n", "Skeinora", static_cast<double>(version_number), build_number,
                build_suffix.c_str(), get_system_name().c_str());
  if (secure_mode && par::verbose) print_message("Skeinora running in secure mode, system calls are disabled.\n");
  if (graph_mode && par::verbose) print_message("\nEntering graph mode. \n\n");
  set_build_suffix();
  allocate_beads(20000, 1);
  allocate_components(1022, 1);
  start_dynamics();
  if (command_is_registered("colour")) execute_command_line("colour init");
  fill_gl_primitives();
  init_4d_projection();
  set_nseg_limit(40);
  reset_arrow_settings();
  clear_screen_strings();
  reset_3d_options(anaglyph_on);
  // view_matrix and home_view_matrix start as the identity.
  if (!graphics_on) {
    // A run without windows is started from a shell too: its files (the exhibit log) go to
    // the folder it was started in, unless that is the root.
    if (initial_directory != "/") started_from_command_line = 1;
    clear_mask = 0;
    double_buffered = 1;
    init_camera();
    set_draw_method("nothing");
  } else {
    start_graphics(&argc, argv);
  }
  home_found = find_Skeinora_home() ? 1 : 0;
  if (startup_hooks.after_home_found) startup_hooks.after_home_found();
  // The PostScript options read their page sizes from the home.
  init_psout_options();
  load_startup_preferences();
  program_running = 1;
  {
    int saved_echo = echo_commands;
    par::Drawing = 0;
    echo_commands = 0;
    run_user_rc_files();
    par::Drawing = 1;
    echo_commands = saved_echo;
  }
  if (graphics_on && !exhibit_mode) open_other_windows();
  // The menus hang on the panel and the Command Window, so they come after them.
  if (graphics_on) init_menus();
  if (graphics_on) glFinish();
  if (log_requested) {
    if (open_startup_log("SKput.log")) {
      std::fprintf(startup_log_file, "%s Output: %s\n\n", "Skeinora", format_date().c_str());
      std::fflush(startup_log_file);
    } else {
      // Asked for and not there: the user must not go on believing the output is kept.
      complain_with_string("!can't open file `%s': the output is not logged", "SKput.log");
    }
  }
  // A full reset brings back the background that start-up ended with.
  startup_background = par::background;
  // The Command Window starts with where help is.
  if (graphics_on) print_message(kHelpHintLine);
  if (graphics_on)
    for (const std::string& notice : display_mode_notices) print_message_string(" *** " + notice + "\n");
  // The prompt appears in the Command Window before the first key.
  if (graphics_on) console_keyboard(1, 0, 0);
  if (!graphics_on || stdin_mode) {
    read_commands_from_stdin();
    program_running = 0;
    exit_program(0);
  }
  par::dirty = 0;
  if (par::Debug) print_message(" glutMainLoop ");
  main_loop_started = 1;
  // Both need timed functions; without them there is nothing to schedule.
  if (command_is_registered("tfunc")) {
    if (home_found)
      execute_command_line("tfunc 1 <@@SKupgrade.sks 99999");
    // Side-by-side stereo lays its windows out before the start script runs; like every layout
    // script it comes from the home only.
    if (sidebyside_stereo) execute_command_line(std::string("tfunc 0.1 \"read @@") + kSideBySideStereoScript + "\"");
    if (!start_command.empty()) execute_command_line(format_text("tfunc .123 \"%s\"", start_command.c_str()));
  }
  if (!home_found && command_is_registered("txt")) show_home_not_found();
  // Closing a window ends the loop, and the program leaves through its orderly exit.
  glutSetOption(GLUT_ACTION_ON_WINDOW_CLOSE, GLUT_ACTION_GLUTMAINLOOP_RETURNS);
  glutTimerFunc(20, drain_input_sources, 0);
  glutMainLoop();
  program_running = 0;
  exit_program(0);
}
