/*
 * Passes window requests on to the functions in display_hooks, testing each pointer first so that
 * callers need not. It also keeps one pending new-link notice, which note_new_link sets and
 * settle_new_link or forget_new_link clears.
 */
#include "core/display_requests.h"

#include "core/parameters.h"
#include "core/program_mode.h"

DisplayHooks display_hooks;
long long view_frames_shown = 0;
int fps_frame_count = 0;

void request_window_redisplay(int slot) {
  if (display_hooks.redisplay_window) {
    display_hooks.redisplay_window(slot);
    return;
  }
  if (graphics_on && slot == 0) par::dirty = 1;
}

void draw_view_now() {
  if (display_hooks.show_view_frame) display_hooks.show_view_frame();
}

void request_interaction_mode(int mode) {
  if (display_hooks.set_interaction_mode) display_hooks.set_interaction_mode(mode);
}

bool view_window_is_open() { return display_hooks.view_window_open && display_hooks.view_window_open(); }

bool make_view_window_current() { return display_hooks.make_view_current && display_hooks.make_view_current(); }

void (*fit_view_to_new_link_hook)() = nullptr;

namespace {
bool new_link_pending = false;
double view_scale_when_made = 0;
}  // namespace

void note_new_link() {
  // Further links before the settling keep the scale noted with the first.
  if (new_link_pending) return;
  new_link_pending = true;
  view_scale_when_made = par::vscale;
}

void settle_new_link() {
  if (!new_link_pending) return;
  // Cleared before the hook runs, so a nested settle returns at once.
  new_link_pending = false;
  if (par::vscale != view_scale_when_made) return;
  if (fit_view_to_new_link_hook) fit_view_to_new_link_hook();
}

void forget_new_link() { new_link_pending = false; }
