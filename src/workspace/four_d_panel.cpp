#include "workspace/four_d_panel.h"

#include "command/line_executor.h"
#include "core/display_requests.h"
#include "core/messages.h"
#include "workspace/four_d.h"
#include "workspace/spun_slicing.h"

double latitude_band_centre_4d = 0.0;
double latitude_band_range_4d = 90.0;
int update_switch_4d = 2;
void (*set_idle_command_hook)(const std::string& text) = nullptr;

namespace {
void set_idle(const std::string& text) {
  if (set_idle_command_hook) set_idle_command_hook(text);
}
}  // namespace

void refresh_4d_from_panel() {
  if (update_switch_4d == 1) return;
  if (shown_object_4d == 2)
    build_spun_surface();
  else if (shown_object_4d == 1)
    build_suspension_4d();
  request_view_redisplay();
}

void toggle_4d_spin() {
  if (!spin_movie_on) {
    set_idle("");
    return;
  }
  const double* inc = spin_increments_4d;
  if (inc[0] == 0 && inc[1] == 0 && inc[2] == 0)
    print_message("\n\n *** Adjust the three `inc' sliders to non-zero values.\n\n");
  // Timed steps count from now.
  execute_command_line("spin tincr 0 0 0");
  // A first step that failed has ended the movie already.
  if (spin_movie_on) set_idle(format_text("spin tincr %f %f %f", inc[0], inc[1], inc[2]));
}

void end_4d_movie_after_failure() {
  if (!spin_movie_on) return;
  spin_movie_on = 0;
  set_idle("");
  print_message("\n *** The 4D movie stopped: its step failed.\n");
  request_window_redisplay(1);
}

void apply_4d_latitude_band() {
  const double c = latitude_band_centre_4d, r = latitude_band_range_4d;
  // The hidden ends overlap the shown band by 2 degrees, so no gap opens at its edges.
  activate_spun_latitudes(0, 1, 4, -90, c - r + 2);
  activate_spun_latitudes(0, 1, 4, c + r - 2, 90);
  activate_spun_latitudes(1, 1, 4, c - r, c + r);
  refresh_4d_from_panel();
}
