/*
 * Draws the control panel over the scene and turns the view's mouse events into panel clicks, pans
 * and zooms. The placement in cpanel_view links the two: drawing maps panel units to view pixels
 * by scale and offset, and the mouse code applies the inverse. A press on the panel records a
 * drag, motion acts on it, and the release ends it. The panel's own size comes from the box in
 * window_table[1], which must be set before anything is measured.
 */
#include "shell/cpanel_in_view.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>

#include "command/line_executor.h"
#include "core/display_requests.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "render/window_table.h"
#include "shell/panel_input.h"
#include "shell/panel_pages.h"
#include "shell/panel_widgets.h"
#include "shell/panel_window.h"
#include "shell/txt_objects.h"

CpanelInView cpanel_view;
const char* const kSideBySideStereoScript = "sstereo-init.sks";

namespace {
enum class Drag { none, widget, pan, zoom };
// The placement, panel point and mouse position at the press. Pan and zoom are worked out from
// these and not from the last motion, so moving back to the start restores the placement.
struct DragState {
  Drag mode = Drag::none;
  double scale = 0, ox = 0, oy = 0, px = 0, py = 0;
  int x = 0, y = 0;
} drag;
bool drawn_once = false;

// A pixel size of zero would make the panel's pixel scales divide by zero.
constexpr double kMinScale = 0.25, kMaxScale = 16.0;

double panel_width() { return window_table[1].xmax - window_table[1].xmin; }
double panel_height() { return window_table[1].ymax - window_table[1].ymin; }
double view_height() {
  const WindowRecord& v = window_table[0];
  return v.viewport_height > 0 ? v.viewport_height : v.height;
}

// When the panel window was never opened (start-up with "-sstereo"), the panel gets its box
// of panel units and its Main page here.
void prepare_panel() {
  WindowRecord& w = window_table[1];
  // A box wider than 2.5 counts as already set up, so calling this again changes nothing.
  if (w.xmax - w.xmin > 2.5) return;
  w.xmin = w.ymin = 0;
  w.xmax = kPanelWidth;
  w.ymax = kPanelWidth * 827.0 / 429.0;
  cpanel_on = 1;
  install_cpanel_page_hooks();
  select_cpanel_page(1, 1);
}

// Must follow each change of scale; a pan leaves the size in pixels as it was.
void tell_panel_size() { set_cpanel_view_size(panel_width() * cpanel_view.scale, panel_height() * cpanel_view.scale); }
}  // namespace

void draw_cpanel_in_view(bool own_overlay) {
  if (!graphics_on) return;
  if (!drawn_once) {
    drawn_once = true;
    prepare_panel();
    tell_panel_size();
  }
  if (own_overlay) begin_txt_overlay();
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  // Panel point p lands at offset + scale * p: with ox 10 and scale 2, panel x 5 is drawn at view
  // x 20.
  glTranslated(cpanel_view.ox, cpanel_view.oy, 0.4);
  glScaled(cpanel_view.scale, cpanel_view.scale, -0.3);
  glColor4d(0, 0, 0.25, 0.6);
  glBegin(GL_QUADS);
  glVertex3d(0, 0, -0.1);
  glVertex3d(panel_width(), 0, -0.1);
  glVertex3d(panel_width(), panel_height(), -0.1);
  glVertex3d(0, panel_height(), -0.1);
  glEnd();
  draw_cpanel_widgets();
  glPopMatrix();
  if (own_overlay) end_txt_overlay();
}

bool cpanel_in_view_mouse(double* px_out, double* py_out, int button, int state, int x, int y) {
  const double s = cpanel_view.scale;
  // GLUT counts y down from the top while the panel's offset counts up from the bottom, hence the
  // flip by the view height.
  const double px = (x - cpanel_view.ox) / s, py = (view_height() - y - cpanel_view.oy) / s;
  *px_out = px;
  *py_out = py;
  const bool inside = px >= 0 && px <= panel_width() && py >= 0 && py <= panel_height();
  if (state == GLUT_UP) {
    const Drag was = drag.mode;
    drag.mode = Drag::none;
    // A release whose press the panel did not take is left to the view's other handlers.
    if (was == Drag::none) return false;
    // A widget press always hears its release, so that no button stays held.
    if (inside || was == Drag::widget) {
      release_cpanel_in_view(px, py);
      request_view_redisplay();
      par::dirty = 1;
    }
    return inside;
  }
  if (!inside) return false;
  drag = DragState{Drag::none, s, cpanel_view.ox, cpanel_view.oy, px, py, x, y};
  if (button == GLUT_RIGHT_BUTTON) {
    drag.mode = Drag::zoom;
  } else if (button == GLUT_MIDDLE_BUTTON) {
    drag.mode = Drag::pan;
  } else if (button == GLUT_LEFT_BUTTON) {
    drag.mode = cpanel_view_mouse(button, state, px, py) ? Drag::widget : Drag::pan;
  }
  // Other buttons over the panel are taken as well, but start no drag.
  return true;
}

bool cpanel_view_drag_active() { return drag.mode != Drag::none; }

void place_cpanel_in_view(double scale, double ox, double oy) {
  // clamp would let a NaN scale through, and the mouse code divides by the scale.
  if (!std::isfinite(scale) || !std::isfinite(ox) || !std::isfinite(oy)) return;
  prepare_panel();
  cpanel_view.scale = std::clamp(scale, kMinScale, kMaxScale);
  cpanel_view.ox = ox;
  cpanel_view.oy = oy;
  tell_panel_size();
  request_view_redisplay();
}

void drag_view_cpanel(int x, int y) {
  switch (drag.mode) {
    case Drag::widget: {
      const double s = cpanel_view.scale;
      drag_cpanel_in_view((x - cpanel_view.ox) / s, (view_height() - y - cpanel_view.oy) / s);
      break;
    }
    case Drag::pan:
      cpanel_view.ox = drag.ox + (x - drag.x);
      cpanel_view.oy = drag.oy - (y - drag.y);
      break;
    case Drag::zoom: {
      // 300 pixels to the right double the scale and 300 to the left halve it, within the limits.
      const double s = std::clamp(drag.scale * std::pow(2.0, (x - drag.x) / 300.0), kMinScale, kMaxScale);
      cpanel_view.scale = s;
      // Keeps the pressed point under the mouse. With scale 2, ox 10 and px 5 it lies at 20; at
      // scale 4, ox becomes 10 + (2 - 4) * 5 = 0, and 0 + 4 * 5 is 20 again.
      cpanel_view.ox = drag.ox + (drag.scale - s) * drag.px;
      cpanel_view.oy = drag.oy + (drag.scale - s) * drag.py;
      tell_panel_size();
      break;
    }
    case Drag::none: return;
  }
  request_view_redisplay();
}
