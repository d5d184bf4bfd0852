// Portals: small live views of the arena (the knot scene) drawn inside control-panel pages,
// each in a scissored sub-viewport of the panel window, with a fixed camera of their own.
#pragma once
#include <string>
#include <vector>

struct Portal {
  std::string name;
  int window = 1;  // only labels the portal
  int page = 0;    // the one-bit page mask of the panel page it is drawn on
  double x = 0, y = 0, w = 0, h = 0;  // panel units: the panel window is 160 units wide
  double vscale = 1;
  bool follow_view_scale = true;  // draw with the view's scale, not vscale
};
extern std::vector<Portal> portals;
// Diffuse and specular grey levels of the portals' light.
extern float portal_light_levels[2];

// The page mask of the control-panel page in view (the panel fills it in at start-up); the
// test portals go on it.
extern int (*current_portal_page)();

void add_arena_portal(const std::string& name, int window, int page, int x, int y, int w, int h);
void set_portal_vscale(const std::string& name, double vscale);
// Draws the portals of the page into the current (panel) window.
void display_portals(int page);
// The sub-viewport of a portal in a panel window `panel_width` pixels wide.
void portal_viewport(const Portal& p, int panel_width, int out[4]);
void register_portal_commands();
