// The real program, headless, ended from outside in the middle of a write: SIGTERM, SIGINT and
// SIGHUP take away the fresh file of a replacement and cut an append back, so that the old file
// stays whole and nothing is left beside it; and two programs that append to one file take
// turns, so that neither tears the other's lines.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>
#include "../file_text.h"

extern char** environ;

namespace {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// A fresh working folder and home, removed afterwards.
class Folder {
 public:
  Folder() {
    char pattern[] = "/tmp/ending-signals-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "home");
  }
  ~Folder() {
    std::error_code ignored;
    fs::remove_all(root_, ignored);
  }
  const fs::path& path() const { return root_; }
  // The names in the folder other than the home and the programs' input files.
  std::vector<std::string> names() const {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(root_)) {
      const std::string n = e.path().filename().string();
      if (n != "home" && n.rfind("input", 0) != 0) out.push_back(n);
    }
    return out;
  }

 private:
  fs::path root_;
};

// skeinora -nographics started in the folder on the typed lines (a file of its own).
class Program {
 public:
  Program(const Folder& folder, const std::string& typed, const std::string& input_name = "input") {
    const fs::path input = folder.path() / input_name;
    std::ofstream(input) << typed;
    std::vector<std::string> env = {"HOME=" + (folder.path() / "home").string()};
    for (char** e = environ; *e; ++e)
      if (std::string(*e).rfind("HOME=", 0) != 0) env.emplace_back(*e);
    std::vector<char*> envp;
    for (std::string& v : env) envp.push_back(v.data());
    envp.push_back(nullptr);
    std::string exe = SKEINORA_PROGRAM, headless = "-nographics";
    char* argv[] = {exe.data(), headless.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addchdir_np(&actions, folder.path().c_str());
    posix_spawn_file_actions_addopen(&actions, 0, input.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
  }
  ~Program() {
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  bool started() const { return pid_ > 0; }
  void signal(int sig) const { ::kill(pid_, sig); }
  // The status once the program has ended; false when it did not end within the time.
  bool ended(int& status, double seconds = 20) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
      if (::waitpid(pid_, &status, WNOHANG) == pid_) return ended_ = true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  pid_t pid_ = -1;
  bool ended_ = false;
};

template <class Condition>
bool wait_until(Condition done, double seconds = 20) {
  const auto until = Clock::now() + std::chrono::duration<double>(seconds);
  while (Clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return done();
}

// A command that writes several thousand bytes to its redirection, more than a stream holds
// back, and then never ends: the signal comes while the file is open.
const char* const kEndlessWriter =
    "lua . for i = 1, 400 do echoSK('a line that the command writes before it runs on\\n') end while true do end";

struct SignalCase {
  int sig;
  bool append;
};

class EndingSignals : public testing::TestWithParam<SignalCase> {};

TEST_P(EndingSignals, TakeAwayWhatIsHalfWrittenAndEndTheProgram) {
  const SignalCase c = GetParam();
  Folder folder;
  const std::string old_text = "the old file, which must stay whole\n";
  std::ofstream(folder.path() / "old.txt") << old_text;
  Program run(folder, std::string(kEndlessWriter) + (c.append ? " >> old.txt\n" : " > old.txt\n"));
  ASSERT_TRUE(run.started());
  // The write is under way: a fresh file stands beside the old one, or the old one has grown.
  const bool writing = wait_until([&] {
    return c.append ? fs::file_size(folder.path() / "old.txt") > old_text.size() : folder.names().size() > 1;
  });
  ASSERT_TRUE(writing) << "the write never started";
  run.signal(c.sig);
  int status = 0;
  ASSERT_TRUE(run.ended(status)) << "the program did not end on signal " << c.sig;
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.sig) << "status " << status;
  EXPECT_EQ(file_text(folder.path() / "old.txt"), old_text);
  EXPECT_EQ(folder.names(), std::vector<std::string>{"old.txt"});
}

INSTANTIATE_TEST_SUITE_P(ReplaceAndAppend, EndingSignals,
                         testing::Values(SignalCase{SIGTERM, false}, SignalCase{SIGINT, false},
                                         SignalCase{SIGHUP, false}, SignalCase{SIGTERM, true},
                                         SignalCase{SIGINT, true}, SignalCase{SIGHUP, true}),
                         [](const testing::TestParamInfo<SignalCase>& info) {
                           return std::string(info.param.sig == SIGTERM  ? "Term"
                                              : info.param.sig == SIGINT ? "Int"
                                                                         : "Hup") +
                                  (info.param.append ? "DuringAnAppend" : "DuringAReplacement");
                         });

// Two programs at once append the same large knot to one file many times: the file is the
// knot's text as one save writes it, once for every append, each whole. Both start appending
// at one moment: each says it is ready and waits for the word to go.
TEST(SharedAppends, TwoProgramsAppendingToOneFileTakeTurns) {
  constexpr int kAppends = 30;
  Folder folder;
  auto typed = [&](const std::string& ready) {
    std::string t = "torus 2 3 12000\nsave one.k\nsave " + ready + "\nlua . while not io.open('go') do end\n";
    for (int k = 0; k < kAppends; ++k) t += "save -a shared.k\n";
    return t;
  };
  Program first(folder, typed("ready1.k"), "input1"), second(folder, typed("ready2.k"), "input2");
  ASSERT_TRUE(first.started() && second.started());
  ASSERT_TRUE(wait_until([&] {
    return fs::exists(folder.path() / "ready1.k") && fs::exists(folder.path() / "ready2.k");
  }));
  std::ofstream(folder.path() / "go") << "go\n";
  int status = 0;
  ASSERT_TRUE(first.ended(status, 60));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  ASSERT_TRUE(second.ended(status, 60));
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  const std::string one = file_text(folder.path() / "one.k"), shared = file_text(folder.path() / "shared.k");
  ASSERT_GT(one.size(), 65536u) << "one append must take several writes";
  std::string expected;
  for (int k = 0; k < 2 * kAppends; ++k) expected += one;
  ASSERT_EQ(shared.size(), expected.size());
  EXPECT_TRUE(shared == expected) << "the appends are interleaved";
}
}  // namespace
