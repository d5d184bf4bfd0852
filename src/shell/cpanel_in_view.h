// The control panel drawn inside the view window, over the scene, for set-ups where the panel
// window is not at hand: panned with the middle button (or the left one off its widgets),
// zoomed with the right one about the pressed point, its widgets used with the left button.
// It is drawn in the text overlay pass and gets the view's clicks before the text buttons.
#pragma once

struct CpanelInView {
  double ox = 0, oy = 0;  // lower left corner in view pixels
  double scale = 2.0;     // view pixels per panel unit, kept within [0.25, 16]
};
extern CpanelInView cpanel_view;
// The name of the layout script that "-sstereo" reads at start-up, before the start script.
extern const char* const kSideBySideStereoScript;

// With own_overlay set the panel begins and ends its own overlay pass.
void draw_cpanel_in_view(bool own_overlay);
// Every mouse event of the view while the panel is shown there; true when it was taken. The
// panel point of the event is handed back.
bool cpanel_in_view_mouse(double* px, double* py, int button, int state, int x, int y);
// The view's motion callback, while a press taken by the panel is held.
void drag_view_cpanel(int x, int y);
bool cpanel_view_drag_active();
// Puts the panel in the view at this scale (kept within [0.25, 16]) with its lower left
// corner at (ox, oy) view pixels: `panel inview`, and the side-by-side stereo layout.
void place_cpanel_in_view(double scale, double ox, double oy);
