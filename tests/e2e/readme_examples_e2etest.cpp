// The examples of README.md, read from the README itself and run as written: the shell lines
// through bash (`./run' is the program without graphics, as ./run starts it without a display),
// the command blocks as a script in a fresh folder, on the trefoil as the current link that
// they act on: without graphics where the README says they work so, else with the windows
// under Xvfb. Each is checked for what the README says it does, and every block of the README
// has its test here.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "e2e_harness.h"
#include "panel_listing.h"

namespace {
namespace fs = std::filesystem;
using e2e::Clock;
using e2e::ScriptRun;
using e2e::Skeinora;

// The examples: runs of lines indented by four blanks after an empty line, without the indent.
std::vector<std::vector<std::string>> readme_blocks() {
  std::ifstream in(fs::path(SKEINORA_RESOURCES) / ".." / "README.md");
  std::vector<std::vector<std::string>> blocks;
  bool after_blank = false, inside = false;
  for (std::string line; std::getline(in, line);) {
    const bool indented = line.rfind("    ", 0) == 0;
    if (indented && (inside || after_blank)) {
      if (!inside) blocks.emplace_back();
      blocks.back().push_back(line.substr(4));
      inside = true;
    } else {
      inside = false;
    }
    after_blank = line.empty();
  }
  return blocks;
}

// The first line of every example, as each test below finds its block. The first, `./run' and
// `./test' themselves, is what CI runs (.ci/run calls ./test, which builds and runs this test);
// the shell lines below use ./run as it starts the program without a display.
const std::vector<std::string> kBlockStarts = {
    "./run     # installs", "$ printf 'torus 2 3", "$ printf 'par nsegments", "xvfb-run -a",
    "lua . addComponentSK", "torus 2 5", "panel set dyna", "func 5 echo", "txt on", "show labels axes",
    "block colour red", "spline load curve.obj", "torus 3 6", "showpnm photo.ppm", "view push",
    "$ printf 'seed 7", "seed 7; embed clk",
};

std::vector<std::string> block_lines(const std::string& start) {
  for (const auto& b : readme_blocks())
    if (b.front().rfind(start, 0) == 0) return b;
  ADD_FAILURE() << "README.md has no example that starts with `" << start << "'";
  return {};
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += l + "\n";
  return s;
}

// The lines of the output without the prompts before them.
std::vector<std::string> shown_lines(const std::string& out) {
  std::vector<std::string> lines;
  std::istringstream in(out);
  for (std::string line; std::getline(in, line);) {
    const std::string prompt = "Skeinora> ";
    while (line.rfind(prompt, 0) == 0) line = line.substr(prompt.size());
    lines.push_back(line);
  }
  return lines;
}

// The lines of the output that are complaints (" *** ...").
std::vector<std::string> complaints(const std::string& out) {
  std::vector<std::string> found;
  for (const std::string& line : shown_lines(out))
    if (line.rfind(" *** ", 0) == 0) found.push_back(line);
  return found;
}

// A fresh working folder with a home of its own and the user's files of an example.
class Folder {
 public:
  explicit Folder(const std::map<std::string, std::string>& given = {}) {
    char pattern[] = "/tmp/skeinora-readme-XXXXXX";
    dir_ = mkdtemp(pattern);
    fs::create_directories(dir_ / "home");
    for (const auto& [name, text] : given) std::ofstream(dir_ / name, std::ios::binary) << text;
    // `./run' without a display: the built program, without graphics.
    std::ofstream(dir_ / "run") << "#!/bin/sh\nexec '" SKEINORA_BINARY "' -nographics \"$@\"\n";
    fs::permissions(dir_ / "run", fs::perms::owner_all);
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  Folder(const Folder&) = delete;
  Folder& operator=(const Folder&) = delete;
  const fs::path& dir() const { return dir_; }
  std::string text(const std::string& name) const { return e2e::read_text(dir_ / name); }

  // Starts the program (or bash, found along PATH) in the folder with the folder's home and
  // the program's, with or without the display; its standard streams from and to the files,
  // in a process group of its own when asked. Its pid, or -1.
  pid_t spawn(std::vector<std::string> args, bool display, const fs::path& input, const fs::path& output,
              const fs::path& errors, bool own_group = false) const {
    std::vector<std::string> env = e2e::environment_with_home(dir_ / "home", display);
    std::vector<char*> argv, envp;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    if (own_group) {
      posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
      posix_spawnattr_setpgroup(&attr, 0);
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, dir_.c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    pid_t pid = -1;
    if (posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), envp.data()) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    return pid;
  }

  // Runs the program (or, with shell, bash -c on the line) in the folder with the input on
  // standard input, without a display; its standard output.
  std::string run(const std::vector<std::string>& args, const std::string& input = "") const {
    std::ofstream(dir_ / ".input") << input;
    const pid_t pid = spawn(args, false, dir_ / ".input", dir_ / ".output", dir_ / ".errors");
    EXPECT_NE(pid, -1) << args[0];
    int status = 0;
    if (pid != -1) waitpid(pid, &status, 0);
    return text(".output");
  }
  std::string shell(const std::string& line) const { return run({"bash", "-c", line}); }
  std::string script(const std::string& input) const { return run({SKEINORA_BINARY, "-nographics"}, input); }

 private:
  fs::path dir_;
};

// A command example run in a fresh program without graphics, on the trefoil.
std::string run_headless(const std::string& start, Folder& folder) {
  return folder.script("torus 2 3\n" + joined(block_lines(start)));
}

// The same with the windows: the example as the start-up script, then `more'.
std::unique_ptr<ScriptRun> run_with_windows(const std::string& start, std::map<std::string, std::string> given = {},
                                            const std::string& more = "") {
  return std::make_unique<ScriptRun>("torus 2 3\n" + joined(block_lines(start)) + more, std::move(given));
}

// A shell example: its command (with the lines it continues) and the output the README shows.
struct ShellExample {
  std::string command;
  std::vector<std::string> shown;
};
ShellExample shell_example(const std::string& start) {
  ShellExample e;
  bool continued = true;
  for (const std::string& line : block_lines(start)) {
    if (continued) {
      e.command += (e.command.empty() ? line.substr(2) : "\n" + line);
      continued = !line.empty() && line.back() == '\\';
    } else {
      e.shown.push_back(line);
    }
  }
  return e;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

bool has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(ReadmeExamples, EveryExampleHasItsTestHere) {
  const auto blocks = readme_blocks();
  ASSERT_FALSE(blocks.empty());
  for (const auto& b : blocks) {
    const auto starts = std::count_if(kBlockStarts.begin(), kBlockStarts.end(),
                                      [&](const std::string& s) { return b.front().rfind(s, 0) == 0; });
    EXPECT_EQ(starts, 1) << "the example `" << b.front() << "' has no test here (or more than one)";
  }
  EXPECT_EQ(blocks.size(), kBlockStarts.size());
}

TEST(ReadmeExamples, ATypicalSessionBuildsMeasuresRelaxesAndSaves) {
  Folder folder;
  const ShellExample e = shell_example("$ printf 'torus 2 3");
  const std::string out = folder.shell(e.command);
  EXPECT_TRUE(has(out, "Constructing torus knot (2, 3)")) << out;
  EXPECT_TRUE(has(out, " 1 component, ")) << out;
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  // The saved trefoil loads back.
  const std::string back = folder.script("load trefoil.k\npar ncomps\n");
  EXPECT_TRUE(has(back, "ncomps = 1")) << back;
}

// The output as the README shows it: everything but the closing prompt and banner.
TEST(ReadmeExamples, DrivingItHeadlessShowsWhatTheReadmeShows) {
  for (const char* start : {"$ printf 'par nsegments", "$ printf 'seed 7"}) {
    Folder folder;
    const ShellExample e = shell_example(start);
    std::vector<std::string> out = lines_of(folder.shell(e.command));
    while (!out.empty() && (out.back().empty() || out.back() == "Skeinora> " || out.back() == "Exiting Skeinora"))
      out.pop_back();
    EXPECT_EQ(out, e.shown) << e.command;
  }
}

TEST(ReadmeExamples, TheWindowsRunOnAVirtualScreenAndLogWhatTheyShow) {
  Folder folder;
  const std::vector<std::string> lines = block_lines("xvfb-run -a");
  ASSERT_EQ(lines.size(), 1u);
  fs::create_directories(folder.dir() / "build/release");
  fs::create_symlink(SKEINORA_BINARY, folder.dir() / "build/release/skeinora");
  // The line as written, in a process group of its own, ended once the log shows the windows up.
  const pid_t pid = folder.spawn({"bash", "-c", lines[0]}, true, "/dev/null", "/dev/null", "/dev/null", true);
  ASSERT_NE(pid, -1);
  const bool up = Skeinora::wait_until([&] { return has(folder.text("SKput.log"), "Type `help'"); }, 30);
  kill(-pid, SIGTERM);
  waitpid(pid, nullptr, 0);
  EXPECT_TRUE(up) << folder.text("SKput.log");
  EXPECT_EQ(folder.text("SKput.log").rfind("Skeinora Output: ", 0), 0u);
}

TEST(ReadmeExamples, LuaBuildsAComponentAndCapturesAParameter) {
  Folder folder;
  const std::string out = folder.script(joined(block_lines("lua . addComponentSK")));
  EXPECT_TRUE(has(out, "ncomps = 1\t3")) << out;
}

TEST(ReadmeExamples, AFigureForAPaperIsAnEpsFileGhostscriptReads) {
  Folder folder;
  const std::string out = folder.script(joined(block_lines("torus 2 5")));
  EXPECT_TRUE(has(out, "PostScript written to file `figure.eps'.")) << out;
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  const std::string eps = folder.text("figure.eps");
  EXPECT_EQ(eps.rfind("%!PS-Adobe", 0), 0u);
  EXPECT_TRUE(has(eps, "%%BoundingBox:"));
  EXPECT_EQ(e2e::run_tool({"gs", "-q", "-dBATCH", "-dNOPAUSE", "-dSAFER", "-sDEVICE=nullpage",
                           (folder.dir() / "figure.eps").string()}),
            0);
}

TEST(ReadmeExamples, PanelCommandsChooseClickColourAndWriteThePanelAndLeaveItOn) {
  auto s = run_with_windows("panel set dyna", {}, "panel click Main\n");
  ASSERT_TRUE(s->done()) << s->run.output();
  const std::string out = s->run.output();
  EXPECT_TRUE(has(out, "Current control panel is 4096, subpanel 1")) << out;
  EXPECT_TRUE(has(out, "clicking on Dyna at ")) << out;
  EXPECT_TRUE(has(out, "clicking on Main at ")) << "the panel took no input after the example\n" << out;
  EXPECT_EQ(e2e::count_of(e2e::read_text(s->run.work() / "mine.sks"), "panel colour "), 13u);
  EXPECT_EQ(e2e::read_text(s->run.work() / "cp.eps").rfind("%!PS", 0), 0u);
  EXPECT_EQ(complaints(out), std::vector<std::string>{" *** Sure?"}) << out;
}

TEST(ReadmeExamples, FunctionKeysUserButtonsAndTheHelpWindow) {
  auto s = run_with_windows("func 5 echo", {}, "func\npanel info\n");
  ASSERT_TRUE(s->done()) << s->run.output();
  const std::string out = s->run.output();
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  EXPECT_TRUE(has(out, "Function key F5: echo \"hello world\"")) << out;
  // The rows of `button panel main' sit in Main's free band, over none of its own widgets.
  const std::vector<e2e::ListedWidget> ws = e2e::listed_widgets(out);
  for (const char* label : {"Tools", "Relax", "Stop"}) EXPECT_NE(e2e::find_widget(ws, "button", label), nullptr) << label;
  EXPECT_EQ(e2e::overlaps(ws), std::vector<std::string>{});
  // The help window came for the script's lines; F5 in the view runs its line.
  EXPECT_NE(s->run.window("Skeinora Help"), 0u);
  const Window arena = s->run.window("Skeinora Arena");
  ASSERT_NE(arena, 0u);
  s->run.press_key(arena, "F5");
  EXPECT_TRUE(s->run.wait_for_output("hello world\n")) << s->run.output();
}

TEST(ReadmeExamples, TextsAndButtonsShowOverTheView) {
  auto s = run_with_windows("txt on", {}, "go 0\nimgout with.png\ntxt off\nimgout without.png\n");
  ASSERT_TRUE(s->done()) << s->run.output();
  const std::string out = s->run.output();
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  for (const char* text : {">Title<", ">two lines lower<", ">beside<", ">corner<", ">centred<", ">here<", ">go 100<"})
    EXPECT_TRUE(has(out, text)) << text << "\n" << out;
  ASSERT_TRUE(s->run.wait_for_file("without.png"));
  const RgbPicture with = s->png("with.png"), without = s->png("without.png");
  ASSERT_EQ(with.rgb.size(), without.rgb.size());
  long differing = 0;
  for (std::size_t i = 0; i < with.rgb.size(); i += 3) differing += with.rgb[i] != without.rgb[i];
  EXPECT_GT(differing, 200) << "the texts do not show";
}

TEST(ReadmeExamples, DecorationSettingsWorkWithoutGraphics) {
  Folder folder;
  const std::string out = run_headless("show labels axes", folder);
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  const std::vector<std::string> lines = shown_lines(out);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "3"), lines.end())
      << "special . should give 3 for labels and axes\n" << out;
  EXPECT_TRUE(has(out, "grz set to 1.500000")) << out;
}

TEST(ReadmeExamples, BlocksFieldsAndAnAggregateGrowingFromTheLink) {
  auto s = run_with_windows("block colour red");
  ASSERT_TRUE(s->done()) << s->run.output();
  const std::string out = s->run.output();
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  EXPECT_TRUE(has(out, "tower at (1.00, 2.00, 4.00) size 4.00 x 4.00 x 8.00")) << out;
  for (const char* part : {"win-top", "win-bottom", "win-left", "win-right"}) EXPECT_TRUE(has(out, part)) << part;
  EXPECT_TRUE(has(out, "current link installed as custom locations")) << out;
  // Seeded by the trefoil's 80 edges, walkers from its 80 beads: the aggregate grows.
  int segments = 0, points = 0;
  const std::size_t at = out.rfind(" segment, ");
  ASSERT_NE(at, std::string::npos) << out;
  ASSERT_EQ(std::sscanf(out.c_str() + out.rfind('\n', at) + 1, "%d segment, %d point", &segments, &points), 2);
  EXPECT_GT(segments, 80) << out;
}

TEST(ReadmeExamples, SplinesFromTheUsersFilesBecomeComponents) {
  const std::string cubic = "v 0 0 0\nv 1 2 0\nv 3 2 0\nv 4 0 0\ncstype bspline\ndeg 3\ncurv 0 1 1 2 3 4\n"
                            "parm u 0 0 0 0 1 1 1 1\nend\n";
  const std::string second = "v 0 0 1\nv 1 2 1\nv 3 2 1\nv 4 0 1\ncstype bspline\ndeg 3\ncurv 0 1 5 6 7 8\n"
                             "parm u 0 0 0 0 1 1 1 1\nend\n";
  Folder folder({{"curve.obj", cubic}, {"two.obj", cubic + second}});
  const std::string out = folder.script(joined(block_lines("spline load curve.obj")) + "info\n");
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  EXPECT_TRUE(has(out, "open degree 3 bspline `curve' with 4 control points added")) << out;
  EXPECT_TRUE(has(out, "base-1: ") && has(out, "base-2: ")) << out;
  EXPECT_TRUE(has(out, "spline `curve' deleted")) << out;
  // The eqeval of three open curves: three components of 99 beads.
  EXPECT_TRUE(has(out, " 3 components, 297 beads")) << out;
}

TEST(ReadmeExamples, StylesPerComponentFacesSphereStereoAndPortals) {
  auto s = run_with_windows("torus 3 6");
  ASSERT_TRUE(s->done()) << s->run.output();
  const std::string out = s->run.output();
  EXPECT_EQ(complaints(out), std::vector<std::string>{" *** Anaglyph stereo mode. Use red filter over left eye, "
                                                      "blue (or cyan) over right eye."})
      << out;
  for (const char* part : {"\n0 0\n", "\n1 1\n", "\n2 2\n", "installed as trough cross section", "eye spacing = 5.00"})
    EXPECT_TRUE(has(out, part)) << part << "\n" << out;
}

TEST(ReadmeExamples, PicturesTexturesBackgroundsAndShadersWithTheShippedWood) {
  std::string picture = "P6\n32 32\n255\n";
  for (int k = 0; k < 32 * 32 * 3; ++k) picture += static_cast<char>(k * 7);
  std::map<std::string, std::string> given = {{"photo.ppm", picture}};
  for (const char* side : {"up", "dn", "bk", "ft", "lf", "rt"}) given[std::string(side) + ".ppm"] = picture;
  auto s = run_with_windows("showpnm photo.ppm", given);
  ASSERT_TRUE(s->done()) << s->run.output();
  const std::string out = s->run.output();
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  EXPECT_TRUE(has(out, "Making a checkerboard texture of size 64x64 pixels.")) << out;
  EXPECT_TRUE(has(out, "file of size 64x64 read.")) << "wood.ppm\n" << out;
  EXPECT_TRUE(has(out, "Data written to file `a.ppm'.")) << out;
  EXPECT_EQ(e2e::read_text(s->run.work() / "a.ppm").rfind("P6\n16 16\n255\n", 0), 0u);
}

TEST(ReadmeExamples, MovingTheViewProjectingAndAnimating) {
  Folder knots;
  knots.script("torus 2 3\nsave a.k\ntorus 3 4\nsave b.k\n");
  auto s = run_with_windows("view push", {{"a.k", knots.text("a.k")}, {"b.k", knots.text("b.k")}});
  ASSERT_TRUE(s->done()) << s->run.output();
  const std::string out = s->run.output();
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  for (const char* part : {"projecting in 200 random directions", "Flying following component #0",
                           "space for up to 108 key frames allocated", "tincr set to 0.250 seconds"})
    EXPECT_TRUE(has(out, part)) << part << "\n" << out;
}

TEST(ReadmeExamples, TheMinimumSearchShrinksAnEmbeddedKnotAndMarksItsSites) {
  auto s = run_with_windows("seed 7; embed clk");
  ASSERT_TRUE(s->done()) << s->run.output();
  const std::string out = s->run.output();
  EXPECT_EQ(complaints(out), std::vector<std::string>{}) << out;
  // The last candidate saved is shorter than the embedded knot it started from.
  const std::string candidate = "Found min step candidate with ";
  ASSERT_TRUE(has(out, candidate)) << out;
  const int first = std::atoi(out.c_str() + out.find(candidate) + candidate.size());
  const int last = std::atoi(out.c_str() + out.rfind(candidate) + candidate.size());
  EXPECT_LT(last, first) << out;
  EXPECT_TRUE(has(out, "rasterizing scenery object `site marker' into cubic lattice with value 1")) << out;
  EXPECT_TRUE(has(out, "rasterizing scenery object `site marker' into cubic lattice with value 0")) << out;
}
// ---- The examples inline in the README's text ----

// The spans in backquotes of the README's text, outside its example blocks, a line break
// inside one read as a blank: each once, in the order they come.
std::vector<std::string> readme_inline_spans() {
  std::ifstream in(fs::path(SKEINORA_RESOURCES) / ".." / "README.md");
  std::string text;
  bool after_blank = false, inside = false;
  for (std::string line; std::getline(in, line);) {
    const bool indented = line.rfind("    ", 0) == 0;
    inside = indented && (inside || after_blank);
    if (!inside) text += line + "\n";
    after_blank = line.empty();
  }
  std::vector<std::string> spans;
  for (std::size_t at = text.find('`'); at != std::string::npos; at = text.find('`', at + 1)) {
    const std::size_t end = text.find('`', at + 1);
    if (end == std::string::npos) break;
    std::string span;
    for (std::size_t k = at + 1; k < end; ++k) {
      if (text[k] != '\n') {
        span += text[k];
        continue;
      }
      while (k + 1 < end && text[k + 1] == ' ') ++k;
      span += ' ';
    }
    if (std::find(spans.begin(), spans.end(), span) == spans.end()) spans.push_back(span);
    at = end;
  }
  return spans;
}

// The names of the commands, as `help' lists them.
std::set<std::string> command_names() {
  Folder folder;
  std::istringstream in(folder.script("help\n"));
  std::set<std::string> names;
  bool listing = false;
  for (std::string line; std::getline(in, line);) {
    if (line.find(" commands:") != std::string::npos) listing = true;
    else if (listing && !line.empty() && line[0] == ' ') {
      std::istringstream words(line);
      for (std::string w; words >> w;) names.insert(w);
    } else if (listing) {
      break;
    }
  }
  return names;
}

// Spans whose capitals are the command's own words, not words to fill in.
const std::set<std::string> kLiteralCapitals = {"copy A", "cut X 0", "mf A font", "draw SE",
                                                "PCcom channels A B C D"};

// A span that shows a command's form rather than a line to type: words to fill in (FILE, N,
// NAME.png), optional parts in brackets, alternatives (a|b; `|name' is a name of the memory),
// ranges (0..4) or "...".
bool is_form(const std::string& span) {
  if (kLiteralCapitals.count(span)) return false;
  if (span.find_first_of("[") != std::string::npos || span.find("..") != std::string::npos) return true;
  std::istringstream words(span);
  for (std::string w; words >> w;) {
    if (w.find('|', 1) != std::string::npos) return true;
    // `|NAME' is a name of the memory to fill in.
    if (w[0] == '|') w.erase(0, 1);
    const std::string stem = w.substr(0, w.find('.'));
    if (!stem.empty() && std::all_of(stem.begin(), stem.end(), [](char c) {
          return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
        }) && stem[0] >= 'A' && stem[0] <= 'Z')
      return true;
  }
  return false;
}

// What an example acts on when the trefoil alone is not it: the lines the README gives
// before it, or that its words describe.
const std::map<std::string, std::string> kInlineBefore = {
    {"load |name", "save |name"},
    {"cat fix x", "cat fix n 31"},
    {"cat fix r", "cat fix n 31"},
    {"cat fix w", "cat fix n 31"},
    {"clk write", "sequence write seq.cube; clk news NNEESSWW"},
    {"clk step", "clk news NNEESSWW"},
    {"clk info", "clk news NNEESSWW"},
    {"clk check", "clk news NNEESSWW"},
    {"clk moves", "clk news NNEESSWW"},
    {"clk load", "embed clk"},
    {"clk length average", "clk news NNEESSWW; clk length window 1000; clk step 1000"},
    {"revbeads 1", "hopf"},
    {"swap 0 2", "chain 4"},
    {"sequence next", "save s.k; unknot; save -a s.k; sequence open s.k"},
    {"join 0 9", "unknot 10; cut 0"},
    {"deform rgo", "deform store; unknot 80"},
    {"warp install", "unknot 20; duplicate 0; translate 0 0 1"},
    {"penta 3", "HVA = 1"},
    {"penta 3 join", "HVA = 1"},
    {"tree 0.6 0.3 4", "HVA = 1"},
    {"test load net.k", "HVA = 1; penta 3; save net.k"},
    {"map csvout", "map cldist 5"},
    {"map imgout", "map cldist 5"},
    {"test tween 1 4", "test tween a; test tween b"},
    {"test cell lattice 2", "chain 4"},
    // A run of 50 polygons of the settings' default size takes the better part of a minute.
    {"test data run 50", "test data trials; test data 20 5 20"},
    {"test data close", "test data trials"},
    {"xsection install sq 0 1 2 2 3 4", "unknot 5"},
    {"xsection use sq 0", "unknot 5; xsection install sq 0 1 2 2 3 4"},
    {"dfunc affine", "unknot 4"},
    {"demo prob 0 0.5 Knots", "demo Ndemos 3 5"},
    {"demo TestP 300", "demo Ndemos 3 5"},
    {"eqclass locexp", "clk load 3_1"},
    {"eqclass locate", "clk load 3_1; eqclass locexp"},
    {"eqclass save classes", "clk load 3_1; eqclass locexp"},
    {"tholder install", "tholder cube 2"},
    {"tsolver get ul", "tsolver 3 1 1 1"},
    {"until energy 170 go 10", "until verbose 1"},
};

// What an example must be seen to do, beyond ending without a complaint.
const std::map<std::string, std::string> kInlineSays = {
    {"cat fix w", "0 written to file op/031.txt"},
    {"test cell lattice 2", "number of slices is 2"},
    {"psout x broken", "PostScript written to file `x.eps'."},
    {"pspattern set 100 0", "     row 1:  100   0 100   0"},
    {"until energy 170 go 10", "condition `energy' achieved after "},
    {"eqclass locexp", "eq class #0 holds 56 members"},
    {"eqclass save classes", "1 equivalence classes saved to directory classes"},
};

// Examples that the README gives as refused: a part of the complaint each gets.
const std::map<std::string, std::string> kInlineRefused = {
    {"skew 0", "a skew factor of 0 folds the link through itself"},
    {"go 1e12", "`1e12' steps are more than a run can count"},
    {"go infinity", "nothing can stop it here"},
    {"go forever", "nothing can stop it here"},
    {"entangling .rand .tmax", "constructor `SK-cons-carc' not found"},
};

// Spans that begin with a command but are no line to run here, and why.
const std::map<std::string, std::string> kInlineNotRun = {
    {"if mindist < 0.2", "the condition of an `if' line that the sentence goes on to complete"},
    {"if compsep", "the condition of an `if' line that the sentence goes on to complete"},
    {"tsolver rpath", "the command named, its numbers given with it nearby (`tsolver rpath 5 1')"},
    {"dowker projection", "with the windows only, as the README says"},
    {"test diagram codes.txt", "with the windows only, as the README says"},
    {"clk run", "with the windows only: the engine runs in the view's idle time"},
    {"colour set", "the command named, whose colour file the sentence speaks of"},
    {"clk stop", "with the windows only: the engine runs in the view's idle time"},
    {"warp along", "needs a ribbon and a link in its annulus that the user lays out"},
    {"star 3", "reads the user's star catalogue BSC5.bin, which does not ship"},
    {"exhibit test", "reads an exhibit's own script, which an exhibit brings"},
    {"exit force", "ends the program"},
};

// The runs of many inputs, two side by side (as many processors as the test is given), each in
// a fresh folder of its own: their output, or nothing for a run that did not end in time (which
// is then ended).
std::vector<std::optional<std::string>> run_side_by_side(const std::vector<std::string>& inputs, double seconds) {
  constexpr std::size_t kAtOnce = 2;
  std::vector<std::optional<std::string>> outputs(inputs.size());
  std::vector<std::unique_ptr<Folder>> folders(inputs.size());
  std::vector<pid_t> pids(inputs.size(), -1);
  std::vector<Clock::time_point> started(inputs.size());
  std::size_t next = 0, running = 0;
  while (next < inputs.size() || running > 0) {
    while (running < kAtOnce && next < inputs.size()) {
      folders[next] = std::make_unique<Folder>();
      const Folder& f = *folders[next];
      std::ofstream(f.dir() / ".input") << inputs[next];
      pids[next] = f.spawn({SKEINORA_BINARY, "-nographics"}, false, f.dir() / ".input", f.dir() / ".output",
                           f.dir() / ".errors");
      started[next] = Clock::now();
      ++running, ++next;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
    for (std::size_t k = 0; k < next; ++k) {
      if (pids[k] <= 0) continue;
      int status = 0;
      const bool ended = waitpid(pids[k], &status, WNOHANG) == pids[k];
      const bool late = !ended && Clock::now() - started[k] > std::chrono::duration<double>(seconds);
      if (!ended && !late) continue;
      if (late) {
        kill(pids[k], SIGKILL);
        waitpid(pids[k], &status, 0);
      } else {
        outputs[k] = folders[k]->text(".output");
      }
      pids[k] = 0;
      folders[k].reset();
      --running;
    }
  }
  return outputs;
}

// Every example in the README's text that begins with a command is run as written, on the
// trefoil after what it needs, and ends in good time without a complaint (or with the one the
// README gives), saying what it is to say, or (a line of the windows') with the one complaint that
// it needs the windows; the rest, forms of a command and lines that need a file of the user's or
// the windows' time, are named with why. The tables follow the README: an entry
// for a span that is no longer there fails.
TEST(ReadmeExamples, EveryInlineExampleRunsAsWritten) {
  const std::vector<std::string> spans = readme_inline_spans();
  for (const auto* table : {&kInlineBefore, &kInlineSays, &kInlineRefused, &kInlineNotRun})
    for (const auto& [span, ignored] : *table)
      EXPECT_NE(std::find(spans.begin(), spans.end(), span), spans.end()) << "`" << span << "' is not in README.md";
  const std::set<std::string> commands = command_names();
  ASSERT_GT(commands.size(), 300u);
  std::vector<std::string> examples, inputs;
  for (const std::string& span : spans) {
    std::istringstream words(span);
    std::string first, second;
    words >> first >> second;
    if (second.empty() || !commands.count(first) || is_form(span) || kInlineNotRun.count(span)) continue;
    const auto before = kInlineBefore.find(span);
    examples.push_back(span);
    inputs.push_back("torus 2 3\n" + (before == kInlineBefore.end() ? std::string() : before->second + "\n") +
                     "echo -- the example --\n" + span + "\n");
  }
  EXPECT_GT(examples.size(), 200u);
  const std::vector<std::optional<std::string>> outputs = run_side_by_side(inputs, 90);
  std::size_t window_lines = 0;
  for (std::size_t k = 0; k < examples.size(); ++k) {
    const std::string& span = examples[k];
    if (!outputs[k]) {
      ADD_FAILURE() << "`" << span << "' did not end in 90 seconds";
      continue;
    }
    const std::string& out = *outputs[k];
    const std::size_t at = out.find("-- the example --\n");
    ASSERT_NE(at, std::string::npos) << span << "\n" << out;
    EXPECT_EQ(complaints(out.substr(0, at)), std::vector<std::string>{}) << "before `" << span << "'\n" << out;
    const std::string said = out.substr(at);
    const auto refused = kInlineRefused.find(span);
    if (refused != kInlineRefused.end()) {
      const std::vector<std::string> c = complaints(said);
      EXPECT_TRUE(c.size() == 1 && has(c[0], refused->second)) << "`" << span << "'\n" << said;
    } else if (const std::vector<std::string> c = complaints(said);
               c.size() == 1 && has(c[0], " needs the windows: this run has no graphics")) {
      // A line of the windows' (the panel, the view's buffers, timed functions): headless the
      // program says so, and that is all it may say.
      ++window_lines;
    } else {
      EXPECT_EQ(c, std::vector<std::string>{}) << "`" << span << "'\n" << said;
    }
    const auto says = kInlineSays.find(span);
    if (says != kInlineSays.end()) {
      EXPECT_TRUE(has(said, says->second)) << "`" << span << "'\n" << said;
    }
  }
  // Most of the examples run headless as written.
  EXPECT_LT(window_lines, examples.size() / 4);
}
}  // namespace
