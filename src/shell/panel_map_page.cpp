/*
 * Builds the page that controls the proximity map and turns its choices into commands. The sliders
 * write straight into the map's view and colour settings and redraw the map window, while the mode
 * and heatmap lists run a "map" command line. The heatmap list works on a one-bit mask, so the
 * heatmap number is converted in both directions, and sync_map_panel brings the mask back in step
 * with the number.
 */
#include "shell/panel_map_page.h"

#include "command/line_executor.h"
#include "core/messages.h"
#include "core/program_mode.h"
#include "core/view_state.h"
#include "render/window_table.h"
#include "shell/panel_page_layout.h"
#include "shell/panel_widgets.h"
#include "workspace/proximity_map.h"
#include "workspace/proximity_map_window.h"

namespace {
constexpr int kMapPage = 1 << 20;
constexpr unsigned kLog = kPageLogSlider, kLinear = kPageLinearSlider;
bool built = false;
int heatmap_bit = 1;

// Takes y by reference for add_page_slider; the build function steps y by hand only after rows of
// buttons, labels and lists.
void slider(unsigned flags, double* d, int* i, const char* label, double& y, double min, double max) {
  add_page_slider(kMapPage, 1, flags, d, i, label, redraw_map_window, y, min, max);
}
}  // namespace

void map_mode_radio_changed(int old_value, int* target) {
  // The list has already stored the new choice, so a refused one is undone by writing the old
  // value back, and no command is run.
  const int chosen = *target;
  if (chosen >= 9) {
    *target = old_value;
    return;
  }
  execute_command_line(format_text("map mode %d", chosen));
}

void map_heatmap_radio_changed(int, int* target) {
  // Finds the position of the mask's highest bit: 8 must be shifted 3 times to become 1, so it
  // gives heatmap 3. The search stops at 4, which is also the result for a mask of 0.
  int bit = 0;
  while (bit < 4 && (*target >> bit) != 1) ++bit;
  execute_command_line(format_text("map heatmap %d", bit));
}

void map_panel_button(int id) {
  switch (id) {
    case 0:
      execute_command_line("clrfun zf");
      execute_command_line("disp t");
      execute_command_line("clrfun n");
      break;
    case 1:
      execute_command_line("clrfun zf");
      execute_command_line("disp t");
      break;
    case 2: execute_command_line("map untran"); break;
    case 3:
      // A mode other than 1 goes to 1 first, so from such a mode it takes two clicks to reach 18.
      knot_drawing_mode = knot_drawing_mode == 1 ? 18 : 1;
      redisplay_view();
      break;
    default: break;
  }
}

void sync_map_panel() {
  // Heatmap 3 gives mask 8. A number outside 0 to 4 leaves the mask as it was.
  if (map_heatmap >= 0 && map_heatmap <= 4) heatmap_bit = 1 << map_heatmap;
}

void build_map_panel() {
  // Without graphics it returns before the flag is set, so a later call with graphics can still
  // build the page.
  if (built || !graphics_on) return;
  built = true;
  sync_map_panel();
  double y = cpanel_page_top();
  add_slider_in_subpanel(kLinear, &map_view.x_offset, nullptr, " xoff", redraw_map_window, kMapPage, 1, 2, y,
                         kPageSliderHeight, 77, -10.8, 10.8);
  add_slider_in_subpanel(kLinear, &map_view.y_offset, nullptr, " yoff", redraw_map_window, kMapPage, 1, 81, y,
                         kPageSliderHeight, 77, -10.8, 10.8);
  y -= kPageRow;
  slider(kLog, &map_view.scale, nullptr, " scale", y, 0.2, 10);
  slider(kLinear, &map_view.angle, nullptr, " angle", y, 0, 360);
  add_page_button(kMapPage, 1, map_panel_button, 2, "untran", 0.5, y, 52);
  y -= kPageRow;
  MapColourSettings& c = map_colours;
  slider(kLinear, &c.hue_start, nullptr, " hstart", y, 0, 360);
  slider(kLinear, &c.hue_range, nullptr, " hrange", y, 0, 360);
  slider(kLog, &c.clip_distance, nullptr, " cldist", y, 0.5, 108);
  slider(kLog, &c.band_width, nullptr, " M", y, 0.05, 108);
  slider(kLinear, nullptr, &c.band_count, " steps", y, 2, 22);
  slider(kLog, &c.window_centre, nullptr, " D", y, 0.5, 108);
  slider(kLog, &c.window_width, nullptr, " W", y, 0.1, 54);
  add_page_label(kMapPage, 1, "mode:", y, 2, 40);
  add_page_label(kMapPage, 1, "heatmap:", y, 82, 40);
  y -= kPageRow;
  // The lower edge depends on the number of lines, so that the lists of four and five lines both
  // begin just under their labels.
  add_radio_in_subpanel(kRadioExclusive, &map_mode, " edges| beads| lattice| angle", map_mode_radio_changed, kMapPage,
                        1, 2, y - 4 * 5.5 + kPageRow - 1, 60, 4 * 5.5);
  add_radio_in_subpanel(kRadioExclusive, &heatmap_bit, " 0| 1| 2| 3| 4", map_heatmap_radio_changed, kMapPage, 1, 82,
                        y - 5 * 5.5 + kPageRow - 1, 40, 5 * 5.5);
  // Steps past the longer list, five lines of 5.5 and a gap of 1, which is 28.5 units.
  y -= 5 * 5.5 + 1;
  add_page_button(kMapPage, 1, map_panel_button, 0, "paint", 0.5, y, 52);
  add_page_button(kMapPage, 1, map_panel_button, 1, "no paint", 53.5, y, 52);
  y -= kPageRow;
  add_page_button(kMapPage, 1, map_panel_button, 3, "toggle drawing mode", 0.5, y, 105);
}

void forget_map_panel() { built = false; }
