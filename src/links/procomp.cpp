/*
 * Maps two raw device readings onto the twist, the tube radius and the first hue. `PCmap` ties a
 * channel to one of these targets and stores the channel's gain and offset; `PCcom` switches the
 * simulator and prints the raw readings. While it is enabled, the scene's before-frame hook runs
 * the mapping: a reading is scaled by the screen size, passed through gain and offset, and for the
 * radius and the hue stretched onto a range. The screen scales start negative and are set by
 * `PCmap` or `pcstep`; until then the readings come out as 0.
 */
#include "links/procomp.h"

#include <climits>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <string>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "render/knot_scene.h"
#include "render/window_table.h"

int procomp_enabled = 0;
std::array<double, kProcompChannels> procomp_gain = {1, 1, 1, 1, 1, 1, 1, 1};
std::array<double, kProcompChannels> procomp_offset{};
double procomp_cyl_min = 0.1, procomp_cyl_max = 2.0;
double procomp_hstart_min = 0.0, procomp_hstart_max = 360.0;
void (*procomp_channels_hook)(const std::array<std::string, 4>& words) = nullptr;
void (*procomp_panel_refresh)() = nullptr;

namespace {
constexpr int kChannels = kProcompChannels;
int procomp_reset_disables = 0;
std::array<double, kChannels>& channel_gain = procomp_gain;
std::array<double, kChannels>& channel_offset = procomp_offset;
std::array<double, kChannels> channel_value{};
// The channel that drives each target, or -1 for none. One channel may drive several targets, but
// a target has a single channel.
int twist_channel = -1, cyl_channel = -1, hstart_channel = -1;
double& cyl_min = procomp_cyl_min;
double& cyl_max = procomp_cyl_max;
double& hstart_min = procomp_hstart_min;
double& hstart_max = procomp_hstart_max;
double input_scale_x = -1.0, input_scale_y = -1.0;
// The device values a test fixture stands in for.
double stub_a = 0.0, stub_b = 0.0;

// A screen scale of 0 or less (no screen, a run without windows) reads 0 rather than dividing
// by it: the radius and the hue then stay finite.
double scaled(double value, double scale) { return scale > 0 ? value / scale : 0.0; }

// A grows with its device value while B is turned round: with a scale of 1079, b = 0 reads 1 and b
// = 1079 reads 0. C to H stay 0, so a target mapped to one of them gets its value from the offset
// alone.
std::array<double, kChannels> raw_readings() {
  std::array<double, kChannels> raw{};
  double a = 0, b = 0;
  read_abcd_values(&a, &b);
  raw[0] = scaled(a, input_scale_x);
  raw[1] = input_scale_y > 0 ? 1.0 - b / input_scale_y : 0.0;
  return raw;
}

char channel_letter(int k) { return static_cast<char>('A' + k); }

// A letter A..H (either case) or a number 0..7; -1 after the complaint otherwise.
int channel_index(const CommandArgs& a) {
  // words counts the command's own name, while kinds, doubles and ints do not: words[1] and
  // kinds[0] are the same argument.
  const std::string& w = a.words[1];
  const bool number = is_number_kind(a.kinds[0]);
  // A channel is one letter or its number: a longer word or a fraction names none.
  if ((!number && w.size() != 1) || (number && a.doubles[0] != std::floor(a.doubles[0]))) {
    complain(format_text("!`%s' is not a channel (use A-H, a-h, or 0-7)", w.c_str()));
    return -1;
  }
  // A number far out of range has no letter to show.
  if (number && std::fabs(a.doubles[0]) > 100.0) {
    complain_with_string("!Bad value of %s for channel number (use A-H, a-h, or 0-7).", w.c_str());
    return -1;
  }
  // `c` and `C` both give 2. The cast matters because toupper is undefined for a negative char.
  int k = number ? a.ints[0] : std::toupper(static_cast<unsigned char>(w.empty() ? '?' : w[0])) - 'A';
  if (k < 0 || k >= kChannels) {
    complain_with_two("!Bad value of %c (%d) for channel number (use A-H, a-h, or 0-7).", 'A' + k, k);
    return -1;
  }
  return k;
}

void print_mappings() {
  if (cyl_channel >= 0)
    print_message(format_text("cyl <-- (%f * channel%c + (%f)) * (%f - %f) + (%f)\n", channel_gain[cyl_channel],
                              channel_letter(cyl_channel), channel_offset[cyl_channel], cyl_max, cyl_min, cyl_min));
  if (twist_channel >= 0)
    print_message(format_text("twist <-- %f * channel%c + (%f)\n", channel_gain[twist_channel],
                              channel_letter(twist_channel), channel_offset[twist_channel]));
  if (hstart_channel >= 0)
    print_message(format_text("hstart <-- (%f * channel%c + (%f)) * (%f - %f) + (%f)\n",
                              channel_gain[hstart_channel], channel_letter(hstart_channel),
                              channel_offset[hstart_channel], hstart_max, hstart_min, hstart_min));
  print_procomp_status();
}

void pcmap_command(CommandArgs& a) {
  // Taken afresh on each call, so a changed screen size counts from the next `PCmap` on. The last
  // pixel maps to 1: a width of 1920 gives a scale of 1919.
  input_scale_x = screen_width(0) - 1.0;
  input_scale_y = screen_height(0) - 1.0;
  if (a.argc == 0) {
    print_mappings();
    return;
  }
  int k = channel_index(a);
  if (k < 0) return;
  // With one to three arguments the channel is released from each target it drives; its gain and
  // offset stay stored.
  if (a.argc < 4) {
    print_message(format_text("Channel%c unmapped.\n", channel_letter(k)));
    for (int* m : {&twist_channel, &cyl_channel, &hstart_channel})
      if (*m == k) *m = -1;
    return;
  }
  const std::string& target = a.words[2];
  int* mapping = nullptr;
  if (match_option(target, "twist"))
    mapping = &twist_channel;
  else if (match_option(target, "cyl"))
    mapping = &cyl_channel;
  else if (match_option(target, "hstart"))
    mapping = &hstart_channel;
  if (!mapping) {
    complain_with_string("!Unrecognized option: `%s' (choose one of `cyl', `twist', `hstart').", target.c_str());
    return;
  }
  // Checked before the mapping is stored, so a refused line leaves the old one as it was.
  if (!is_number_kind(a.kinds[2]) || !is_number_kind(a.kinds[3])) {
    complain("!PCmap CHANNEL TARGET GAIN OFFSET: the gain and the offset are numbers");
    return;
  }
  *mapping = k;
  // Gain and offset belong to the channel, not to the target: mapping the same channel to a second
  // target changes the first one's result too.
  channel_gain[static_cast<std::size_t>(k)] = a.doubles[2];
  channel_offset[static_cast<std::size_t>(k)] = a.doubles[3];
  if (procomp_panel_refresh) procomp_panel_refresh();
}

void pccom_command(CommandArgs& a) {
  if (a.argc >= 1) {
    const std::string& w = a.words[1];
    if (match_option(w, "enable")) {
      // Without a value this stays 0, so a plain `enable` survives `reset`.
      int disables = 0;
      if ((a.argc == 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "an on or off switch (1 or 0)", &disables)) ||
          !no_more_arguments(a, 2, "PCcom enable [0|1]"))
        return;
      procomp_enabled = 1;
      procomp_reset_disables = disables;
    } else if (match_option(w, "disable")) {
      procomp_enabled = 0;
    } else if (match_option(w, "channels")) {
      if (a.argc != 5) {
        complain("!Needs four arguments.");
        return;
      }
      if (!procomp_channels_hook) {
        complain("!the ProComp panel page is not available in this build");
        return;
      }
      procomp_channels_hook({a.words[2], a.words[3], a.words[4], a.words[5]});
    } else {
      complain("!Unknown option, choose one of (enable, disable, channels), or no arguments.");
      return;
    }
  }
  // Reached with no arguments and after each accepted option; the readings shown are those before
  // gain and offset.
  std::array<double, kChannels> raw = raw_readings();
  print_message(format_text("A = %f, B = %f, C = %f, D = %f, ", raw[0], raw[1], raw[2], raw[3]));
  print_message(format_text("E = %f, F = %f, G = %f, H = %f\n", raw[4], raw[5], raw[6], raw[7]));
  print_procomp_status();
}

// Only with SKEINORA_TEST_FIXTURES: `pcstep A B [W H]` stands in for the device values (and the
// screen scale) and runs one frame's mapping, so that the mapping can be followed without a
// device or a window.
void pcstep_command(CommandArgs& a) {
  stub_a = a.doubles[0];
  stub_b = a.doubles[1];
  if (a.argc >= 4) {
    input_scale_x = a.doubles[2];
    input_scale_y = a.doubles[3];
  }
  update_procomp_mapping();
  print_message(format_text("twist %g cyl-rad %g hstart %g\n", par::twist, par::cyl_rad, par::hstart));
}

void mapping_before_frame() {
  if (procomp_enabled) update_procomp_mapping();
}
}  // namespace

void print_procomp_status() {
  print_message("ProComp simulator is ");
  print_message(procomp_enabled ? "enabled." : "disabled.");
  print_message(procomp_reset_disables ? "  Use command `reset' to disable.\n"
                                       : "  Use command `ProComp disable' to disable.\n");
}

void read_abcd_values(double* a, double* b) {
  *a = stub_a;
  *b = stub_b;
}

// Does not look at the enabled switch itself; mapping_before_frame does. With gain 1, offset 0 and
// a reading of 0.5, the radius becomes 0.5 * (2.0 - 0.1) + 0.1 = 1.05. Nothing is clamped, so a
// gain above 1 can carry a result out of its range, and twist takes the channel value with no
// range at all.
void update_procomp_mapping() {
  std::array<double, kChannels> raw = raw_readings();
  for (int k = 0; k < kChannels; ++k) {
    auto u = static_cast<std::size_t>(k);
    channel_value[u] = channel_gain[u] * raw[u] + channel_offset[u];
  }
  if (twist_channel >= 0) par::twist = channel_value[static_cast<std::size_t>(twist_channel)];
  if (cyl_channel >= 0) par::cyl_rad = channel_value[static_cast<std::size_t>(cyl_channel)] * (cyl_max - cyl_min) + cyl_min;
  if (hstart_channel >= 0)
    par::hstart = channel_value[static_cast<std::size_t>(hstart_channel)] * (hstart_max - hstart_min) + hstart_min;
}

// The flag keeps its value until the next `enable`, so disabling by hand does not clear it.
void reset_procomp() {
  if (procomp_reset_disables) procomp_enabled = 0;
}

void register_procomp_commands() {
  register_command("PCmap", pcmap_command);
  register_command("PCcom", pccom_command);
  // Looked up once, at registration: setting the variable later does not add the command.
  if (std::getenv("SKEINORA_TEST_FIXTURES")) register_command("pcstep", pcstep_command);
  add_reset_hook(reset_procomp, "procomp");
  scene_hooks.before_frame = mapping_before_frame;
}
