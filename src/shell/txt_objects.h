// Text objects: short texts and buttons drawn over the view after the scene, fixed in the
// window or following a bead, a component end or a 3-D point. They live in one list in
// creation order; new ones copy the settings below. `txt` (txt_command.cpp) makes and manages
// them; the overlay pass draws them, and the view's mouse offers every click to their buttons.
#pragma once
#include <list>
#include <string>

#include "core/vectors.h"

constexpr unsigned TXT_WINDOW = 0x2;
constexpr unsigned TXT_BEAD = 0x8;
constexpr unsigned TXT_COMP_FIRST = 0x10;
constexpr unsigned TXT_COMP_LAST = 0x20;
constexpr unsigned TXT_SPACE = 0x40;
constexpr unsigned TXT_VIEW_OFFSET = 0x200;
constexpr unsigned TXT_FILL = 0x1000;
constexpr unsigned TXT_KNOT_DEPENDENT = 0x2000;
constexpr unsigned TXT_SELECT = 0x4000;
constexpr unsigned TXT_SELECTED = 0x8000;
constexpr unsigned TXT_HIDDEN = 0x10000;
constexpr unsigned TXT_CODE_TEXT = 0x20000;
constexpr unsigned TXT_SILENT = 0x40000;
constexpr unsigned TXT_TIMER = 0x80000;
// The group of the crossing labels.
constexpr const char* CROSSING_LABEL_GROUP = "1849920988";

struct TxtColour {
  double r = 1, g = 1, b = 1, a = 1;
  bool operator==(const TxtColour&) const = default;
};

struct TxtObject {
  int id = 0;
  std::string group;
  std::string text;
  Vec3 view_offset{};
  Vec3 align_offset{};
  double width_pad = 0;
  Vec3 position{};
  TxtColour colour, fill_colour, border_colour, selected_colour, selected_fill_colour;
  double margin_left = 0, margin_right = 0, margin_top = 0, margin_bottom = 0;
  double anchor_x = 0, anchor_y = 0;
  double hide_delay = 0;
  void* font = nullptr;
  unsigned mode = 0;
  int width = 0;
  int anchor_index = 0;
  double bead_fraction = 0;
  std::string command;  // empty: not a button
  double expire_time = 0, awake_time = 0, timer_start = 0;
  double fixed_width = 0;
  int alignment = 0;  // the alignment in force at creation: 0 left, 1 right, 2 centre
};

struct TxtSettings {
  int font_number = 3;
  double lifetime = 1.08e12;
  TxtColour colour{1, 1, 1, 1};
  TxtColour fill_colour{0.25, 0.41, 0.88, 0.6};
  TxtColour border_colour{0, 0, 0, 1};
  TxtColour selected_colour{0, 0, 0, 1};
  TxtColour selected_fill_colour{1.0, 0.73, 0.0, 0.7};
  double default_alpha = 1.0;
  double fixed_width = -1.08;
  double hspace = 5.0;
  double lineskip = 25.0;
  double awake_delay = -1.08;
  bool awake_from_timer = false;
  double hide_delay = 5.2;
  double cursor_hide_delay = 10222333.0;
  double depth = 0.05;
  int alignment = 0;
  std::string group = "0";
  unsigned extra_mode = 0;
  Vec3 view_offset{};
  bool fill = false, select = false, silent = false, clobber = false, border = false, autohide = false;
  char space_char = 0;
  bool xing_labels = false;
  bool overlay_on = false;
};

extern std::list<TxtObject> txt_objects;
extern TxtSettings txt_settings;
extern int txt_redraws_suppressed;
extern bool txt_buttons_exist;
extern double txt_last_mouse_activity;

// Creation and removal; create returns the new object, or null after a complaint.
TxtObject* create_txt_object(unsigned mode, int index, const std::string& text, const std::string& command,
                             const std::string* xspec, const std::string* yspec, double t, double x, double y,
                             double z);
void delete_txt_object(std::list<TxtObject>::iterator it);
void txt_delete_flagged();
void txt_delete_group(int group);
void txt_delete_group_named(const std::string& group);
void txt_init();
void txt_push_or_pop_state(bool push);
void txt_redisplay();
// Recomputes the width (and with a fixed width the pad) after a change of text.
void txt_measure(TxtObject& o);
// The pending y of the next "a" placement (`txt set ypos`).
void txt_set_pending_y(double y);

void txt_render_all();
void txt_render_aux(TxtObject& o, double now);
bool txt_button_mouse(int button, int state, int x, int y);
void note_mouse_activity(int x, int y);
void run_txt_button(TxtObject& o);
// Starts or stops the cursor hiding of autohide: the passive-motion listener and the delay.
void apply_txt_autohide();
// The overlay's begin and end: a pixel projection over the whole view.
void begin_txt_overlay();
void end_txt_overlay();

void bracket_xing_labels(int on);
void txt_label_xing(int sign, int number, double x, double y, double angle);
void txt_show_lk_tw_wr(int lk2, int tw2, int wr2);
void mark_xing_strand(int crossing, int strand);
void get_txt_position(double out[3], int id);
void txt_show_hover_label(const char* text, double x, double y);
