// The end-to-end road: the real skeinora started as a user starts it, on the X display the
// test runs on (xvfb-run gives one), with a fresh HOME and working folder. The harness finds
// the program's windows by their titles, types into them and presses keys (xdotool), captures
// a window's pixels as the X server holds them (XGetImage), waits for a file or a line of
// output with a time-out, and ends the program by its pid. Later graphics cases add to it.
#pragma once
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "../export/image_decoders.h"
#include "export/image_encoders.h"  // RgbPicture

extern char** environ;

namespace e2e {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// Every wait for a condition allows four times what a quiet machine needs: a loaded machine,
// cases side by side and the sanitizers slow the program down, and a wait ends as soon as its
// condition holds, so a passing case pays nothing for the margin.
inline constexpr double kPatience = 4.0;

inline std::string read_text(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs an outside program (xdotool, gs) to its end; its exit status, or -1.
inline int run_tool(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The environment of a program started here: this one's, with the given HOME and the
// program's own SKEINORA_HOME, and without DISPLAY unless it is kept.
inline std::vector<std::string> environment_with_home(const fs::path& home, bool keep_display = true) {
  std::vector<std::string> env = {"HOME=" + home.string(), "SKEINORA_HOME=" SKEINORA_RESOURCES};
  for (char** e = environ; *e; ++e) {
    const std::string v = *e;
    if (v.rfind("HOME=", 0) != 0 && v.rfind("SKEINORA_HOME=", 0) != 0 && (keep_display || v.rfind("DISPLAY=", 0) != 0))
      env.push_back(v);
  }
  return env;
}

struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
  bool viewable = false;
};

class Skeinora {
 public:
  // Starts the program in a fresh folder; `given` are files written into the working folder
  // first. The output is kept with -log (SKput.log) as well as on standard output.
  // `home_given` are files written into the fresh HOME (".Skeinora/pref.sks", say).
  explicit Skeinora(const std::vector<std::string>& args, const std::map<std::string, std::string>& given = {},
                    const std::map<std::string, std::string>& home_given = {}, const fs::path& home = {}) {
    char pattern[] = "/tmp/skeinora-e2e-XXXXXX";
    root_ = mkdtemp(pattern);
    work_ = root_ / "work";
    fs::create_directories(work_);
    home_ = home.empty() ? root_ / "home" : home;
    fs::create_directories(home_);
    for (const auto& [name, text] : given) {
      fs::create_directories((work_ / name).parent_path());
      std::ofstream(work_ / name, std::ios::binary) << text;
    }
    for (const auto& [name, text] : home_given) {
      fs::create_directories((home_ / name).parent_path());
      std::ofstream(home_ / name, std::ios::binary) << text;
    }
    // A busy server can refuse a connection for a moment; and a window that goes away while it
    // is looked at must not end the test (the default handler exits on BadWindow).
    static const bool quiet_errors = [] {
      XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
      return true;
    }();
    (void)quiet_errors;
    wait_until([&] { return (display_ = XOpenDisplay(nullptr)) != nullptr; }, 5);
    std::vector<std::string> all = {SKEINORA_BINARY, "-log"};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (const std::string& a : all) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    std::vector<std::string> env_text = environment_with_home(home_);
    std::vector<char*> envp;
    for (std::string& v : env_text) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, work_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, (root_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, (root_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (posix_spawn(&pid_, SKEINORA_BINARY, &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Skeinora() {
    if (pid_ > 0 && !finished()) {
      kill(pid_, SIGTERM);
      for (int k = 0; k < 50 && !finished(); ++k) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      if (!finished()) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
      }
    }
    if (display_) XCloseDisplay(display_);
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  Skeinora(const Skeinora&) = delete;
  Skeinora& operator=(const Skeinora&) = delete;

  bool started() const { return pid_ > 0 && display_; }
  const fs::path& work() const { return work_; }
  const fs::path& home() const { return home_; }
  // Ends the program as a user does, by typing exit; false when it did not end in time.
  bool quit(Window command_window) {
    type_line(command_window, "exit");
    return wait_until([&] { return finished(); }, 10);
  }
  // True once the program has ended (its status is then kept).
  bool finished() {
    if (ended_) return true;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      ended_ = true;
      status_ = status;
    }
    return ended_;
  }
  // Everything printed so far: the log of the Command Window, then standard output.
  std::string output() const { return read_text(work_ / "SKput.log") + read_text(root_ / "stdout.txt"); }
  std::string errors() const { return read_text(root_ / "stderr.txt"); }

  bool wait_for_output(const std::string& text, double seconds = 10) {
    return wait_until([&] { return output().find(text) != std::string::npos; }, seconds);
  }
  bool wait_for_file(const std::string& name, double seconds = 10) {
    return wait_until([&] { return fs::exists(work_ / name); }, seconds);
  }
  // True once done() holds, false when it still does not after the time (times kPatience).
  template <class Condition>
  static bool wait_until(Condition done, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds * kPatience);
    while (Clock::now() < end) {
      if (done()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return done();
  }

  // The top-level window with this title, once it is mapped; 0 when none came in time.
  Window window(const std::string& title, double seconds = 10) {
    Window found = 0;
    if (!display_) return 0;
    wait_until(
        [&] {
          found = find_by_title(DefaultRootWindow(display_), title);
          return found && geometry(found).viewable;
        },
        seconds);
    return found;
  }
  Geometry geometry(Window w) {
    Geometry g;
    XWindowAttributes a;
    if (!display_ || !XGetWindowAttributes(display_, w, &a)) return g;
    Window child;
    XTranslateCoordinates(display_, w, DefaultRootWindow(display_), 0, 0, &g.x, &g.y, &child);
    g.width = a.width;
    g.height = a.height;
    g.viewable = a.map_state == IsViewable;
    return g;
  }
  // The window's pixels as the server holds them, rows from the top.
  RgbPicture capture(Window w) {
    RgbPicture pic;
    if (!display_) return pic;
    XSync(display_, False);
    const Geometry g = geometry(w);
    XImage* image = XGetImage(display_, w, 0, 0, static_cast<unsigned>(g.width), static_cast<unsigned>(g.height),
                              AllPlanes, ZPixmap);
    if (!image) return pic;
    pic.width = g.width;
    pic.height = g.height;
    pic.rgb.reserve(static_cast<std::size_t>(3 * g.width * g.height));
    auto channel = [](unsigned long pixel, unsigned long mask) {
      int shift = 0;
      while (mask && !(mask & 1)) {
        mask >>= 1;
        ++shift;
      }
      return static_cast<std::uint8_t>(((pixel >> shift) & mask) * 255 / (mask ? mask : 1));
    };
    for (int y = 0; y < g.height; ++y)
      for (int x = 0; x < g.width; ++x) {
        const unsigned long p = XGetPixel(image, x, y);
        pic.rgb.push_back(channel(p, image->red_mask));
        pic.rgb.push_back(channel(p, image->green_mask));
        pic.rgb.push_back(channel(p, image->blue_mask));
      }
    XDestroyImage(image);
    return pic;
  }
  // The picture once the window has shown it twice alike, 150 ms apart: a frame asked for has
  // come (or none came within the time-out).
  RgbPicture settled_capture(Window w, double seconds = 5) {
    RgbPicture last = capture(w), now;
    wait_until(
        [&] {
          std::this_thread::sleep_for(std::chrono::milliseconds(150));
          now = capture(w);
          const bool same = now.width == last.width && now.height == last.height && now.rgb == last.rgb;
          last = now;
          return same;
        },
        seconds);
    return last;
  }
  // Types a line into a window (the Command Window takes it as typed) and ends it with Return.
  void type_line(Window w, const std::string& text) {
    const std::string id = std::to_string(w);
    run_tool({"xdotool", "windowfocus", "--sync", id});
    run_tool({"xdotool", "type", "--delay", "10", text});
    run_tool({"xdotool", "key", "Return"});
  }
  // Finds the control panel and the Command Window and waits for the line "e2e started" of
  // a start script (started_script below); false when any of them did not come.
  bool panel_and_command_up(Window& panel, Window& command) {
    panel = window("Skeinora Control Panel");
    command = window("Skeinora Command Window");
    return panel && command && wait_for_output("e2e started\n", 15);
  }
  // Types a line, then an echo of a fresh mark, and waits for the mark: the line has run.
  bool type_and_wait(Window w, const std::string& line) {
    type_line(w, line);
    const std::string mark = "ran line " + std::to_string(++lines_typed_);
    type_line(w, "echo " + mark);
    return wait_for_output(mark + "\n");
  }
  // Types the line, then an echo of a fresh marker, and waits for the marker: the output
  // printed since the line was typed (not reliable to the character, as the log and the
  // standard output are read one after the other).
  std::string type_and_collect(Window w, const std::string& line) {
    const std::size_t before = output().size();
    type_line(w, line);
    const std::string mark = "typed line " + std::to_string(++lines_typed_);
    type_line(w, "echo " + mark);
    last_mark_seen_ = wait_for_output(mark + "\n");
    const std::string out = output();
    const std::size_t end = out.find(mark + "\n", before);
    return end == std::string::npos ? out.substr(before) : out.substr(before, end - before);
  }
  bool last_mark_seen() const { return last_mark_seen_; }
  void press_key(Window w, const std::string& key) {
    run_tool({"xdotool", "windowfocus", "--sync", std::to_string(w)});
    run_tool({"xdotool", "key", key});
  }

 private:
  Window find_by_title(Window w, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(display_, w, &name) && name) {
      const bool same = title == name;
      XFree(name);
      if (same) return w;
    }
    Window root, parent, *children = nullptr;
    unsigned n = 0;
    if (!XQueryTree(display_, w, &root, &parent, &children, &n)) return 0;
    Window found = 0;
    for (unsigned k = 0; k < n && !found; ++k) found = find_by_title(children[k], title);
    if (children) XFree(children);
    return found;
  }

  fs::path root_, work_, home_;
  Display* display_ = nullptr;
  pid_t pid_ = -1;
  bool ended_ = false;
  int status_ = 0;
  int lines_typed_ = 0;
  bool last_mark_seen_ = false;
};

// A fresh program that runs the start-up script "case.sks" (the script, then a last line
// that done() waits for) with the given files and extra arguments before "-start".
struct ScriptRun {
  explicit ScriptRun(const std::string& script, std::map<std::string, std::string> given = {},
                     std::vector<std::string> args = {})
      : run(with_start(std::move(args)), with_script(std::move(given), script)) {}
  bool done() { return run.wait_for_output("e2e done", 40); }
  // A picture the script wrote, read back.
  RgbPicture png(const std::string& name) {
    RgbPicture pic;
    EXPECT_TRUE(test_images::read_png((run.work() / name).string(), pic)) << name;
    return pic;
  }
  Skeinora run;

 private:
  static std::vector<std::string> with_start(std::vector<std::string> args) {
    args.insert(args.end(), {"-start", "<case.sks"});
    return args;
  }
  static std::map<std::string, std::string> with_script(std::map<std::string, std::string> given,
                                                        const std::string& script) {
    given["case.sks"] = script + "echo e2e done\n";
    return given;
  }
};

// Waits until the window shows the picture (a frame may still be on its way); the closest
// difference seen.
inline int settle_and_compare(Skeinora& run, Window w, const RgbPicture& file) {
  int best = 256;
  Skeinora::wait_until(
      [&] {
        const int d = test_images::max_channel_difference(run.capture(w), file);
        if (d >= 0) best = std::min(best, d);
        return d >= 0 && d <= 1;
      },
      5);
  return best;
}

// The start script of the cases (run with -start "<started.sks"): it says when the main
// loop runs.
inline std::map<std::string, std::string> started_script() {
  return {{"started.sks", "tfunction 1.1 \"echo e2e started\"\n"}};
}

// Pixels whose red, green and blue pass the test.
template <class Test>
long count_pixels(const RgbPicture& pic, Test test) {
  long n = 0;
  for (std::size_t i = 0; i < pic.rgb.size(); i += 3) n += test(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]);
  return n;
}

// Pixels of the rectangle [x0, x1) x [y0, y1) (rows from the top) whose colour passes the test.
template <class Test>
long count_pixels_in(const RgbPicture& pic, int x0, int y0, int x1, int y1, Test test) {
  long n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      const std::size_t i = 3 * (static_cast<std::size_t>(y) * pic.width + x);
      n += test(pic.rgb[i], pic.rgb[i + 1], pic.rgb[i + 2]);
    }
  return n;
}

// How often the part stands in the text.
inline std::size_t count_of(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

// The share of the pixels whose channels differ by more than 8 between two pictures (1 for
// pictures of different sizes).
inline double differing_share(const RgbPicture& a, const RgbPicture& b) {
  if (a.width != b.width || a.height != b.height || a.rgb.size() != b.rgb.size()) return 1.0;
  long differ = 0;
  for (std::size_t i = 0; i < a.rgb.size(); i += 3)
    differ += std::abs(a.rgb[i] - b.rgb[i]) > 8 || std::abs(a.rgb[i + 1] - b.rgb[i + 1]) > 8 ||
              std::abs(a.rgb[i + 2] - b.rgb[i + 2]) > 8;
  return static_cast<double>(differ) / static_cast<double>(a.rgb.size() / 3);
}

// Pixels unlike the default background (0x44 grey) of a window capture.
inline long drawn_pixels(const RgbPicture& pic) {
  long n = 0;
  for (std::size_t i = 0; i < pic.rgb.size(); i += 3)
    n += std::abs(pic.rgb[i] - 0x44) + std::abs(pic.rgb[i + 1] - 0x44) + std::abs(pic.rgb[i + 2] - 0x44) > 12;
  return n;
}

}  // namespace e2e
