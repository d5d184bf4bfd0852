/*
 * Draws the editing aids over the finished view: the selected component's wireframe, handles,
 * markers for what the mouse hovers over or drags, and lines of text. draw_selection_overlay sets
 * up a projection in window pixels and restores the GL state afterwards; the helpers rely on that
 * projection. Points in object space go through window_point first, so marker sizes are in pixels
 * while positions follow the scene.
 */
#include "shell/edit_overlay.h"

#include <GL/freeglut.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "construct/edit.h"
#include "construct/edit_services.h"
#include "construct/select.h"
#include "core/knot_store.h"
#include "core/program_mode.h"
#include "render/window_table.h"
#include "shell/text_drawing.h"

namespace {
void colour(double r, double g, double b) { glColor3d(r, g, b); }

// Drops the depth of the projected point: the overlay is flat and drawn without a depth test. Call
// it between glBegin and glEnd.
void vertex(const Vec3& object) {
  const Vec3 w = window_point(object);
  glVertex2d(w.x, w.y);
}

// The radius is added after projection, so the circle stays round and keeps its size however far
// away the point is.
void circle_at(const Vec3& object, double radius, bool filled = false) {
  const Vec3 w = window_point(object);
  glBegin(filled ? GL_POLYGON : GL_LINE_LOOP);
  for (int k = 0; k < 20; ++k) {
    const double a = 2 * M_PI * k / 20;
    glVertex2d(w.x + radius * std::cos(a), w.y + radius * std::sin(a));
  }
  glEnd();
}

void segment(const Vec3& a, const Vec3& b) {
  glBegin(GL_LINES);
  vertex(a);
  vertex(b);
  glEnd();
}

// A cylinder is known by the bead it starts from: cylinder i runs from bead i to bead_next[i].
void cylinder_highlight(int i) {
  glLineWidth(5);
  segment(bead_positions[i], bead_positions[bead_next[i]]);
  glLineWidth(1);
}

// The beads of a component lie at consecutive indices from first to last; a closed one also gets
// the edge from last back to first.
void component_wireframe(int c) {
  const ComponentRecord& r = component_table[c];
  glBegin(r.closed ? GL_LINE_LOOP : GL_LINE_STRIP);
  for (int b = r.first; b <= r.last; ++b) vertex(bead_positions[b]);
  glEnd();
}

void loop_preview() {
  Vec3 centre, u, v;
  double radius = 0;
  loop_frame(hover_kind, hover_index, centre, u, v, radius);
  const int n = edit_settings.loop_beads;
  colour(0.2, 1, 0.2);
  glBegin(GL_LINE_LOOP);
  for (int k = 0; k < n; ++k) {
    // The beads are spread evenly on the circle spanned by u and v: with 8 beads they stand 45
    // degrees apart.
    const double a = 2 * M_PI * k / n, cu = radius * std::cos(a), sv = radius * std::sin(a);
    vertex(Vec3{centre.x + cu * u.x + sv * v.x, centre.y + cu * u.y + sv * v.y, centre.z + cu * u.z + sv * v.z});
  }
  glEnd();
}

// The angle marks of a hovered bead that is not an open end: the edge angle between the
// directions to its neighbours (bit 4), and the turning angle from the incoming direction on
// (bit 5).
void angle_marks(int i) {
  if (is_open_end(i)) return;
  const Vec3 &b = bead_positions[i], &p = bead_positions[bead_prev[i]], &q = bead_positions[bead_next[i]];
  Vec3 to_prev, to_next, ahead;
  subtract_vector(to_prev, p, b);
  subtract_vector(to_next, q, b);
  // The fan stays short of both neighbours: at distances 1 and 2 its radius is 0.4. Zero means a
  // neighbour coincides with the bead, so there is no direction to measure from.
  const double r = 0.4 * std::min(compute_length(to_prev), compute_length(to_next));
  if (r <= 0) return;
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  if (edit_show_flags & 16) {
    glColor4d(1, 0.8, 0.6, 0.5);
    draw_edit_fan(b, to_prev, to_next, r);
  }
  if (edit_show_flags & 32) {
    // Reversing the direction to the previous bead gives the course straight on, from which the
    // turn is measured. The smaller radius keeps this fan distinct from the edge angle's.
    negate_vector(ahead, to_prev);
    glColor4d(0.6, 0.8, 1, 0.5);
    draw_edit_fan(b, ahead, to_next, 0.7 * r);
  }
  glDisable(GL_BLEND);
}

void hover_markers() {
  const double marker = 10.0 * select_scale;
  const int dragged = dragged_bead_now();
  // Indices are checked against bead_count before they are used on the bead arrays.
  if (dragged >= 0 && dragged < bead_count) {
    // Red marks where the dragged bead is now, yellow the point it is being pulled towards.
    colour(1, 0, 0);
    circle_at(bead_positions[dragged], marker);
    colour(1, 1, 0);
    circle_at(drag_target_point(), marker);
  }
  if (join_candidates[0] >= 0 && join_candidates[1] >= 0 && join_candidates[0] < bead_count &&
      join_candidates[1] < bead_count) {
    colour(0.2, 1, 0.2);
    glLineWidth(3);
    segment(bead_positions[join_candidates[0]], bead_positions[join_candidates[1]]);
    glLineWidth(1);
  }
  // From here on hover_index is used as a bead index, either the bead itself or the start of a
  // cylinder.
  if (hover_kind == kHoverHandle || hover_index < 0 || hover_index >= bead_count) return;
  const int i = hover_index;
  const bool bead = hover_kind == kHoverBead;
  // While a flex preview drawer is set, the flex markers are shown whatever the current action is.
  switch (flex_preview_drawer ? static_cast<int>(kEditFlex) : edit_action) {
    case kEditMove:
    case kEditLength:
      colour(bead ? 1 : 0, bead ? 0.8 : 1, bead ? 0.5 : 1);
      if (bead) circle_at(bead_positions[i], marker);
      else cylinder_highlight(i);
      if (bead && edit_action == kEditMove) angle_marks(i);
      break;
    case kEditDelete:
      colour(1, 0.6, 0);
      if (bead) circle_at(bead_positions[i], marker, true);
      else cylinder_highlight(i);
      break;
    case kEditSplit:
      if (!bead) {
        colour(1, 1, 0);
        cylinder_highlight(i);
      }
      break;
    case kEditLoop:
      loop_preview();
      break;
    case kEditFlex:
      if (bead && can_flex_bead(i)) {
        const Vec3 &p = bead_positions[bead_prev[i]], &q = bead_positions[bead_next[i]], &b = bead_positions[i];
        // The bead's mirror image through the midpoint of its neighbours: p (0,0,0), q (2,0,0) and
        // b (1,1,0) give (1,-1,0). The two edge lengths swap places, so neither neighbour has to
        // move.
        const Vec3 to{p.x + q.x - b.x, p.y + q.y - b.y, p.z + q.z - b.z};
        colour(1, 1, 1);
        circle_at(b, marker);
        colour(1, 0.6, 0);
        circle_at(to, marker);
        segment(p, to);
        segment(q, to);
      }
      break;
    default:
      if (bead) {
        colour(1, 1, 1);
        circle_at(bead_positions[i], marker);
      }
      break;
  }
}

void component_handles() {
  for (int c = 0; c < component_count; ++c) {
    // A selected component's handle is filled, the others are outlined.
    const bool selected = (component_table[c].flags & kComponentSelected) != 0;
    colour(1, 1, 0.4);
    circle_at(component_handle_position(component_table[c].first), 6.0 * select_scale, selected);
  }
}

void text_lines(int width) {
  const EditHoverText t = describe_edit_hover();
  const int height = pick_window_height();
  colour(1, 0.8, 0.6);
  // Info lines run down from the top left corner, at height - 20, height - 35 and so on; help
  // lines are centred and run down from y 75.
  for (std::size_t k = 0; k < t.info.size(); ++k)
    draw_string_8x13(t.info[k].c_str(), 20, height - 20 - 15.0 * static_cast<double>(k), 0);
  colour(1, 0.9, 0.8);
  for (std::size_t k = 0; k < t.help.size(); ++k) {
    const int w = bitmap_string_width(GLUT_BITMAP_8_BY_13, t.help[k].c_str());
    draw_string_8x13(t.help[k].c_str(), (width - w) / 2.0, 75 - 15.0 * static_cast<double>(k), 0);
  }
}
}  // namespace

// Fills the angle between a and b at the point, in the current colour. It needs the overlay's
// pixel projection, and draws nothing when either direction has no length.
void draw_edit_fan(const Vec3& point, const Vec3& a, const Vec3& b, double radius) {
  if (!graphics_on || compute_length(a) <= 0 || compute_length(b) <= 0) return;
  Vec3 u, w, perp;
  normalize_vector(u, a);
  normalize_vector(w, b);
  // Rounding can push the product of two unit vectors just past 1, where acos gives NaN.
  const double c = std::clamp(compute_dot_product(u, w), -1.0, 1.0), angle = std::acos(c);
  // The unit direction in the plane of a and b, at right angles to a, towards b.
  Vec3 along;
  mult_vector(along, u, c);
  subtract_vector(perp, w, along);
  // Parallel or opposite directions span no plane, so a straight chain gets no fan.
  if (compute_length(perp) <= 1e-12) return;
  normalize_vector(perp, perp);
  // The number of slices grows with the angle: a right angle gets floor(10.2 * 1.5708) = 16, and a
  // tiny one still gets 2.
  const int n = std::max(2, static_cast<int>(std::floor(10.2 * angle)));
  glBegin(GL_TRIANGLE_FAN);
  vertex(point);
  for (int k = 0; k <= n; ++k) {
    const double t = angle * k / n;
    // t = 0 points along a and t = angle along b, with the steps between them on the arc.
    vertex(Vec3{point.x + radius * (std::cos(t) * u.x + std::sin(t) * perp.x),
                point.y + radius * (std::cos(t) * u.y + std::sin(t) * perp.y),
                point.z + radius * (std::cos(t) * u.z + std::sin(t) * perp.z)});
  }
  glEnd();
}

void draw_selection_overlay() {
  if (!graphics_on) return;
  // The wireframe depends on the selection mode alone, so it can appear without the edit
  // callbacks.
  const bool wireframe = selection_mode == 4 && selected_component >= 0 && selected_component < component_count;
  if (!wireframe && !edit_callbacks_installed) return;
  int width = 0, height = 0;
  view_window_size(&width, &height);
  if (width <= 0 || height <= 0) return;
  glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  glDisable(GL_LIGHTING);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_TEXTURE_2D);
  glMatrixMode(GL_PROJECTION);
  glPushMatrix();
  glLoadIdentity();
  // One unit is one pixel with the origin at the lower left, the coordinates that vertex and
  // circle_at draw in.
  glOrtho(0, width, 0, height, -1, 1);
  glMatrixMode(GL_MODELVIEW);
  glPushMatrix();
  glLoadIdentity();
  if (wireframe) {
    colour(1, 1, 1);
    component_wireframe(selected_component);
  }
  if (edit_callbacks_installed) {
    if (edit_show_flags & 8) component_handles();
    hover_markers();
    text_lines(width);
  }
  // glPopMatrix acts on the stack of the current mode, so each mode is chosen before its pop.
  // Modelview comes last and is the mode left behind.
  glMatrixMode(GL_PROJECTION);
  glPopMatrix();
  glMatrixMode(GL_MODELVIEW);
  glPopMatrix();
  glPopAttrib();
}
