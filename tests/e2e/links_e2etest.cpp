// Instances linked to each other: the real program started with a pipe on its standard input,
// headless or on the test's X display, its output kept in a file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <lo/lo.h>
#include <netinet/in.h>

#include "e2e_harness.h"
#include "links/notify.h"

namespace {
namespace fs = std::filesystem;

using e2e::read_text;
using e2e::Skeinora;

// Starts the program in its own directory under /tmp, holds the write end of the pipe that is its
// standard input, and collects its standard output and error in files there. Tests push lines with
// send and poll the growing files with wait_for or settle, so no reader thread is needed. One
// object owns the process, the descriptor and the directory, which is why copying is deleted.
class PipedRun {
 public:
  PipedRun(const std::vector<std::string>& args, const std::vector<std::string>& env,
           const std::vector<std::pair<std::string, std::string>>& given = {}) {
    // mkdtemp overwrites the six X's in place, so this has to be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/skeinora-links-XXXXXX";
    root_ = ::mkdtemp(pattern);
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "home");
    // Written before the fork, so a startup argument such as "<go.sks" finds its script in the
    // working directory. Each temporary stream closes, and so flushes, at the end of its
    // statement.
    for (const auto& [name, text] : given) std::ofstream(root_ / "work" / name) << text;
    int p[2];
    if (::pipe(p) != 0) return;
    pid_ = ::fork();
    // The child's branch ends in execv or _exit and never returns into the test. It drops its copy
    // of the write end too: holding it, the program would never see the end of its own input.
    if (pid_ == 0) {
      ::dup2(p[0], 0);
      ::close(p[0]);
      ::close(p[1]);
      int out = ::open((root_ / "stdout.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      int err = ::open((root_ / "stderr.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out, 1);
      ::dup2(err, 2);
      if (::chdir((root_ / "work").c_str()) != 0) _exit(127);
      ::setenv("HOME", (root_ / "home").c_str(), 1);
      ::setenv("SKEINORA_HOME", SKEINORA_RESOURCES, 1);
      // Each entry is NAME=value, split at the first '=', so the value may contain more of them.
      // These come after HOME and SKEINORA_HOME, so an entry can override either.
      for (const auto& e : env) {
        auto eq = e.find('=');
        ::setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
      std::vector<std::string> words = {SKEINORA_BINARY};
      words.insert(words.end(), args.begin(), args.end());
      std::vector<char*> av;
      // The pointers lead into the strings of words, which must not change from here to execv. The
      // null after them ends the list, as execv requires.
      for (auto& w : words) av.push_back(w.data());
      av.push_back(nullptr);
      ::execv(SKEINORA_BINARY, av.data());
      // Reached only if execv failed. _exit skips the exit handlers and stdio buffers copied from
      // the test process; the 127 then shows up in wait_exit.
      _exit(127);
    }
    ::close(p[0]);
    input_ = p[1];
  }
  ~PipedRun() {
    // The input closes first, then a program that wait_exit has not reaped is killed and reaped.
    // ended_ guards the kill, since the system may give a reaped pid to another process.
    close_input();
    if (pid_ > 0 && !ended_) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    // With an error code remove_all reports a failed removal there, where the other overload would
    // throw out of a destructor.
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  PipedRun(const PipedRun&) = delete;
  PipedRun& operator=(const PipedRun&) = delete;

  void send(const std::string& line) {
    std::string text = line + "\n";
    // After close_input a line is dropped silently; otherwise the whole line, newline included,
    // must go out in one write.
    if (input_ >= 0) {
      EXPECT_EQ(::write(input_, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }
  }
  void close_input() {
    if (input_ >= 0) ::close(input_);
    // The -1 makes a second call harmless, so the destructor can follow a test that closed the
    // input itself.
    input_ = -1;
  }
  // With windows the messages go to the Command Window: -log keeps them in SKput.log too.
  std::string output() const { return read_text(root_ / "work" / "SKput.log") + read_text(root_ / "stdout.txt"); }
  std::string standard_output() const { return read_text(root_ / "stdout.txt"); }
  bool wait_for(const std::string& text, double seconds = 10) {
    // Searches everything printed since the start, not just what follows the call, so a text that
    // appeared earlier matches at once.
    return Skeinora::wait_until([&] { return output().find(text) != std::string::npos; }, seconds);
  }
  // Sends an echo of a fresh mark and waits for it: every line sent before has run.
  bool settle() {
    // Counting up keeps a mark from matching an older one: "mark-1" is found inside "mark-10", but
    // "mark-10" never inside "mark-1".
    std::string mark = "mark-" + std::to_string(++marks_);
    send("echo " + mark);
    return wait_for(mark);
  }
  // The exit status once the program has ended within the time, else -1.
  int wait_exit(double seconds = 10) {
    int status = -1;
    Skeinora::wait_until(
        [&] {
          int st = 0;
          // WNOHANG lets the poll go on while the program runs. A normal exit gives its own
          // status, a signal 128 plus its number, so SIGKILL gives 137. The status is handed out
          // once: a later call finds the child already reaped and returns -1.
          if (::waitpid(pid_, &st, WNOHANG) == pid_) {
            ended_ = true;
            status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
          }
          return ended_;
        },
        seconds);
    return status;
  }
  fs::path work() const { return root_ / "work"; }
  pid_t pid() const { return pid_; }

 private:
  fs::path root_;
  pid_t pid_ = -1;
  int input_ = -1;
  bool ended_ = false;
  int marks_ = 0;
};

// A private notification folder for one test.
struct NotifyFolder {
  fs::path dir;
  NotifyFolder() {
    char pattern[] = "/tmp/skeinora-notify-XXXXXX";
    dir = ::mkdtemp(pattern);
  }
  ~NotifyFolder() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string env() const { return "SKEINORA_NOTIFY_DIR=" + dir.string(); }
};

TEST(Notifications, BroadcastsRecipientsCwdAndListeningBetweenTwoHeadlessInstances) {
  // Declared before the instances, so it is destroyed after them and its folder outlives their
  // sockets.
  NotifyFolder folder;
  // An observer of our own in the folder: it sees every post, the working-directory answer too.
  int observer = ::socket(AF_UNIX, SOCK_DGRAM, 0);
  int on = 1;
  // Asks the kernel to attach the sender's credentials to each datagram that arrives on this
  // socket.
  ASSERT_EQ(::setsockopt(observer, SOL_SOCKET, SO_PASSCRED, &on, sizeof on), 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::string path = (folder.dir / "observer.sock").string();
  // The extra byte copies the terminating null. The path takes 42 bytes with it, well within
  // sun_path.
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  ASSERT_EQ(::bind(observer, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);

  PipedRun listener({"-nographics"}, {folder.env()});
  PipedRun sender({"-nographics"}, {folder.env()});
  listener.send("notify name aye");
  listener.send("notify listen 1");
  // Both instances settle before anything is posted; a post sent before the other side listens
  // could be missed.
  ASSERT_TRUE(listener.settle());
  sender.send("notify listen 1");
  ASSERT_TRUE(sender.settle());

  sender.send("notify all echo broadcast-ran");
  EXPECT_TRUE(listener.wait_for("broadcast-ran"));
  ASSERT_TRUE(sender.settle());
  EXPECT_EQ(sender.output().find("broadcast-ran"), std::string::npos) << "the sender ran its own broadcast";

  sender.send("notify bee echo for-bee");
  sender.send("notify aye echo for-aye");
  // for-aye was posted after for-bee, so once it has arrived, for-bee has had its chance and its
  // absence means something.
  EXPECT_TRUE(listener.wait_for("for-aye"));
  EXPECT_EQ(listener.output().find("for-bee"), std::string::npos);

  sender.send("notify aye @CWD");
  bool answered = Skeinora::wait_until(
      [&] {
        std::string bytes;
        bool from_us = false;
        // Drains what is queued, since the earlier posts reached the observer as well. An empty
        // queue ends this pass and wait_until tries again.
        while (receive_checked_datagram(observer, &bytes, &from_us)) {
          Notification n;
          if (from_us && decode_notification(bytes, &n) && n.name == "SkeinoraSend")
            return n.values["CWD"] == fs::canonical(listener.work()).string();
        }
        return false;
      },
      10);
  EXPECT_TRUE(answered);
  ASSERT_TRUE(listener.settle());
  EXPECT_EQ(listener.output().find("@CWD"), std::string::npos) << "the request ran as a command";

  listener.send("notify listen 0");
  ASSERT_TRUE(listener.settle());
  sender.send("notify all echo while-deaf");
  ASSERT_TRUE(sender.settle());
  // Gives a stray delivery time to arrive while the listener is still deaf. The later check shows
  // that the post was not kept and run once listening resumed.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  listener.send("notify listen 1");
  ASSERT_TRUE(listener.settle());
  sender.send("notify all echo heard-again");
  EXPECT_TRUE(listener.wait_for("heard-again"));
  EXPECT_EQ(listener.output().find("while-deaf"), std::string::npos);

  // Both inputs close before either wait. The sender was forked while the listener's pipe was open
  // and inherited its write end, so the listener may see the end of its input only after the
  // sender has gone.
  listener.close_input();
  sender.close_input();
  EXPECT_EQ(listener.wait_exit(), 0);
  EXPECT_EQ(sender.wait_exit(), 0);
  // Both removed their sockets at exit: only the observer's is left.
  int left = 0;
  // The comparison adds 1 for each entry other than the observer's socket.
  for (const auto& e : fs::directory_iterator(folder.dir)) left += e.path().filename() != "observer.sock";
  EXPECT_EQ(left, 0);
  ::close(observer);
}

TEST(Notifications, StartupNamesTakeEffectAndStaleSocketsAreRemoved) {
  NotifyFolder folder;
  // A socket file nobody is bound to any more, as a crashed instance leaves it.
  {
    int s = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::string path = (folder.dir / "99999999.sock").string();
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    // bind creates the socket file, and closing the descriptor does not remove it.
    ASSERT_EQ(::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    ::close(s);
  }
  PipedRun bee({"-nographics", "-notify", "bee", "aye"}, {folder.env()});
  bee.send("notify listen 1");
  EXPECT_TRUE(bee.wait_for("bee listening to aye"));
  PipedRun other({"-nographics"}, {folder.env()});
  other.send("notify bee echo to-bee");
  EXPECT_TRUE(bee.wait_for("to-bee"));
  EXPECT_FALSE(fs::exists(folder.dir / "99999999.sock"));
}

// Sends one OSC message to port of 127.0.0.1, as a controller on this machine does.
void send_osc(int port, const char* path, const std::vector<std::string>& words, const std::vector<int>& ints = {}) {
  // Strings go in before integers, so a receiver sees the arguments in that order whatever the
  // caller mixes.
  lo_message m = lo_message_new();
  for (const auto& w : words) lo_message_add_string(m, w.c_str());
  for (int v : ints) lo_message_add_int32(m, v);
  std::size_t n = 0;
  // Given no buffer, liblo allocates one and stores its length in n; it is released with free
  // below.
  void* data = lo_message_serialise(m, path, nullptr, &n);
  int s = ::socket(AF_INET, SOCK_DGRAM, 0);
  sockaddr_in to{};
  to.sin_family = AF_INET;
  to.sin_port = htons(static_cast<std::uint16_t>(port));
  to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  EXPECT_EQ(::sendto(s, data, n, 0, reinterpret_cast<sockaddr*>(&to), sizeof to), static_cast<ssize_t>(n));
  ::close(s);
  std::free(data);
  lo_message_free(m);
}

// The local address of a bound UDP port, as /proc/net/udp shows it ("0100007F" is 127.0.0.1).
std::string udp_local_address(int port) {
  std::ifstream in("/proc/net/udp");
  std::string line;
  char hex[8];
  // A colon, four hex digits and the null take 6 of the 8 bytes: port 20000 becomes ":4E20".
  std::snprintf(hex, sizeof hex, ":%04X", port);
  while (std::getline(in, line)) {
    std::istringstream ws(line);
    std::string slot, local;
    ws >> slot >> local;
    // The second column reads like "0100007F:4E20": the last five characters are compared and the
    // address before them is returned. The heading line matches no port, and an empty result means
    // nobody holds it.
    if (local.size() > 5 && local.substr(local.size() - 5) == hex) return local.substr(0, local.size() - 5);
  }
  return "";
}

// Signal 0 delivers nothing; kill only checks that the process can be signalled.
bool alive(pid_t pid) { return ::kill(pid, 0) == 0; }

TEST(OscInput, MessagesFromThisMachineRunInSecureModeNeverAsLuaAndStopEndsOnlyOurTool) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "osc needs the graphics road (run under xvfb-run)";
  // Lies between 20000 and 39999 and follows the pid, so test processes running side by side
  // seldom share a port: pid 45123 gives 25123.
  const int port = 20000 + static_cast<int>(::getpid() % 20000);
  // A decoy under the tool's very name: `osc stop' must leave it alone.
  char pattern[] = "/tmp/skeinora-decoy-XXXXXX";
  const fs::path decoy_dir = ::mkdtemp(pattern);
  // Only the file name is the tool's; the program behind it is a copy of sleep, which just stays
  // alive.
  const fs::path decoy = decoy_dir / fs::path(SKEINORA_DUMPOSC).filename();
  fs::copy_file("/bin/sleep", decoy);
  pid_t decoy_pid = ::fork();
  if (decoy_pid == 0) {
    ::execl(decoy.c_str(), decoy.c_str(), "300", static_cast<char*>(nullptr));
    _exit(127);
  }

  PipedRun run({"-stdin", "-nopanel", "-log"}, {});
  run.send("osc port 2047");
  run.send("osc port " + std::to_string(port));
  run.send("osc start");
  ASSERT_TRUE(run.wait_for("listening for OSC messages on port " + std::to_string(port), 20)) << run.output();
  EXPECT_NE(run.output().find("bad value of 2047 for OSC port"), std::string::npos);
  EXPECT_EQ(udp_local_address(port), "0100007F");

  // The address without its slash becomes the command word and the arguments follow it, giving
  // `torus 2 3'.
  send_osc(port, "/torus", {}, {2, 3});
  EXPECT_TRUE(run.wait_for("`torus 2 3'"));
  send_osc(port, "/ab", {});
  send_osc(port, "/save", {"osc.skn"});
  EXPECT_TRUE(run.wait_for("`save osc.skn'"));
  ASSERT_TRUE(run.settle());
  // The same command typed on standard input does write its file, so the missing osc.skn comes
  // from where the line came from. Its content also shows that the torus message took effect.
  run.send("save typed.skn");
  ASSERT_TRUE(run.settle());
  EXPECT_FALSE(fs::exists(run.work() / "osc.skn")) << "a line from the network wrote a file";
  EXPECT_NE(read_text(run.work() / "typed.skn").find("torus knot (2, 3)"), std::string::npos);
  EXPECT_EQ(run.output().find("`ab'"), std::string::npos) << "a two-character line ran";
  // With the Lua prompt open, a message whose text is Lua runs as a command line: never as Lua.
  run.send("lua begin");
  ASSERT_TRUE(run.settle());
  send_osc(port, "/io.open('lua.txt','w'):close()", {});
  EXPECT_TRUE(run.wait_for("`io.open('lua.txt','w'):close()'"));
  ASSERT_TRUE(run.settle());
  run.send("lua end");
  ASSERT_TRUE(run.settle());
  EXPECT_FALSE(fs::exists(run.work() / "lua.txt")) << "a message reached the Lua prompt: " << run.output();
  EXPECT_NE(run.output().find("unknown command: `io.open('lua.txt','w'):close()'"), std::string::npos)
      << run.output();

  run.send("osc stop");
  EXPECT_TRUE(run.wait_for("stopOSC: terminated task"));
  // An empty address means that no UDP socket is bound to the port any more.
  EXPECT_EQ(udp_local_address(port), "") << "the tool still holds its port";
  EXPECT_TRUE(alive(decoy_pid)) << "osc stop ended a process that was not its own";
  run.close_input();
  EXPECT_EQ(run.wait_exit(20), 0);
  ::kill(decoy_pid, SIGKILL);
  ::waitpid(decoy_pid, nullptr, 0);
  fs::remove_all(decoy_dir);
}

// The child of a -shm pair runs `shm update' from its idle command; its messages are logged.
std::vector<std::pair<std::string, std::string>> shm_child_script() {
  // The echo stands after the idle line, so a test that has seen child-started knows the idle
  // command was given first.
  return {{"go.sks", "idle \"shm update\"\necho child-started\n"}};
}

TEST(SharedMemoryPair, LinesReachTheChildAndQuitEndsBoth) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "-shm needs the graphics road (run under xvfb-run)";
  // No shell is involved: "<go.sks" reaches the program as a plain argument, not as a redirection.
  PipedRun run({"-shm", "-nopanel", "-log", "-start", "<go.sks"}, {}, shm_child_script());
  ASSERT_TRUE(run.wait_for("parent Skeinora (without graphics) reporting", 20)) << run.output();
  ASSERT_TRUE(run.wait_for("child-started", 30)) << run.output();
  // Two lines for one slot back to back: the second waits until the child took the first.
  run.send("/echo first-line");
  run.send("/echo second-line");
  run.send("par3 1.5");
  run.send("scale = 2.5");
  run.send("|torus 2 3");
  EXPECT_TRUE(run.wait_for("second-line", 20)) << run.output();
  EXPECT_NE(run.output().find("first-line"), std::string::npos);
  run.send("/save pair.skn");
  // Polls the content rather than the file's existence, so a file still being written just leads
  // to another try.
  EXPECT_TRUE(Skeinora::wait_until([&] { return read_text(run.work() / "pair.skn").find("torus knot (2, 3)") != std::string::npos; }, 20));
  // One character more than the 96 the parent accepts.
  run.send(std::string(97, 'x'));
  run.send("/quit");
  EXPECT_EQ(run.wait_exit(20), 102);
  EXPECT_NE(run.standard_output().find("line too long (more than 96 characters)"), std::string::npos);
  EXPECT_NE(run.standard_output().find("parent Skeinora notifying child Skeinora to quit"), std::string::npos);
  // wait_exit covers only the process started here, so the child's closing message may still be on
  // its way and is polled for.
  EXPECT_TRUE(Skeinora::wait_until([&] { return run.standard_output().find("child Skeinora closing") != std::string::npos; }, 20))
      << run.output();
}

// In secure mode the lines relayed to the child are as untrusted as the typed lines they are:
// the child refuses to write, and a fatal mode set through the pair never takes hold.
TEST(SharedMemoryPair, InSecureModeRelayedLinesStayUntrusted) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "-shm needs the graphics road (run under xvfb-run)";
  PipedRun run({"-shm", "-securely", "-nopanel", "-log", "-start", "<go.sks"}, {}, shm_child_script());
  ASSERT_TRUE(run.wait_for("child-started", 30)) << run.output();
  run.send("/save pair.skn");
  run.send("/duc = 1");
  run.send("/nonsense-typo");
  // Sent last, so its output shows that the lines before it have been dealt with, and that the
  // unknown command after `duc' did not end the child.
  run.send("/echo relayed-after");
  ASSERT_TRUE(run.wait_for("relayed-after", 20)) << run.output();
  EXPECT_NE(run.output().find("secure mode: `save' refused"), std::string::npos) << run.output();
  EXPECT_NE(run.output().find("secure mode: `duc' refused"), std::string::npos) << run.output();
  EXPECT_FALSE(fs::exists(run.work() / "pair.skn"));
  run.send("/quit");
  EXPECT_EQ(run.wait_exit(20), 102);
}

TEST(SharedMemoryPair, AChildThatQuitsFirstIsNoticedAndNoPairWithoutGraphics) {
  if (!std::getenv("DISPLAY")) GTEST_SKIP() << "-shm needs the graphics road (run under xvfb-run)";
  PipedRun run({"-shm", "-nopanel", "-log", "-start", "<go.sks"}, {}, shm_child_script());
  ASSERT_TRUE(run.wait_for("child-started", 30)) << run.output();
  run.send("#exit force");
  ASSERT_TRUE(Skeinora::wait_until([&] { return run.standard_output().find("child Skeinora closing") != std::string::npos; }, 20));
  EXPECT_NE(run.output().find("child Skeinora notifying parent Skeinora to quit"), std::string::npos);
  // One more line for the parent once the child has closed; it must end with 102 without telling
  // the child to quit.
  run.send("par1 2");
  EXPECT_EQ(run.wait_exit(20), 102);
  EXPECT_EQ(run.standard_output().find("parent Skeinora notifying"), std::string::npos);
  EXPECT_NE(run.standard_output().find("parent Skeinora closing"), std::string::npos);

  PipedRun headless({"-shm", "-nographics"}, {});
  // The input is still open here, so the program has to end by itself, with status 1, and not
  // because its input ran out.
  EXPECT_EQ(headless.wait_exit(20), 1);
}

}  // namespace
