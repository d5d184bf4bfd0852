/*
 * Animates the view, either by sweeping one parameter or by tweening between two stored key
 * frames; both set the view parameters for a step and then draw it through show_frame.
 * animate_command picks the form by the first word and passes anything it does not know to
 * animate_parameter as a parameter name. store_key_frame captures the current view, and has to
 * have filled both frames before tween_key_frames can use them. The maximum time, time step,
 * real-time switch and per-frame command are globals, so a setting made by one command holds for
 * later ones.
 */
#include "render/key_frame_animation.h"

#include <climits>
#include <cmath>
#include <cstdlib>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "core/view_state.h"
#include "render/view_display.h"
#include "render/view_rotation.h"

std::vector<KeyFrame> key_frames;
bool animation_real_time = true;
double animation_time_step = 0.1;
std::optional<std::string> animation_command;
double animation_tmax = 60.0;
int animation_running = 0;

namespace {
// Bounds the stepped tweens, whose fractions are all stored in a vector before the first frame is
// drawn.
constexpr double kMaxTweenFrames = 1000000;
const char* const kTimeLimit = "!Maximum time for animation exceeded (use `anim Tmax <<max time>>' to increase).";

double lerp(double a, double b, double f) { return (1 - f) * a + f * b; }

void show_frame() {
  par::dirty = 1;
  display_view_window();
}

void run_animation_command() {
  // A copy is run because the line may itself be an animate command that replaces
  // animation_command while it is executing.
  if (animation_command) execute_command_line(std::string(*animation_command));
}

// One frame of a tween at fraction f; the angle between the two views in radians.
double tween_frame(const KeyFrame& a, const KeyFrame& b, double f) {
  double fa[16], fb[16], out[16];
  make_frame_matrix(fa, a.row0, a.row1);
  make_frame_matrix(fb, b.row0, b.row1);
  const double angle = interpolate_rotation(out, fa, fb, f);
  // Rows of out are four values apart, so the first three values of rows 0 and 1 are at indices 0
  // to 2 and 4 to 6.
  const double rows[6] = {out[0], out[1], out[2], out[4], out[5], out[6]};
  viewmatrix_body("", 6, rows);
  par::trx = lerp(a.translation[0], b.translation[0], f);
  par::try_ = lerp(a.translation[1], b.translation[1], f);
  par::trz = lerp(a.translation[2], b.translation[2], f);
  par::vscale = lerp(a.vscale, b.vscale, f);
  par::cyl_rad = lerp(a.cyl_rad, b.cyl_rad, f);
  show_frame();
  return angle;
}

// Takes a plain number or a quotient, so 1/25 gives 0.04. The result must be positive and finite
// because tweens divide by it; out may have been written even when the answer is false.
bool fraction_word(const std::string& w, double* out) {
  const auto slash = w.find('/');
  char* end = nullptr;
  if (slash == std::string::npos) {
    *out = std::strtod(w.c_str(), &end);
    return end != w.c_str() && *out > 0 && std::isfinite(*out);
  }
  const double a = std::strtod(w.substr(0, slash).c_str(), nullptr);
  const double b = std::strtod(w.substr(slash + 1).c_str(), nullptr);
  if (!(a > 0) || !(b > 0)) return false;
  *out = a / b;
  return std::isfinite(*out);
}

constexpr const char* kAnimateForms =
    "animate PARAMETER START STOP STEPS|SECONDS [log|linear], animate Tmax [SECONDS], animate keyframe N, "
    "animate tween A B SECONDS, animate tincr STEP, animate command [LINE]";

// words counts the command itself as 0, while kinds, ints and doubles start at the first argument:
// the start value is words[2] but doubles[1]. Arguments are checked before the first frame, so a
// refused command changes no parameter.
void animate_parameter(const CommandArgs& a) {
  const std::string& name = a.words[1];
  const int n = a.argc;
  // The longest run is a setting that the tweens read too, with or without the windows.
  if (match_option(name, "Tmax")) {
    double tmax = animation_tmax;
    if (n >= 2 && !positive_real(a, 1, "a time in seconds", &tmax)) return;
    if (!no_more_arguments(a, 2, "animate Tmax [SECONDS]")) return;
    animation_tmax = tmax;
    print_message(format_text("Current Tmax is %.1f seconds.\n", animation_tmax));
    return;
  }
  const double t0 = seconds_since_start();
  if (n <= 3) {
    complain("!Too few parameters.");
    return;
  }
  // Only the checks matter here; both numbers are read again from a.doubles once everything has
  // passed.
  double value = 0;
  if (!real_argument(a, 1, "a start value", &value) || !real_argument(a, 2, "a stop value", &value) ||
      !no_more_arguments(a, 5, kAnimateForms))
    return;
  bool logarithmic = false;
  if (n >= 5) {
    if (match_option(a.words[5], "log"))
      logarithmic = true;
    else if (!match_option(a.words[5], "linear")) {
      complain("!Unknown option, choose from: log linear");
      return;
    }
  }
  // A name that is no parameter would complain once a frame: it is refused before the loop.
  double ignored = 0;
  if (query_parameter(name, -1, &ignored) <= 0) {
    complain(format_text("!Unknown parameter: %s", name.c_str()));
    return;
  }
  bool steps_mode;
  int steps = 0;
  // The type of the fourth argument picks the mode: an integer is a count of steps, a real a time
  // in seconds. A sweep by steps keeps Tmax as its limit, a timed one replaces it with its own
  // length.
  double limit = animation_tmax;
  if (a.kinds[3] == kWordInteger) {
    steps_mode = true;
    steps = a.ints[3];
    // One step would make the divisor steps - 1 zero in the loop below.
    if (steps <= 1) {
      complain("!Number of steps should be greater than 1.");
      return;
    }
  } else if (a.kinds[3] == kWordReal) {
    steps_mode = false;
    limit = a.doubles[3];
    if (limit <= 0) {
      complain("!Number of seconds should be positive.");
      return;
    }
    if (limit > animation_tmax) {
      complain(kTimeLimit);
      return;
    }
  } else {
    complain("!Bad data type for parameter.");
    return;
  }
  if (!windows_needed("animate")) return;
  double start = a.doubles[1], stop = a.doubles[2], sign = 1;
  if (logarithmic) {
    if (!((start > 0 && stop > 0) || (start < 0 && stop < 0))) {
      complain("start and stop should be same sign for log.");
      return;
    }
    // Logarithms need positive numbers, so a negative sweep runs on absolute values and
    // sweep_value puts the sign back: -1 to -100 runs as 1 to 100 with sign -1.
    if (start < 0) {
      start = -start;
      stop = -stop;
      sign = -1;
    }
  }
  if (par::verbose >= 3)
    print_message(format_text("Animating %s ", name.c_str()) + (logarithmic ? "logarithmically from " : "linearly from ") +
                  format_text("%.3g to %.3g in ", sign * start, sign * stop) +
                  (steps_mode ? format_text("%d steps.\n", steps) : format_text("%.3f seconds.\n", limit)));
  const double range = logarithmic ? std::log(stop) - std::log(start) : stop - start;
  const double deadline = t0 + limit;
  // The loop over steps tests this on each pass, so clearing it while a frame is shown ends that
  // sweep early.
  animation_running = 1;
  auto one = [&](int i, double f) {
    const double v = sweep_value(logarithmic, sign, start, range, f);
    if (par::verbose >= 3) print_message(format_text("Step #%d (%.2f):  %s = %f\n", i, f, name.c_str(), v));
    // The value is passed both rounded and exact: 2.6 goes in as 3 and as 2.6.
    set_parameter(name, static_cast<int>(std::lround(v)), v);
    show_frame();
  };
  if (steps_mode) {
    for (int i = 1; i <= steps && animation_running; ++i) {
      if (seconds_since_start() > deadline) {
        complain(kTimeLimit);
        break;
      }
      // Dividing by steps - 1 makes both ends appear: 5 steps give the fractions 0, 0.25, 0.5,
      // 0.75 and 1.
      one(i, (i - 1.0) / (steps - 1));
    }
  } else {
    int i = 1;
    // The fraction comes from the clock, so slow drawing means fewer frames, not a longer sweep.
    // The last frame may fall short of the stop value.
    for (double t = seconds_since_start(); t <= deadline; t = seconds_since_start()) one(i++, (t - t0) / limit);
  }
  animation_running = 0;
}

void animate_command(CommandArgs& a) {
  const std::string& w1 = a.words[1];
  if (!argument_given(a, 0, format_text("a parameter or an option: %s", kAnimateForms).c_str())) return;
  if (a.argc >= 1 && match_option(w1, "keyframe")) {
    int frame = 0;
    if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a key frame", &frame) ||
        !no_more_arguments(a, 2, "animate keyframe N"))
      return;
    store_key_frame(frame);
  } else if (a.argc >= 1 && match_option(w1, "tween")) {
    int from = 0, to = 0;
    double seconds = 0;
    if (!integer_argument(a, 1, INT_MIN, INT_MAX, "a key frame", &from) ||
        !integer_argument(a, 2, INT_MIN, INT_MAX, "a key frame", &to) ||
        !real_within(a, 3, 0, INFINITY, "a time in seconds", &seconds) ||
        !no_more_arguments(a, 4, "animate tween A B SECONDS"))
      return;
    tween_key_frames(from, to, seconds);
  } else if (a.argc >= 1 && match_option(w1, "tincr")) {
    if (!no_more_arguments(a, 2, "animate tincr STEP")) return;
    double step = 0;
    if (!fraction_word(a.words[2], &step)) {
      complain("!bad value for tincr");
      return;
    }
    // From here on tween_key_frames advances by this fixed step instead of following the clock.
    animation_real_time = false;
    animation_time_step = step;
    if (par::verbose) print_message(format_text("tincr set to %.3f seconds\n", step));
  } else if (a.argc >= 1 && match_option(w1, "command")) {
    if (!no_more_arguments(a, 2, "animate command [LINE]")) return;
    // Without a line the stored command stays as it is and is only reported.
    if (a.argc >= 2) animation_command = a.words[2];
    print_message(animation_command ? format_text("will execute `%s' each animation frame\n", animation_command->c_str())
                                    : std::string("no animation command set\n"));
  } else {
    animate_parameter(a);
  }
}
}  // namespace

// Halfway through a logarithmic sweep from 1 to 100, range is ln 100 = 4.605 and the result is
// exp(2.303) = 10. A linear sweep from 10 to 20 gives 12.5 at f = 0.25.
double sweep_value(bool logarithmic, double sign, double start, double range, double f) {
  return logarithmic ? sign * start * std::exp(range * f) : sign * start + range * f;
}

std::vector<double> tween_fractions(double seconds, double step) {
  const double d = seconds == 0 ? 1e-6 : seconds;
  std::vector<double> out;
  // Whole steps are counted so that rounding never drops the last frame (1/4 + ... = 1).
  const double frames = std::floor(d / step + 1e-9);
  // Both ends of the count are included: 1 second in steps of 0.25 gives five fractions, 0 to 1.
  // When the step does not divide the time the last one stays below 1, as with 0.3, which ends at
  // 0.9.
  for (double k = 0; k <= frames; ++k) out.push_back(k * step / d);
  return out;
}

void store_key_frame(int n) {
  if (n < 0 || n >= kKeyFrameCount) {
    complain("!value outside permitted range");
    return;
  }
  // The table is allocated at the first store, which is why tween_key_frames can take an empty one
  // to mean that nothing was stored.
  if (key_frames.empty()) {
    key_frames.assign(kKeyFrameCount, KeyFrame());
    print_message(format_text("space for up to %d key frames allocated\n", kKeyFrameCount));
  }
  KeyFrame& k = key_frames[static_cast<std::size_t>(n)];
  for (int i = 0; i < 3; ++i) {
    // The matrix is read with a stride of 4: row0 takes elements 0, 4, 8 and row1 takes 1, 5, 9.
    // These two rows are all that tween_frame hands to make_frame_matrix.
    k.row0[i] = view_matrix[static_cast<std::size_t>(4 * i)];
    k.row1[i] = view_matrix[static_cast<std::size_t>(4 * i + 1)];
  }
  k.translation[0] = par::trx;
  k.translation[1] = par::try_;
  k.translation[2] = par::trz;
  k.vscale = par::vscale;
  k.cyl_rad = par::cyl_rad;
  k.set = true;
}

void tween_key_frames(int a, int b, double seconds) {
  if (key_frames.empty()) {
    complain("!no key frames set");
    return;
  }
  if (a < 0 || a >= kKeyFrameCount || b < 0 || b >= kKeyFrameCount) {
    complain("!value outside permitted range");
    return;
  }
  for (int k : {a, b})
    if (!key_frames[static_cast<std::size_t>(k)].set) {
      complain_with_int("!key frame #%d not set", k);
      return;
    }
  // These are references, so a per-frame command that stores either key frame again changes the
  // rest of the tween.
  const KeyFrame& fa = key_frames[static_cast<std::size_t>(a)];
  const KeyFrame& fb = key_frames[static_cast<std::size_t>(b)];
  const double d = seconds == 0 ? 1e-6 : seconds;
  double angle = 0;
  if (animation_real_time) {
    // A real-time tween runs inside one command: Tmax bounds it as it bounds a sweep.
    if (d > animation_tmax || !std::isfinite(d)) {
      complain(kTimeLimit);
      return;
    }
    const double t0 = seconds_since_start();
    // The first pass has t equal to t0, so at least one frame is drawn, at fraction 0.
    for (double t = t0; t <= t0 + d; t = seconds_since_start()) {
      angle = tween_frame(fa, fb, (t - t0) / d);
      run_animation_command();
    }
  } else {
    // The negated comparison also refuses a quotient that is not a number, which a plain
    // greater-than test would let through.
    if (!(d / animation_time_step <= kMaxTweenFrames)) {
      complain_with_int("!a tween of more than %d frames is refused", static_cast<long long>(kMaxTweenFrames));
      return;
    }
    for (double f : tween_fractions(d, animation_time_step)) {
      angle = tween_frame(fa, fb, f);
      run_animation_command();
    }
  }
  // The angle is in radians and comes from the last frame drawn.
  if (par::verbose >= 2) print_message(format_text("angle of rotation is %f degrees\n", angle * 180 / M_PI));
}

void register_animate_commands() { register_command("animate,anim", animate_command); }
