// The window table: every window the program opens has a record here, and drawing and the
// shell address windows through it (the floors below ask through core/display_requests.h).
// Slot 0 the view ("arena"), 1 the control panel, 2 the Command Window, 3 the root window in
// root mode, 4 to 9 unused.
#pragma once
#include <array>
#include <map>
#include <string>
#include <vector>

constexpr int kWindowNotCreated = 10221022;
constexpr int kWindowSlots = 10;
constexpr int kAllWindows = 4005;     // the pseudo-slot of the name "all"
constexpr int kNoSuchWindow = 1022;   // window_index_by_name of an unknown name

struct WindowRecord {
  int id = kWindowNotCreated;
  int x = 0, y = 0;
  int width = 0, height = 0;
  int viewport_width = 0, viewport_height = 0;
  double pixel_scale_x = 1.0, pixel_scale_y = 1.0;
  int open = 0;
  double xmin = -1, ymin = -1, xmax = 1, ymax = 1;
  std::string name;
};

extern std::array<WindowRecord, kWindowSlots> window_table;
// For each slot, the routine that draws its window's frame into the back buffer without
// showing it (the view's and the Command Window's are installed at start-up); reads of a
// window's pixels draw through it first, so that they read a frame, never a stale buffer.
extern std::array<bool (*)(), kWindowSlots> window_frame_drawers;
extern const std::map<std::string, int> window_names;
extern const std::vector<std::string> layout_screen_sizes;
extern int screen_size[4];
extern int view_size;
extern double view_aspect;

// Every slot "not created", closed, named "Window #N".
void reset_window_table();
int screen_width(int override_width);
int screen_height(int override_height);
int window_index_by_name(const std::string& name, bool quiet);

// Sets the title of a slot's window, or of the view, panel and Command Window for kAllWindows.
// Subwindows of the root window have no title of their own: in root mode the title of the
// view goes to the root window.
void set_window_title(int slot, const std::string& title);
void redisplay_window(int slot);
void redisplay_view();
void redisplay_view_alt();
void post_redisplay();
// The view's redraw alone, without marking the link dirty.
void post_view_redisplay();
// True while the view window exists and is open.
bool view_window_open();

// Makes the window of a slot current; false (and nothing done) without graphics, for a slot
// out of range or one whose window is not open.
bool make_window_current(int slot);
inline bool make_view_current() { return make_window_current(0); }

// Display lists, textures and shader programs belong to the GL context they are made in, and
// everything drawn with them is drawn in the view's. A command runs with the window it came
// from current (the Command Window for a typed line, the panel for a button, the view for a
// bound key), so whatever makes, changes or frees such an object holds a ViewContext for the
// time: the view is current meanwhile, and the window that was current is current again
// afterwards. `ready` is false without graphics and while the view is not open (the view is
// not current then).
class ViewContext {
 public:
  ViewContext();
  ~ViewContext();
  ViewContext(const ViewContext&) = delete;
  ViewContext& operator=(const ViewContext&) = delete;
  bool ready() const { return ready_; }

 private:
  int previous_ = 0;
  bool ready_ = false;
};
// The view's size in pixels: the window's while it is open, else the size a view window
// would have on a 1440 x 900 screen, so that headless runs compute with a real shape.
void view_window_size(int* width, int* height);
