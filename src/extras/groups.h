// Component groups: the current link captured as two states (the first half of its
// components and the second half), shown by group scenery objects as a wire figure that
// morphs from the first state to the second, turns about axes and stands at a position of
// its own. The `group` command makes and steers them; it works without graphics.
#pragma once
#include <array>
#include <string>
#include <vector>

#include "core/command_args.h"
#include "core/vectors.h"

// The index that stands for a name not found; indices below it are usable.
constexpr int kNoGroup = 10123;

struct ComponentGroup {
  std::string name;  // empty: a free record
  int state_count = 0;
  int total_beads = 0, total_components = 0;
  int components_per_state = 0, beads_per_state = 0;
  double state = 0;
  std::vector<Vec3> state_positions;  // the first state's beads, then the second state's
  std::vector<int> bead_counts;       // of each captured component
  std::vector<Vec3> current_positions;
  std::vector<std::array<double, 3>> colours;  // of each captured component
  Vec3 axis;
  double angle = 0;
  double rotation_rate = 0, rotation_phase = 0, rotation_angle = 0;
  Vec3 rolling_axis{0, 0, 1};
  double last_update_time = 0;
  double radius = 0;
  Vec3 position, current_position;
  double transition_start = 0, transition_width = 0;
};

// The table; empty until the first add after start or "init".
extern std::vector<ComponentGroup> group_table;
extern int group_count;
// Set by the first add after start or "init" (the table then grows as groups are added).
extern bool group_table_allocated;
extern double group_line_width;

// Captures the link as a group of that many states; false after a complaint (the link stays).
bool add_group(const std::string& name, int states);
int find_group(const std::string& name);
bool group_exists(int index);
// The morph and turn of one group at time now (what each draw does before drawing).
void update_group(int index, double now);
void draw_group(int index);
bool get_group_position(int index, Vec3& out);
double group_roll_distance(int index, double since);
void list_groups();
void reset_groups();
// The scenery options "knot" (relative 0) and "oknot" (relative 1).
bool add_group_scenery_object(const CommandArgs& a, bool relative);
void cull_group_objects(double y);
void group_command(CommandArgs& a);
void register_group_commands();
