/*
 * Blends each rendered frame into an accumulation buffer and writes the blend back over the frame,
 * so that moving objects leave fading trails. accumulate_view_frame does the work per frame: clear
 * if needed, decay, add the back buffer, return the sum. It works through the pointers in
 * accumulation_functions, which lead either to the GL accumulation calls or to a floating-point
 * emulation kept in `soft`. Those pointers and hardware_accum_selected must change together,
 * because the flag decides whether the emulation's storage is sized first. The accbuffer command
 * sets the factors and chooses between the two.
 */
#define GL_GLEXT_PROTOTYPES
#include "render/motion_trails.h"

#include <GL/freeglut.h>
#include <GL/glext.h>

#include <algorithm>
#include <cstdio>

#include "command/if_until.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"
#include "render/camera.h"
#include "render/gl_reports.h"
#include "render/window_table.h"

bool trails_on = false;
// False makes accumulate_view_frame clear the buffer before its next blend, so a sum left from
// earlier trails does not show through.
bool accum_loaded = false;
// With decay d, accumulate a and return r, a frame makes sum = d * sum + a * frame and shows r *
// sum. With 0.5, 0.5 and 1, a steady white pixel gives 0.5, 0.75, 0.875 on successive frames and
// approaches 1.
double trail_factors[3] = {1.0, 1.0, 1.0};
double trail_depth = 0.0;
bool hardware_accum_selected = false;

namespace {
struct SoftAccumulation {
  int width = 0, height = 0;
  // The count the two vectors were sized for; each holds four entries per pixel.
  std::size_t pixels = 0;
  std::vector<float> buffer;          // red, green, blue, alpha per pixel
  std::vector<std::uint8_t> picture;  // RGBA bytes per pixel
  float clear_value[4] = {0, 0, 0, 0};
} soft;

void current_window_size(int* w, int* h) {
  *w = glutGet(GLUT_WINDOW_WIDTH);
  *h = glutGet(GLUT_WINDOW_HEIGHT);
}

void allocate_soft_accumulation() {
  int w, h;
  current_window_size(&w, &h);
  // A negative size counts as zero, and the product is formed in size_t so that it cannot overflow
  // an int.
  const std::size_t n = static_cast<std::size_t>(std::max(w, 0)) * static_cast<std::size_t>(std::max(h, 0));
  soft.width = w;
  soft.height = h;
  // Two window shapes can have the same pixel count, so width and height are stored before this
  // exit. When the count differs, both vectors are zeroed and the trail starts again.
  if (n == soft.pixels) return;
  soft.pixels = n;
  soft.buffer.assign(4 * n, 0.0f);
  soft.picture.assign(4 * n, 0);
  if (par::Debug) {
    std::printf("allocated %d numpix for software accumulation buffer\n", static_cast<int>(n));
    std::fflush(stdout);
  }
}

void soft_accum_set_clear_value(float r, float g, float b, float a) {
  soft.clear_value[0] = r;
  soft.clear_value[1] = g;
  soft.clear_value[2] = b;
  soft.clear_value[3] = a;
}

void soft_accum_clear(unsigned int) {
  // The index modulo 4 picks the clear value's channel, matching the interleaved RGBA layout.
  for (std::size_t i = 0; i < soft.buffer.size(); ++i) soft.buffer[i] = soft.clear_value[i % 4];
}

// The emulation's counterpart of glAccum. The storage must already fit the window, because the
// pixel read writes width * height * 4 bytes through a bare pointer; accumulate_view_frame sees to
// that.
void skAccum(unsigned int operation, float value) {
  switch (operation) {
    case GL_MULT:
      soft_accum_multiply(soft.buffer, value);
      break;
    case GL_ACCUM:
      // Alignment 1 rules out padding at the row ends, so the rows lie packed as the arithmetic on
      // `picture` expects.
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      glFinish();
      glReadPixels(0, 0, soft.width, soft.height, GL_RGBA, GL_UNSIGNED_BYTE, soft.picture.data());
      soft_accum_add(soft.buffer, soft.picture, value);
      break;
    case GL_RETURN:
      soft_accum_return(soft.buffer, soft.picture, value);
      // The picture goes to the window's corner whatever the camera: a raster position
      // unprojected from the window could fall outside the frustum and drop the image.
      pick_matrices_stale = 2;
      glWindowPos2i(0, 0);
      glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
      glDrawPixels(soft.width, soft.height, GL_RGBA, GL_UNSIGNED_BYTE, soft.picture.data());
      break;
    default:
      std::fputs("skAccum(): impossible situation\n", stderr);
      break;
  }
}

void gl_clear_accum(float r, float g, float b, float a) { glClearAccum(r, g, b, a); }
void gl_clear(unsigned int mask) { glClear(mask); }
void gl_accum(unsigned int op, float value) { glAccum(op, value); }

void use_emulation() {
  // The pointers and the flag are switched as a pair: with the flag left true,
  // accumulate_view_frame would not size the storage that skAccum uses.
  accumulation_functions = {soft_accum_set_clear_value, soft_accum_clear, skAccum};
  hardware_accum_selected = false;
}
}  // namespace

// Starts with the emulation, in agreement with the initial false of hardware_accum_selected.
AccumulationFunctions accumulation_functions = {soft_accum_set_clear_value, soft_accum_clear, skAccum};

void soft_accum_multiply(std::vector<float>& buffer, float value) {
  for (float& f : buffer) f *= value;
}

// Bytes are scaled to 0..1 and weighted by `value` in one factor. The sum may pass 1 here; it is
// limited only when it is turned back into bytes.
void soft_accum_add(std::vector<float>& buffer, const std::vector<std::uint8_t>& pixels, float value) {
  const std::size_t n = std::min(buffer.size(), pixels.size());
  const float k = value / 255.0f;
  for (std::size_t i = 0; i < n; ++i) buffer[i] += k * pixels[i];
}

// The buffer itself stays unclamped, so a later decay works on the true sum. With value 1, an
// entry of 0.75 gives 191.25 and is stored as 191, while 1.5 gives 382.5 and is stored as 255.
void soft_accum_return(const std::vector<float>& buffer, std::vector<std::uint8_t>& pixels, float value) {
  const std::size_t n = std::min(buffer.size(), pixels.size());
  for (std::size_t i = 0; i < n; ++i)
    pixels[i] = static_cast<std::uint8_t>(std::clamp(round_to_int(value * 255.0 * buffer[i]), 0, 255));
}

// Must run after the scene is drawn into the back buffer and before the buffers are swapped, since
// it reads that buffer and replaces its picture.
void accumulate_view_frame() {
  if (!graphics_on) return;
  // Checked on each frame, so a resized window gets matching storage before any pixel is read.
  if (!hardware_accum_selected) allocate_soft_accumulation();
  AccumulationFunctions& f = accumulation_functions;
  if (!accum_loaded) {
    f.set_clear_value(0, 0, 0, 0);
    f.clear(GL_ACCUM_BUFFER_BIT);
    accum_loaded = true;
  }
  glFlush();
  glReadBuffer(GL_BACK);
  // The decay has to come before the new frame is added, or the new frame would be dimmed too. A
  // factor of 1 or more skips the step and leaves the old sum whole.
  if (trail_factors[0] < 1.0) f.accumulate(GL_MULT, static_cast<float>(trail_factors[0]));
  f.accumulate(GL_ACCUM, static_cast<float>(trail_factors[1]));
  f.accumulate(GL_RETURN, static_cast<float>(trail_factors[2]));
}

// Restores the factors and turns trails off, but keeps the chosen implementation and the
// accumulated sum. The old sum does no harm later, because `accbuffer on` sets accum_loaded to
// false and so forces a clear.
void reset_accumulation_buffer() {
  trail_factors[0] = 1.0;
  accumulation_functions.set_clear_value(0, 0, 0, 0);
  trail_factors[1] = 1.0;
  trail_factors[2] = 1.0;
  trails_on = false;
}

namespace {
constexpr const char* kAccbufferForms =
    "on, off, clear, decay [F], accum [F], return [F], depth [D], hardware, software";

// The option and its value, read before anything changes.
bool accbuffer_words_valid(const CommandArgs& a) {
  if (a.argc == 0) return true;
  int which = 0;
  if (!option_argument(a, 0, {"depth", "on", "off", "clear", "decay", "accum", "return", "hardware", "software"},
                       &which))
    return false;
  // These are positions in the option list above: 0 is depth, and 4 to 6 are decay, accum and
  // return. Reordering the list means changing this test.
  const bool takes_value = which == 0 || (which >= 4 && which <= 6);
  double value = 0;
  if (takes_value && a.argc >= 2 && !real_argument(a, 1, "a number", &value)) return false;
  return no_more_arguments(a, takes_value ? 2 : 1, format_text("accbuffer [%s]", kAccbufferForms).c_str());
}

void accbuffer_command(CommandArgs& a) {
  // The words are checked in full first, so a bad number leaves the settings untouched.
  if (!accbuffer_words_valid(a) || !windows_needed("accbuffer")) return;
  const std::string& w1 = a.words[1];
  if (a.argc == 0) {
    print_message(std::string("using ") + (hardware_accum_selected ? "hard" : "soft") + "ware accumulation buffer\n");
    print_message(format_text("accbuff decay %f\naccbuff accum %f\naccbuff return %f\n", trail_factors[0],
                              trail_factors[1], trail_factors[2]));
    return;
  }
  if (match_option(w1, "depth")) {
    if (a.argc >= 2) trail_depth = a.doubles[1];
    print_message(format_text("current depth is %f", trail_depth));
    std::printf("%f\n", trail_depth);
    std::fflush(stdout);
    return;
  }
  // The window size query and the GL calls below act on the current window, so the view has to be
  // made current first.
  make_view_current();
  if (!hardware_accum_selected) allocate_soft_accumulation();
  const bool value = a.argc >= 2;
  if (match_option(w1, "on")) {
    trails_on = true;
    accum_loaded = false;
  } else if (match_option(w1, "off")) {
    trails_on = false;
  } else if (match_option(w1, "clear")) {
    // Nothing needs clearing while trails are off, since turning them on clears before the first
    // blend.
    if (trails_on) {
      accumulation_functions.set_clear_value(0, 0, 0, 0);
      accumulation_functions.clear(GL_ACCUM_BUFFER_BIT);
      accum_loaded = true;
    }
  } else if (match_option(w1, "decay")) {
    // Without a number, this option and the two after it leave their factor unchanged.
    if (value) trail_factors[0] = a.doubles[1];
  } else if (match_option(w1, "accum")) {
    if (value) trail_factors[1] = a.doubles[1];
  } else if (match_option(w1, "return")) {
    if (value) trail_factors[2] = a.doubles[1];
  } else if (match_option(w1, "hardware")) {
    if (!hardware_accumulation_buffer) {
      complain("!graphics has no hardware accumulation buffer");
      return;
    }
    accumulation_functions = {gl_clear_accum, gl_clear, gl_accum};
    hardware_accum_selected = true;
    // The newly chosen buffer is cleared at once, which is why accum_loaded can be set to true and
    // the next frame can add straight away.
    glClearAccum(0, 0, 0, 0);
    glClear(GL_ACCUM_BUFFER_BIT);
    accum_loaded = true;
  } else if (match_option(w1, "software")) {
    use_emulation();
    // After hardware use the emulation's storage may still be empty. Clearing it then does
    // nothing, and the later allocation fills it with the same zeros.
    soft_accum_set_clear_value(0, 0, 0, 0);
    soft_accum_clear(0);
    accum_loaded = true;
  } else {
    complain_with_string("!unknown option `%s'", w1.c_str());
  }
}
}  // namespace

void register_accbuffer_commands() {
  register_command("accbuffer,accbuff,accb", accbuffer_command);
  provide_if_condition("accbuffon", [] { return trails_on; });
  add_reset_step(ResetPlace::kWindowCallbacks, reset_accumulation_buffer);
}
