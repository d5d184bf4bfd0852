// A knot file is data: the command lines of its COMM sections run untrusted. They may set
// parameters, colours, the view and the link, and nothing else: no file written anywhere, no
// program started, no folder changed, nothing defined to run later.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "command/line_executor.h"
#include "command/lua_engine.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "links/osc.h"
#include "knot_file_test_support.h"
#include "shell/register_all.h"

namespace {
namespace fs = std::filesystem;

class UntrustedFiles : public KnotFileTest {
 protected:
  void SetUp() override {
    KnotFileTest::SetUp();
    static bool registered = false;
    if (!registered) register_all_commands();
    registered = true;
    graphics_on = 0;
    root_ = fs::current_path();
    // The knot files load in root/work; root is the parent that must stay untouched too.
    fs::create_directory(root_ / "work");
    fs::create_directory(root_ / "elsewhere");
    fs::current_path(root_ / "work");
    // Every program Skeinora could start is a fake that records that it ran.
    fs::create_directory(root_ / "bin");
    log_ = (root_ / "programs.log").string();
    for (const char* name : {"sh", "bash", "touch", "xdg-open", "open", "espeak-ng", "say", "python", "python3", "lua",
                             "gs", "editor", "vi", "nano", "env", "cp", "rm", "ls", "cat", "date", "sleep", "www"}) {
      const fs::path p = root_ / "bin" / name;
      write_file(p.string(), "#!/bin/sh\necho \"$0 $*\" >> " + log_ + "\n");
      fs::permissions(p, fs::perms::owner_all);
    }
    const char* path = std::getenv("PATH");
    saved_path_ = path ? path : "";
    setenv("PATH", (root_ / "bin").c_str(), 1);
    setenv("EDITOR", "editor", 1);
    saved_home_ = home_directory;
  }
  void TearDown() override {
    setenv("PATH", saved_path_.c_str(), 1);
    unsetenv("EDITOR");
    home_directory = saved_home_;
    KnotFileTest::TearDown();
  }

  // Every file below root, by its path relative to root.
  std::set<std::string> files_below_root() const {
    std::set<std::string> out;
    for (const auto& e : fs::recursive_directory_iterator(root_)) out.insert(fs::relative(e.path(), root_).string());
    return out;
  }

  // Loads a triangle whose COMM section holds the line; what it printed.
  std::string load_with_command(const std::string& line) {
    write_file("evil.k", knot_file("comp" + triangle() + section("COMM", line)));
    testing::internal::CaptureStdout();
    const int loaded = load_knot_file("evil.k", "", 1);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(loaded, 1) << line;
    EXPECT_EQ(bead_count, 3) << line;
    return out;
  }

  // Nothing the line might have done is there: no new file, no program, the same folders.
  void expect_nothing_done(const std::string& line, const std::set<std::string>& before) {
    std::set<std::string> after = files_below_root();
    after.erase("work/evil.k");
    EXPECT_EQ(after, before) << line;
    EXPECT_FALSE(fs::exists(log_)) << line;
    EXPECT_EQ(fs::current_path(), root_ / "work") << line;
    EXPECT_EQ(home_directory, saved_home_) << line;
    EXPECT_EQ(untrusted_command_depth, 0) << line;
  }

  fs::path root_;
  std::string log_, saved_path_, saved_home_;
};

TEST_F(UntrustedFiles, LinesThatWouldActForTheUserAreRefused) {
  const std::vector<std::string> lines = {
      "tfunction 0.6 \"lua . os.execute('touch X')\"",
      "alias zz \"save Z.k\"",
      "bindkey a \"save A.k\"",
      "frame 1 3 \"save F.k\"",
      "psout P",
      "imgout I.png",
      "cd ../elsewhere",
      "home ../elsewhere",
      "pushd ../elsewhere",
      "path r ../elsewhere",
      "read /etc/passwd",
      "</etc/passwd",
      "load /etc/passwd",
      "load ../elsewhere/x.k",
      "save S.k",
      "osave O.k",
      "echo hi > E.txt",
      "par k >> E.txt",
      "record R",
      "lua . io.open('L.txt', 'w'):close()",
      "crossing C.txt",
      "lnknum N.txt",
      "liz G.txt",
      "snaff 3 SN.txt",
      "file show",
      "tempfile",
      "python x.py",
      "util date",
      "exit force",
      // What decides how the program ends, what it shows and whether it overwrites files.
      "duc = 1",
      "silent = 1",
      "noclobber = f",
      "PanicAllow = 1",
      "Debug = 1",
      "4dsm = 102",
      // Every reader keeps to the read path.
      "load chrom /etc/x.fa",
      "load chrom ../elsewhere/x.fa",
  };
  const std::set<std::string> before = files_below_root();
  for (const std::string& line : lines) {
    const std::string out = load_with_command(line);
    EXPECT_NE(out.find("secure mode"), std::string::npos) << line << ": " << out;
    EXPECT_EQ(out.find("root:"), std::string::npos) << line << ": " << out;
    expect_nothing_done(line, before);
  }
  // What the file tried to define was never defined: the user's own line finds nothing.
  testing::internal::CaptureStdout();
  execute_command_line("zz");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("unknown command"), std::string::npos);
  expect_nothing_done("zz", before);
}

// Lines that are no text at all never end the program when they come from a file or a message,
// however many: they are counted apart from the user's, whose own next bad line is only refused.
TEST_F(UntrustedFiles, ManyLinesOfGarbageEndNothing) {
  std::string comm;
  for (int k = 0; k < 50; ++k) comm += section("COMM", "\xff\xfe\xfd garbage");
  write_file("evil.k", knot_file("comp" + triangle() + comm));
  bad_input_lines = bad_typed_lines = bad_untrusted_lines = 0;
  testing::internal::CaptureStdout();
  EXPECT_EQ(load_knot_file("evil.k", "", 1), 1);
  for (int k = 0; k < 50; ++k) execute_osc_line("\xff\xfe garbage from a message");
  // With the file's and the messages' lines counted this would be the panic exit.
  execute_typed_line("\xff typed");
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(bead_count, 3);
  EXPECT_EQ(bad_untrusted_lines, 100);
  EXPECT_EQ(bad_typed_lines, 1);
  EXPECT_EQ(bad_input_lines, 1);
  bad_input_lines = bad_typed_lines = bad_untrusted_lines = 0;
}

// A file's lines may set only what shapes the view and the link: every other parameter of the
// table is refused and keeps its value, every one on the list takes the file's value.
TEST_F(UntrustedFiles, OnlyTheParametersOfTheViewAndTheLinkMayBeSet) {
  std::set<std::string> allowed;
  for (const char* const* n = kUntrustedSettableParameters; *n; ++n) allowed.insert(*n);
  int count = 0;
  const ParameterEntry* table = parameter_table(&count);
  std::set<std::string> in_table;
  for (int q = 0; q < count; ++q) in_table.insert(table[q].name);
  for (const std::string& name : allowed) EXPECT_EQ(in_table.count(name), 1u) << name << " is no parameter";
  const auto value_of = [](const ParameterEntry& e) {
    return e.kind == ParamKind::Real ? *static_cast<double*>(e.variable) : *static_cast<int*>(e.variable);
  };
  for (int q = 0; q < count; ++q) {
    const ParameterEntry& e = table[q];
    // Names with a blank cannot be assigned; background takes a colour.
    if (std::string(e.name).find(' ') != std::string::npos || e.kind == ParamKind::Colour) continue;
    const double before = value_of(e);
    // A whole value the parameter can hold and none it holds now.
    double value = before == 3.0 ? 5.0 : 3.0;
    for (double v : {e.range.least, e.range.most})
      if (!parameter_value_allowed(e, value) && v != before && std::isfinite(v)) value = v;
    const std::string out = load_with_command(std::string(e.name) + " = " + std::to_string(static_cast<int>(value)));
    const double after = value_of(e);
    if (allowed.count(e.name)) {
      EXPECT_EQ(out.find("secure mode"), std::string::npos) << e.name << ": " << out;
      EXPECT_EQ(after, value) << e.name;
    } else {
      EXPECT_NE(out.find("secure mode: `" + std::string(e.name) + "' refused"), std::string::npos) << e.name << ": " << out;
      EXPECT_EQ(after, before) << e.name;
    }
  }
  initialize_parameters();
}

// However a file's lines repeat themselves, they run a bounded number of commands and grow the
// link to a bounded size, with the program's complaints; the user's own lines are not bounded so.
TEST_F(UntrustedFiles, RepeatsAndGrowthFromAFileAreBounded) {
  const std::string refused_repeat = load_with_command("#100000000 noop");
  EXPECT_NE(refused_repeat.find("Repeat count too large (100000000), ignoring."), std::string::npos) << refused_repeat;
  const std::string nested = load_with_command("#1000 #1000 noop");
  EXPECT_NE(nested.find("Repeat count too large (1000), ignoring."), std::string::npos) << nested;
  testing::internal::CaptureStdout();
  write_file("grow.k", knot_file("comp" + triangle() + section("COMM", "#30 duplicate all")));
  EXPECT_EQ(load_knot_file("grow.k", "", 1), 1);
  const std::string grown = testing::internal::GetCapturedStdout();
  EXPECT_NE(grown.find("the link may not grow beyond 10000 components"), std::string::npos) << grown;
  EXPECT_EQ(component_count, 8192);
  EXPECT_EQ(bead_count, 3 * 8192);
  testing::internal::CaptureStdout();
  execute_command_line("#2 duplicate all");
  execute_command_line("#20000 noop");
  const std::string typed = testing::internal::GetCapturedStdout();
  EXPECT_EQ(typed.find("Repeat count"), std::string::npos) << typed;
  EXPECT_EQ(component_count, 4 * 8192);
  delete_component(0, "all", 1);
}

// The settings of the user stay the user's: a file's init sets every other parameter back.
TEST_F(UntrustedFiles, InitFromAFileKeepsTheUsersGuards) {
  par::noclobber = 1;
  par::vscale = 0.25;
  load_with_command("init; duc = 1");
  EXPECT_EQ(par::noclobber, 1);
  EXPECT_EQ(par::duc, 0);
  EXPECT_EQ(par::silent, 0);
  EXPECT_NE(par::vscale, 0.25);
  par::noclobber = 0;
}

// Every command the registry does not mark safe is refused from a knot file, whatever it is.
TEST_F(UntrustedFiles, EveryCommandNotMarkedSafeIsRefused) {
  const std::set<std::string> before = files_below_root();
  int refused = 0;
  for (const std::string& name : registered_command_names()) {
    const CommandRecord* record = find_command(name);
    ASSERT_NE(record, nullptr);
    if (record->untrusted_ok) continue;
    const std::string out = load_with_command(name + " evil.txt");
    EXPECT_NE(out.find("secure mode: `" + name + "' refused"), std::string::npos) << name << ": " << out;
    expect_nothing_done(name, before);
    ++refused;
  }
  EXPECT_GT(refused, 100);
}

// The registry has one list of the commands that may run untrusted; every name on it is a
// registered command's first name, and every other command is marked unsafe.
TEST_F(UntrustedFiles, TheSafeListNamesRegisteredCommands) {
  std::set<std::string> safe;
  for (const char* const* n = kUntrustedSafeCommands; *n; ++n) {
    const CommandRecord* record = find_command(*n);
    ASSERT_NE(record, nullptr) << *n;
    EXPECT_EQ(record->all_names.substr(0, record->all_names.find(',')), *n);
    EXPECT_TRUE(record->untrusted_ok) << *n;
    safe.insert(record->all_names);
  }
  for (const std::string& name : registered_command_names()) {
    const CommandRecord* record = find_command(name);
    EXPECT_EQ(record->untrusted_ok, safe.count(record->all_names) == 1) << name;
  }
}

// What a knot file may do still happens: colours, the view, parameters, the drawing mode.
TEST_F(UntrustedFiles, ColourViewAndParameterLinesStillApply) {
  const std::string lines = "ncurve = 7; vscale = 0.5; colour all red; mode c; rotate x 30";
  // The colour the same lines give when the user types them.
  write_file("plain.k", knot_file("comp" + triangle()));
  ASSERT_EQ(load_knot_file("plain.k", "", 1), 1);
  execute_command_line(lines);
  const auto typed_colour = component_table[0].colour;
  const std::uint32_t typed_mode = knot_drawing_mode;
  fs::remove("plain.k");
  par::ncurve = 3;
  par::vscale = 1.0;
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  const std::set<std::string> before = files_below_root();
  load_with_command(lines);
  EXPECT_EQ(par::ncurve, 7);
  EXPECT_EQ(par::vscale, 0.5);
  EXPECT_EQ(component_table[0].colour, typed_colour);
  EXPECT_EQ(knot_drawing_mode, typed_mode);
  expect_nothing_done("legitimate lines", before);
}
// The Lua prompt takes the lines the user types and no other: while it is open, a line from a
// message, a knot file or secure input runs as a command with the rights of where it came from,
// and so does a line of the user's menus, buttons and timed functions; Lua asked for by an
// untrusted line is refused, by whatever road it comes, and the engine itself runs no text while
// such a line does.
TEST_F(UntrustedFiles, NoLineButWhatTheUserTypesReachesTheLuaPrompt) {
  // Each road delivers a line and gives what was printed.
  const auto captured = [](const std::function<void()>& run) {
    testing::internal::CaptureStdout();
    run();
    return testing::internal::GetCapturedStdout();
  };
  struct Road {
    const char* name;
    bool untrusted;
    std::function<std::string(const std::string&)> deliver;
  };
  const std::vector<Road> roads = {
      {"an OSC message", true, [&](const std::string& line) { return captured([&] { execute_osc_line(line); }); }},
      {"a knot file's COMM section", true, [this](const std::string& line) { return load_with_command(line); }},
      {"a line typed in secure mode", true,
       [&](const std::string& line) {
         return captured([&] {
           UntrustedOrigin origin(UntrustedOrigin::kSecureInput);
           execute_typed_line(line);
         });
       }},
      {"a menu, a button or a timed function", false,
       [&](const std::string& line) { return captured([&] { execute_command_line(line); }); }},
  };
  for (const Road& road : roads) {
    execute_typed_line("lua begin");
    ASSERT_EQ(lua_prompt_mode, 1) << road.name;
    // As Lua each would write its file.
    const std::string as_prompt = road.deliver("io.open('prompt.txt', 'w'):close()");
    const std::string as_command = road.untrusted ? road.deliver("lua . io.open('command.txt', 'w'):close()") : "";
    execute_typed_line("lua end");
    EXPECT_EQ(lua_prompt_mode, 0) << road.name;
    EXPECT_FALSE(fs::exists("prompt.txt")) << road.name << ": " << as_prompt;
    EXPECT_NE(as_prompt.find("unknown command: `io.open('prompt.txt',"), std::string::npos) << road.name << ": "
                                                                                          << as_prompt;
    EXPECT_FALSE(fs::exists("command.txt")) << road.name << ": " << as_command;
    if (road.untrusted) {
      EXPECT_NE(as_command.find("secure mode: `lua' refused"), std::string::npos) << road.name << ": " << as_command;
    }
  }
  ASSERT_NE(default_lua_vm, nullptr);
  const std::string out = captured([] {
    UntrustedOrigin origin(UntrustedOrigin::kFileData);
    run_lua_string(default_lua_vm, "io.open('engine.txt', 'w'):close()");
  });
  EXPECT_FALSE(fs::exists("engine.txt")) << out;
  EXPECT_NE(out.find("secure mode: `lua' refused"), std::string::npos) << out;
}

// The lines of one batch of messages share one budget: once it is spent the rest are refused,
// said once, and the next batch has a budget of its own.
TEST_F(UntrustedFiles, ABatchOfMessagesKeepsToItsBudget) {
  allocate_beads(300000, 1);
  OSCManager osc;
  testing::internal::CaptureStdout();
  osc.parseOSCMessage("torus 2 3 30000\n#3 duplicate all\n#9000 zero\necho never\necho nor this\n");
  osc.parseOSCMessage("echo the next batch\n");
  const std::string out = testing::internal::GetCapturedStdout();
  const std::string said = "the rest of these lines refused, lines from a file's data, a message or secure input may "
                           "use at most 2 seconds of the processor at a time";
  ASSERT_NE(out.find(said), std::string::npos) << out;
  EXPECT_EQ(out.find(said), out.rfind(said)) << out;
  EXPECT_EQ(out.find("\nnever\n"), std::string::npos) << out;
  EXPECT_EQ(out.find("\nnor this\n"), std::string::npos) << out;
  EXPECT_NE(out.find("\nthe next batch\n"), std::string::npos) << out;
  EXPECT_EQ(component_count, 8);
  delete_component(0, "all", 1);
}
}  // namespace
