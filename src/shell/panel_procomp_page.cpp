/*
 * Builds the sliders that edit the ProComp gains, offsets and ranges in place, and lets a command
 * point the four slider pairs at other channels. The widgets hold addresses of the global values,
 * so binding a pair swaps its two pointers and labels and leaves the values alone. The sliders
 * must exist before a pair can be bound, which is why bind_procomp_channels adds them first.
 */
#include "shell/panel_procomp_page.h"

#include <cctype>

#include "core/complain.h"
#include "core/messages.h"
#include "links/procomp.h"
#include "shell/panel_widgets.h"

namespace {
constexpr unsigned kFlags = kSliderHorizontal | kSliderLinear;
constexpr double kX = 4, kHeight = 10, kWidth = 152;
bool added = false;
// The gain and offset sliders of each slot.
std::array<PanelSlider*, 4> gain_sliders{}, offset_sliders{};

// The pointer returned is borrowed, since the widget keeps the slider.
PanelSlider* slider(double* data, const char* label, double y, double min, double max) {
  return add_slider(kFlags, data, nullptr, label, nullptr, kProcompPage, kX, y, kHeight, kWidth, min, max)
      ->slider.get();
}

void status_button(int) { print_procomp_status(); }
}  // namespace

void add_procomp_panel_objects() {
  if (added) return;
  added = true;
  print_message("\n\nAdding ProComp control panel objects.\n");
  for (int slot = 0; slot < 4; ++slot) {
    // Each slot takes 24 units, the gain above its offset: slot 0 at 260 and 248, slot 3 at 188
    // and 176. The range sliders carry on the same step of 12 from 164.
    const double y = 260 - 24 * slot;
    const std::string m = std::string(" m") + static_cast<char>('A' + slot);
    const std::string b = std::string(" b") + static_cast<char>('A' + slot);
    gain_sliders[static_cast<std::size_t>(slot)] = slider(&procomp_gain[static_cast<std::size_t>(slot)], m.c_str(), y, -5, 5);
    offset_sliders[static_cast<std::size_t>(slot)] =
        slider(&procomp_offset[static_cast<std::size_t>(slot)], b.c_str(), y - 12, -4, 4);
  }
  slider(&procomp_cyl_min, " cylmin", 164, -3, 5);
  slider(&procomp_cyl_max, " cylmax", 152, -3, 5);
  slider(&procomp_hstart_min, " hstamin", 140, -360, 360);
  slider(&procomp_hstart_max, " hstamax", 128, -360, 360);
  add_button(&procomp_enabled, status_button, 0, "disable", "enable", 0xFF00, 0xFF, kProcompPage, kX, 116, 22, 10);
}

void bind_slider_pair(const std::string& word, int slot) {
  // "Cz" gives 'c' and so channel 2. An empty word becomes a space, which lies below 'a' and is
  // refused like any other bad letter.
  const char first = word.empty() ? ' ' : static_cast<char>(std::tolower(static_cast<unsigned char>(word[0])));
  const int channel = first - 'a';
  if (channel < 0 || channel >= kProcompChannels) {
    complain(format_text("!Bad value of `%c' for channel (use A-G or a-g).", word.empty() ? ' ' : word[0]));
    return;
  }
  PanelSlider* gain = gain_sliders[static_cast<std::size_t>(slot)];
  PanelSlider* offset = offset_sliders[static_cast<std::size_t>(slot)];
  // The pairs are null until the page has been added, and again after forget_procomp_panel.
  if (!gain || !offset) return;
  const char letter = static_cast<char>('A' + channel);
  gain->data = &procomp_gain[static_cast<std::size_t>(channel)];
  offset->data = &procomp_offset[static_cast<std::size_t>(channel)];
  gain->label = std::string(" m") + letter;
  offset->label = std::string(" b") + letter;
  print_message(format_text("%s %s\n", gain->label.c_str(), offset->label.c_str()));
}

void bind_procomp_channels(const std::array<std::string, 4>& words) {
  add_procomp_panel_objects();
  // A refused word leaves its pair as it was, and the remaining pairs are still bound.
  for (int slot = 0; slot < 4; ++slot) bind_slider_pair(words[static_cast<std::size_t>(slot)], slot);
  refresh_cpanel();
}

void forget_procomp_panel() {
  added = false;
  // Dropped together with the flag, so that no binding writes through sliders of the earlier
  // panel.
  gain_sliders = {};
  offset_sliders = {};
}
