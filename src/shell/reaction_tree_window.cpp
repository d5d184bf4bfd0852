/*
 * Draws a tree of labelled nodes with OpenGL calls and turns mouse events into panning, edge
 * selection and a solver run. Reshaping sets the matrices and lays the nodes out, and both the
 * drawing and the hit test read those stored positions, so a layout has to come before either. The
 * shared pan offset moves the whole tree without a new layout. Hovering picks a child node to
 * stand for the edge to its parent, and a button release hands that edge's two fractions to the
 * solver.
 */
#include "shell/reaction_tree_window.h"

#include <GL/freeglut.h>

#include <cmath>
#include <string>

#include "core/messages.h"
#include "core/vectors.h"
#include "render/camera.h"
#include "render/window_table.h"
#include "shell/console.h"
#include "shell/interaction_modes.h"
#include "shell/panel_widgets.h"
#include "shell/text_drawing.h"
#include "tangle/tsolver.h"

int tree_node_count = 0;

namespace {
constexpr double kPi = 3.14159265358979323846;
// Both are taken at the press, so each drag position is worked out from the start and no rounding
// adds up.
Vec3 drag_start_pan{}, drag_start_pointer{};

// Depth, not drawing order, layers the picture when depth testing is on: label at -0.2, box at
// -0.1, edges at 0.2 behind both.
void draw_node(const ReactionNode* n) {
  glColor3d(1, 1, 1);
  draw_string_8x13(n->label.c_str(), n->position.x + n->label_offset.x, n->position.y + n->label_offset.y, -0.2);
  glColor3d(0.1, 0.25, 0.4);
  const double x1 = n->position.x + n->box_low.x, y1 = n->position.y + n->box_low.y;
  const double x2 = n->position.x + n->box_high.x, y2 = n->position.y + n->box_high.y;
  glBegin(GL_QUADS);
  glVertex3d(x1, y1, -0.1);
  glVertex3d(x2, y1, -0.1);
  glVertex3d(x2, y2, -0.1);
  glVertex3d(x1, y2, -0.1);
  glEnd();
  ++tree_node_count;
  for (const ReactionNode* c : n->children) {
    glColor3d(0.2, 0.5, 0.8);
    glBegin(GL_LINES);
    glVertex3d(n->position.x, n->position.y, 0.2);
    glVertex3d(c->position.x, c->position.y, 0.2);
    glEnd();
    draw_node(c);
  }
}

// Needs x = 0 in mid-window, so it is called after the pan has been popped.
void centred_line(const std::string& text, double y) {
  const double w = glutBitmapLength(GLUT_BITMAP_8_BY_13, reinterpret_cast<const unsigned char*>(text.c_str()));
  draw_string_8x13(text.c_str(), -w / 2, y, 0);
}

// A later match overwrites an earlier one, so where edges meet the last visited wins. The root is
// never chosen, as only children are assigned.
void select_near(ReactionNode* n, const Vec3& point) {
  for (ReactionNode* c : n->children) {
    if (is_point_near_segment_2d(n->position, c->position, point, 5.0)) selected_reaction_node = c;
    select_near(c, point);
  }
}
}  // namespace

void layout_reaction_tree(ReactionNode* node, double x, double y, double direction, double spread) {
  if (!node) return;
  const double w = console_font_string_width(node->label.c_str());
  node->position = {x, y, 0};
  node->label_offset = {-w / 2, -5, 0};
  node->box_low = {-(w / 2 + 7), -12, 0};
  node->box_high = {w / 2 + 7, 12, 0};
  if (node->children.empty()) return;
  // Four children over a full circle get steps of 90 degrees, at -180, -90, 0 and 90; the far end
  // stays free, since there it would coincide with the first.
  const double step = spread / static_cast<double>(node->children.size());
  double a = direction - spread / 2;
  for (ReactionNode* c : node->children) {
    layout_reaction_tree(c, x + 102.2 * std::cos(a), y + 102.2 * std::sin(a), a, kPi / 2);
    a += step;
  }
}

void reshape_reaction_tree(int w, int h) {
  if (!make_view_current()) return;
  if (w == 0) {
    w = glutGet(GLUT_WINDOW_WIDTH);
    h = glutGet(GLUT_WINDOW_HEIGHT);
  }
  pick_matrices_stale = 2;
  WindowRecord& view = window_table[0];
  // Uses the old height, so it must precede the update below: growing from 600 to 800 lifts the
  // tree by 100.
  if (tree_pan.x != kTreePanUnplaced)
    tree_pan.y += (h - view.height) / 2.0;
  else
    tree_pan = {0, h / 2.0, 0};
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  // Near 1 and far -1 leave z unchanged as depth, so smaller z is nearer.
  glOrtho(-w / 2.0, w / 2.0, 0, h, 1, -1);
  glViewport(0, 0, w, h);
  view.width = w;
  view.height = h;
  layout_reaction_tree(reaction_root, 0, 0, 0, 2 * kPi);
}

bool draw_reaction_tree_frame() {
  tree_node_count = 0;
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_LIGHTING);
  glPushMatrix();
  glTranslated(tree_pan.x, tree_pan.y, 0);
  if (reaction_root) draw_node(reaction_root);
  glColor3d(1, 1, 1);
  const ReactionNode* s = selected_reaction_node;
  // At z = 0 the highlight covers the plain edge but stays behind the boxes.
  if (s && s->parent) {
    glBegin(GL_LINES);
    glVertex3d(s->position.x, s->position.y, 0);
    glVertex3d(s->parent->position.x, s->parent->position.y, 0);
    glEnd();
  }
  glPopMatrix();
  if (s && s->parent) {
    centred_line(format_text("click mouse to set A/B to %d/%d and Z/V to %d/%d", s->parent->p, s->parent->q, s->p, s->q),
                 30);
    centred_line("and to find solutions", 15);
  } else {
    centred_line(format_text("%d node%s", tree_node_count, tree_node_count >= 2 ? "s" : ""), 30);
    centred_line("(use mouse to drag tree)", 15);
  }
  glEnable(GL_LIGHTING);
  return true;
}

void display_reaction_tree() {
  draw_reaction_tree_frame();
  glutSwapBuffers();
}

void reaction_tree_mouse(int, int state, int x, int y) {
  if (state == GLUT_DOWN) {
    drag_start_pan = tree_pan;
    drag_start_pointer = {static_cast<double>(x), static_cast<double>(y), 0};
    return;
  }
  const ReactionNode* s = selected_reaction_node;
  if (!s || !s->parent) return;
  SolverSettings& v = solver_settings;
  v.A = s->parent->p, v.B = s->parent->q, v.Z = s->p, v.V = s->q;
  update_solvable_flag();
  refresh_cpanel();
  set_interaction_mode(kModeNormal);
  run_tangle_solver();
}

void reaction_tree_motion(int x, int y) {
  tree_pan.x = x - drag_start_pointer.x + drag_start_pan.x;
  // Window y runs downwards and tree y upwards, hence the reversed difference.
  tree_pan.y = drag_start_pointer.y - y + drag_start_pan.y;
  glutPostRedisplay();
}

void reaction_tree_passive_motion(int x, int y) {
  const ReactionNode* before = selected_reaction_node;
  selected_reaction_node = nullptr;
  // Window pixels to the tree's frame, whose x = 0 is the middle of the window.
  const Vec3 point{x - window_table[0].width / 2.0 - tree_pan.x, window_table[0].height - y - tree_pan.y, 0};
  // In an 800 by 600 window with pan (0, 300), pixel (500, 200) becomes (100, 100).
  if (reaction_root) select_near(reaction_root, point);
  if (selected_reaction_node != before) glutPostRedisplay();
}
