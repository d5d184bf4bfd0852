// Mouse editing in the view: the press, motion and passive-motion callbacks that move, delete,
// cut, split, lengthen and flex beads and cylinders, add rings, drag beads while the link
// relaxes (the drag force pulls them towards the target) and join open ends dropped onto one
// another; and the view keys that choose the action while they are held. Picking comes from
// select.h; the shell installs the window callbacks that call these.
#pragma once
#include <string>
#include <vector>

#include "core/vectors.h"

enum EditAction {
  kEditMove = 1,
  kEditDelete = 2,
  kEditSplit = 4,
  kEditLoop = 8,
  kEditLength = 16,
  kEditFlex = 32,
  kEditPivot = 64,
  kEditPullIn = 16384,
  kEditPullOut = 32768,
  kEditDrag = 65536
};

extern int edit_action;
extern int mouse_edit_on;
extern int mouse_button_up;
extern int pressed_index, pressed_kind;
extern int hover_bead, hover_cylinder;
extern int join_candidates[2];
extern int key_released_in_drag;
extern int edit_callbacks_installed;

void set_mouse_edit_mode(int on);
void install_mouse_edit_callbacks(int on);
// The window's own callbacks were replaced (a change of interaction mode): editing is off.
void note_edit_callbacks_replaced();
void handle_edit_mode_key(unsigned char key, int down, int x, int y);
void edit_mouse(int button, int state, int x, int y);
void edit_motion(int x, int y);
void edit_passive_motion(int x, int y);
void find_join_candidates();
// The ring the add-loop action builds at bead or cylinder i.
void loop_frame(int kind, int i, Vec3& centre, Vec3& u, Vec3& v, double& radius);
// The text of the editing feedback for what is under the mouse: information lines (top left)
// and help lines (centred at the bottom, only with bit 0 of edit_show_flags).
struct EditHoverText {
  std::vector<std::string> info, help;
};
EditHoverText describe_edit_hover();
// The bead being dragged (-1 none) and the point it is pulled towards.
int dragged_bead_now();
Vec3 drag_target_point();
// The pivot action's current worm segment (null none) and the angle it turns.
struct WormSegment;
const WormSegment* pivot_segment_now();
const char* pivot_angle_name();
void reset_mouse_editing();

void register_mouse_edit_commands();
