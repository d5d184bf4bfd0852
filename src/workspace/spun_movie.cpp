/*
 * Renders a movie of the spun surface frame by frame through an outside program. The set-up names
 * are shared by all steps: make_spun_movie completes them, split_template cuts the scene template
 * around the named patch, and render_frame puts a freshly written patch between the two halves and
 * starts the renderer on the result. Any failing step ends the movie, and the scratch files named
 * after the template are removed on that path too.
 */
#include "workspace/spun_movie.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/utility_helpers.h"
#include "workspace/four_d.h"
#include "workspace/spun_surface_exports.h"

SpunMovieSettings spun_movie_settings;

namespace {
constexpr double kTwoPi = 6.283185307179586;
constexpr double kDegree = 3.14159265358979323846 / 180.0;
constexpr std::size_t kLongestName = 25;

// An empty value is refused and the old name stays, while a name that is too long is shortened and
// still used.
void set_name(std::string& target, const std::string& value) {
  if (value.empty()) return complain("!Must specify a string.");
  if (value.size() > kLongestName) {
    complain("!String too long, truncating.");
    target = value.substr(0, 24);
    return;
  }
  target = value;
}

// Fills only names that are still empty, so choices made earlier survive each later set-up.
void fill_defaults() {
  SpunMovieSettings& s = spun_movie_settings;
  if (s.shader.empty()) s.shader = "SpunKnotShader";
  if (s.patch.empty()) s.patch = "SpunKnot";
  if (s.sdl.empty()) s.sdl = "spun";
}

const char* renderer_name() { return spun_movie_settings.renderer == 0 ? "renderer" : "raytracer"; }

// The template's text before the patch and after it, each in its own scratch file beside the
// working folder ("NAME.temp.beg", "NAME.temp.end").
bool split_template() {
  const std::string& sdl = spun_movie_settings.sdl;
  std::FILE* in = nullptr;
  if (!open_on_path("sdl/" + sdl, "r", &in)) return false;
  std::string begin, end;
  // Points at the half being filled: the text before the patch first, the text after it once the
  // patch has closed.
  std::string* into = &begin;
  const std::string head = "patch " + spun_movie_settings.patch;
  bool in_patch = false;
  char line[204];
  // A line longer than the buffer arrives in several pieces, which are appended one after another
  // and so come out whole.
  while (std::fgets(line, sizeof line, in)) {
    const std::string l = line;
    // The test on into lets only the first patch of that name be cut out; later ones are copied
    // into the second half. If none matches, the whole template lands in the first half and the
    // new patch follows it at the end.
    if (into == &begin && !in_patch && l.compare(0, head.size(), head) == 0) {
      in_patch = true;
      continue;
    }
    if (in_patch) {
      // The closing line belongs to the old patch and is dropped with it.
      if (l.compare(0, 2, ");") == 0) {
        in_patch = false;
        into = &end;
      }
      continue;
    }
    *into += l;
  }
  close_file(in);
  return write_whole_file_on_path(sdl + ".temp.beg", begin, false) &&
         write_whole_file_on_path(sdl + ".temp.end", end, false);
}

// The names are built from the present template name, so that must not change between
// split_template and this call. Removing a file that was never written does no harm.
void remove_movie_files() {
  const std::string& sdl = spun_movie_settings.sdl;
  for (const std::string& name : {sdl + ".temp.beg", sdl + ".temp.end", "sdl/" + sdl + ".temp"})
    std::remove(name.c_str());
}

// One frame: the patch, the scene around it, the renderer; false when any of them failed.
bool render_frame() {
  const SpunMovieSettings& s = spun_movie_settings;
  const std::string scratch = make_temporary_file_name();
  print_message(format_text("\nFrame %.3f: 4D rotation (%.3f, %.3f, %.3f).\n", par::frame, rotation_theta_degrees[0],
                            rotation_theta_degrees[1], rotation_theta_degrees[2]));
  // The count 3 makes the exporter take all three words instead of its defaults. It adds ".sdl" to
  // the scratch name itself, which is why patch_file is built the same way.
  if (!write_spun_sdl_patch(scratch, s.patch, s.shader, 3)) return false;
  const std::string patch_file = scratch + ".sdl";
  const std::string scene = read_text_file("", s.sdl + ".temp.beg") + read_text_file("", patch_file) +
                            read_text_file("", s.sdl + ".temp.end");
  // The patch text is already in scene, so its file can go before the renderer runs.
  std::remove(patch_file.c_str());
  const std::string scene_name = "sdl/" + s.sdl + ".temp";
  if (!write_whole_file_on_path(scene_name, scene, false)) return false;
  // Both options get the same number, the present frame. Each entry is one argument, so a blank in
  // a name does not split it; the joined string below serves only for the message.
  const std::vector<std::string> argv = {renderer_name(), format_text("-s%f", par::frame),
                                         format_text("-e%f", par::frame), scene_name};
  std::string shown;
  for (const std::string& w : argv) shown += (shown.empty() ? "" : " ") + w;
  print_message(format_text("Executing: %s\n", shown.c_str()));
  const int status = run_program(argv);
  // A negative status means that the program could not be run, a positive one that it ran and
  // failed.
  if (status != 0) {
    complain_with_string(status < 0 ? "!could not run `%s'; the movie stops." : "!`%s' failed; the movie stops.",
                         renderer_name());
    return false;
  }
  return true;
}

// FRAMES D0 D1 D2: a whole number of frames (one at least, as the movie says) and three steps.
void asmovie_command(CommandArgs& a) {
  int frames = 0;
  double d[3] = {0, 0, 0};
  if (!integer_argument(a, 0, INT_MIN, INT_MAX, "a number of frames", &frames) ||
      !no_more_arguments(a, 4, "asmovie FRAMES D0 D1 D2"))
    return;
  for (int k = 0; k < 3; ++k)
    if (!real_argument(a, k + 1, "an angle step in degrees", &d[k])) return;
  make_spun_movie(frames, d[0], d[1], d[2]);
}
// Checks the words before anything is changed, because set_spun_movie_options passes over an
// unknown option without a complaint. The first argument is words[1] here but index 0 for the
// argument checkers.
void asmsetup_command(CommandArgs& a) {
  const std::string& w = a.words[1];
  double v = 0;
  if (!no_more_arguments(a, 2, "asmsetup [run renderer|raytracer | frame F | increment D | shader|sdl|patch NAME]")) return;
  if (a.argc >= 1) {
    const bool number = match_option(w, "frame") || match_option(w, "increment") || match_option(w, "frame-increment") ||
                        match_option(w, "frame_increment");
    const bool known = number || match_option(w, "run") || match_option(w, "shader") || match_option(w, "sdl") ||
                       match_option(w, "patch");
    if (!known) {
      unknown_option(a, 0, "run, frame, increment, shader, sdl, patch");
      return;
    }
    // The number read into v is not used further; the text itself is passed on and converted
    // again.
    if (number && !real_argument(a, 1, "a frame number", &v)) return;
  }
  set_spun_movie_options(a.words[1], a.words[2]);
}
}  // namespace

void set_spun_movie_options(const std::string& option, const std::string& value) {
  SpunMovieSettings& s = spun_movie_settings;
  if (option.empty()) {
  } else if (match_option(option, "run")) {
    if (!value.empty() && match_option(value, "renderer"))
      s.renderer = 0;
    else if (!value.empty() && match_option(value, "raytracer"))
      s.renderer = 1;
    else
      complain("!Unknown option.");
  } else if (match_option(option, "frame")) {
    // For text that is no number atof gives 0, so callers other than the command must check the
    // value themselves.
    par::frame = std::atof(value.c_str());
  } else if (match_option(option, "increment") || match_option(option, "frame-increment") ||
             match_option(option, "frame_increment")) {
    par::fr_incr = std::atof(value.c_str());
  } else if (match_option(option, "shader")) {
    set_name(s.shader, value);
  } else if (match_option(option, "sdl")) {
    set_name(s.sdl, value);
  } else if (match_option(option, "patch")) {
    set_name(s.patch, value);
  }
  fill_defaults();
  print_message(format_text("ALIAS Spun Movie Setup: %s  starting at frame %.3f, increment %.3f\n", renderer_name(),
                            par::frame, par::fr_incr));
  print_message(format_text("Shader: %s   Patch: %s   SDL file: %s\n", s.shader.c_str(), s.patch.c_str(), s.sdl.c_str()));
}

// Returns 1 only when all frames were rendered, and 0 after a refusal or a stop on the way.
int make_spun_movie(int frames, double d0, double d1, double d2) {
  if (frames < 1) {
    complain("!Number of frames must be positive.");
    return 0;
  }
  if (shown_object_4d != 2 || !surface_shown) {
    complain("!This command only works for spun knots.");
    return 0;
  }
  // No option is changed here; the call makes sure that the names exist before split_template uses
  // them.
  set_spun_movie_options("", "");
  if (!split_template()) {
    // One of the two halves may have been written before the failure.
    remove_movie_files();
    return 0;
  }
  const double step[3] = {d0, d1, d2};
  int done = 0;
  for (; done < frames; ++done) {
    // Brings the angles back into one turn, so that they do not grow over a long movie.
    for (int k = 0; k < 3; ++k) rotation_theta[k] = compute_floor_mod(rotation_theta[k], kTwoPi);
    if (!build_spun_surface()) break;
    draw_view_now();
    // Refreshed before render_frame, which prints the degrees and not the radians.
    for (int k = 0; k < 3; ++k) rotation_theta_degrees[k] = rotation_theta[k] / kDegree;
    if (!render_frame()) break;
    // Frame number and angles move on only after a rendered frame, so the first frame shows the
    // starting rotation. Three frames with a step of 10 degrees from 0 show 0, 10 and 20 and leave
    // the angle at 30, where a following movie goes on.
    par::frame += par::fr_incr;
    for (int k = 0; k < 3; ++k) rotation_theta[k] += step[k] * kDegree;
  }
  remove_movie_files();
  return done == frames ? 1 : 0;
}

void register_spun_movie_commands() {
  register_command("asmovie", asmovie_command);
  register_command("asmsetup", asmsetup_command);
}
