// When relax_step runs and how often: idle-driven runs with graphics (one step per idle call),
// synchronous runs inside a command otherwise, frame-limited runs, the bead limit of
// interactive runs, the displacement-bounded run of rmsgo and the trace image.
#pragma once
#include <string>

#include "core/command_args.h"

extern int relax_steps_left;
extern int relax_bead_limit;  // most beads relaxed with graphics; 3000
extern double bead_limit_message_time;
extern double relax_frame_interval;
extern double last_limited_step_time;
extern double rmsgo_timeout;
extern int rmsgo_verbose;
extern double rmsgo_start_time;

// What the driver asks of the control panel; called only when set.
struct RelaxationShellHooks {
  void (*draw_control_panel)() = nullptr;  // draws the panel, then the view is current again
};
extern RelaxationShellHooks relax_shell_hooks;
// The relaxation draws the control panel before each batch of steps while this is on.
extern int cpanel_idle_draw;

inline constexpr int kEndlessRun = 2000000000;

void start_relaxation(int n);
// n steps (at least one) at once, for a command that relaxes on its way: unlike a typed run it
// says nothing of its progress, nor that no bead moved.
void run_relaxation_steps(int n);
void relax_until(int n, double seconds);
void start_limited_relaxation(int n);
// The idle callbacks of interaction modes 1 and 13.
void relax_idle();
void relax_idle_limited();
// 1 when the run must not start (too many beads for an interactive run).
int check_relax_bead_limit();
// The control panel's "go" toggle, bound to relax_running.
void relax_button_changed(int n);
// sqrt of the summed squared distances of the beads from bead_scratch; 0 with no beads.
double total_displacement();

void register_relaxation_commands();
