/*
 * Splits the program into two processes that talk through one shared memory segment.
 * start_shared_memory_mode makes the semaphore and the segment, then forks: the parent stays in
 * parent_loop, turning lines of standard input into slot values and command lines, while the child
 * returns to its caller and runs the command lines from poll_shared_memory. Slots 20 to 22 carry
 * quit and status signals, recognised by codes drawn before the fork so that both sides hold the
 * same ones. The semaphore pointer doubles as the sign that the link is open; close_shared_memory
 * clears it.
 */
#include "links/shm.h"

#include <climits>
#include <fcntl.h>
#include <semaphore.h>
#include <sys/mman.h>
#include <unistd.h>

#include <array>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <thread>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/time_specs.h"
#include "render/mouse_view.h"

namespace {
SharedSegment segment;
sem_t* segment_semaphore = nullptr;
double quit_code = 0, status_code = 0;
// Set once the partner has asked to quit, so that closing does not send the request back.
int partner_quit = 0;
int relay_on = 0;
int min_update_interval = 15;
int update_frequency = 67;
int update_policy = 0;
int poll_count = 0;
std::array<int, 108> poll_times{};
int last_poll = -1000000;
Stopwatch info_clock;

// The semaphore held for the life of the object: every touch of the segment happens inside one.
class SegmentLock {
 public:
  SegmentLock() {
    // A signal can interrupt the wait; without the retry the block would run without holding the
    // semaphore. It does not nest: a second lock taken by the same thread would wait for ever.
    while (sem_wait(segment_semaphore) != 0 && errno == EINTR) {
    }
  }
  ~SegmentLock() { sem_post(segment_semaphore); }
  SegmentLock(const SegmentLock&) = delete;
  SegmentLock& operator=(const SegmentLock&) = delete;
};

// The speech program, started without a shell and not waited for; without it the words are
// printed instead.
void speak(const char* voice, const char* text) {
  if (::access("/usr/bin/espeak-ng", X_OK) == 0) {
    int pid = start_program_in_background({"/usr/bin/espeak-ng", "-v", voice, text});
    if (pid > 0) return;
  }
  print_message(format_text("%s\n", text));
}

// The number at a fixed character position of a parameter line, as atof reads it.
double number_from(const std::string& line, std::size_t at) { return at < line.size() ? std::atof(line.c_str() + at) : 0.0; }

// Puts a command line into its slot once the child has taken the one before; false when the
// child has quit meanwhile or did not take it within the wait.
bool deliver(int slot, const std::string& text, bool* quit_seen) {
  auto start = std::chrono::steady_clock::now();
  for (;;) {
    {
      // Held for one look at the slot and dropped before the sleep: the child needs the semaphore
      // to empty the slot.
      SegmentLock lock;
      if (segment.value(20) == quit_code) {
        *quit_seen = true;
        return false;
      }
      char* s = segment.command_slot(slot);
      if (s[0] != '/') {
        std::memcpy(s, text.c_str(), text.size() + 1);
        return true;
      }
    }
    if (std::chrono::steady_clock::now() - start > std::chrono::milliseconds(kSlotWaitMs)) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// Ends on end of input, on a quit line or on the child's quit code, and leaves the process through
// exit.
[[noreturn]] void parent_loop() {
  std::string line;
  bool go_on = true;
  while (go_on) {
    if (!std::getline(std::cin, line)) {
      // End of input: the pair ends, and the child is told so.
      break;
    }
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > kMaxParentLine) {
      complain_with_int("!line too long (more than %d characters), not sent", static_cast<long long>(kMaxParentLine));
      continue;
    }
    bool quit_seen = false;
    const int slot = line.empty() ? -1 : slot_of_line(line[0]);
    if (slot >= 0) {
      // The slot character gives way to the mark of a full slot: `|abc` is stored in slot 1 as
      // `/abc`. The quit test comes after this, so `#quit` ends the loop as `/quit` does.
      line[0] = '/';
      go_on = line != "/quit";
      if (!deliver(slot, line, &quit_seen) && !quit_seen)
        complain_with_string("!`%s' undelivered: the child did not take the slot's previous line in 10 s",
                             line.c_str() + 1);
    } else {
      SegmentLock lock;
      if (line[0] == '?') {
        segment.set_value(22, status_code);
      } else {
        apply_parameter_line(segment, line);
      }
      quit_seen = segment.value(20) == quit_code;
    }
    bool status_asked = false;
    {
      SegmentLock lock;
      quit_seen = quit_seen || segment.value(20) == quit_code;
      if (segment.value(21) == status_code) {
        segment.set_value(21, 0);
        status_asked = true;
      }
    }
    if (status_asked) speak("en+m3", "this is parent Skeinora");
    if (quit_seen) {
      partner_quit = 1;
      go_on = false;
    }
  }
  close_shared_memory(0);
  std::exit(102);
}

void relay_stdin_commands() {
  int count = 0;
  Stopwatch since_redisplay;
  std::string line;
  // relay_on is tested before the read, so a relayed `shm close` ends the loop without waiting for
  // another line.
  while (relay_on && std::getline(std::cin, line)) {
    if (line.size() > 119) line.resize(119);
    if (par::Debug) print_message(format_text("%s\n\t", line.c_str()));
    {
      // Typed on standard input: in secure mode as untrusted as any typed line.
      UntrustedOrigin origin(UntrustedOrigin::kSecureInput, secure_mode != 0);
      execute_command_line(line);
    }
    ++count;
    // Redraws at most about 30 times a second, and just after a line: a fast stream of commands is
    // not slowed by a drawing for each.
    if (since_redisplay.elapsed_seconds() > 0.033333) {
      draw_view_now();
      since_redisplay.restart();
    }
  }
  print_message(format_text("%d messages\n", count));
}

void close_child_link() { close_shared_memory(1); }

// Writing, reading and the status go through the shared segment of a run started with -shm.
bool shm_segment_open(const std::string& option) {
  if (shm_mode) return true;
  complain(format_text("!shm %s needs shared memory: this run was not started with -shm", option.c_str()));
  return false;
}

void shm_command(CommandArgs& a) {
  const std::string w = a.argc >= 1 ? a.words[1] : std::string();
  int n = 0;
  if ((match_option(w, "policy") || match_option(w, "frequency")) &&
      ((a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "a whole number", &n)) ||
       !no_more_arguments(a, 2, ("shm " + w + " [N]").c_str())))
    return;
  if ((match_option(w, "write") || match_option(w, "update") || match_option(w, "status")) &&
      (!no_more_arguments(a, 1, ("shm " + w).c_str()) || !shm_segment_open(w)))
    return;
  if (match_option(w, "ppppopen")) {
    relay_on = 1;
    relay_stdin_commands();
  } else if (match_option(w, "write")) {
    write_shared_parameters();
  } else if (match_option(w, "close")) {
    relay_on = 0;
  } else if (match_option(w, "update")) {
    poll_shared_memory();
  } else if (match_option(w, "policy")) {
    if (a.argc >= 2) update_policy = a.ints[1];
    print_message("shared memory update policy: ");
    print_message("explicit ");
    if (update_policy & 1) print_message("draw ");
    print_message("\n");
  } else if (match_option(w, "status")) {
    send_shared_status(21);
  } else if (match_option(w, "frequency")) {
    if (a.argc >= 2) {
      if (a.ints[1] >= 1) {
        update_frequency = a.ints[1];
        // 30 gives 33 ms. Above 2000 the quotient rounds to 0, which means no limit.
        min_update_interval = static_cast<int>(std::lround(1000.0 / update_frequency));
      } else {
        min_update_interval = 0;
      }
    }
    print_message("update frequency ");
    if (min_update_interval)
      print_message(format_text("limited to approximately %dHz", update_frequency));
    else
      print_message("not limited");
    print_message(format_text(" (minimum update interval %dms)\n", min_update_interval));
  } else if (match_option(w, "info")) {
    const double t = info_clock.elapsed_seconds();
    if (t > 0) {
      print_message(format_text("%d reads in %s (%.1f per second)\n", poll_count, format_duration(t).c_str(),
                                poll_count / t));
      poll_count = 0;
      info_clock.restart();
    }
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
  }
}
}  // namespace

// A slot is the eight bytes from 8 * slot, copied with memcpy so that alignment does not matter.
// The caller holds the SegmentLock.
double SharedSegment::value(int slot) const {
  double v;
  std::memcpy(&v, bytes + 8 * slot, sizeof v);
  return v;
}

void SharedSegment::set_value(int slot, double v) { std::memcpy(bytes + 8 * slot, &v, sizeof v); }

// The number is taken from a fixed position: `par3=1.5` has its digit at 3 and its number from 5,
// so slot 3 becomes 1.5. The caller holds the lock, since this function takes none.
bool apply_parameter_line(SharedSegment& s, const std::string& line) {
  if (line.compare(0, 3, "par") == 0 && line.size() > 3 && std::isdigit(static_cast<unsigned char>(line[3]))) {
    s.set_value(line[3] - '0', number_from(line, 5));
  } else if (line.compare(0, 5, "scale") == 0) {
    s.set_value(10, number_from(line, 7));
  } else if (line.compare(0, 7, "cyl-rad") == 0) {
    s.set_value(11, number_from(line, 9));
  } else {
    return false;
  }
  return true;
}

int slot_of_line(char first) {
  static const char kSlotCharacters[] = "/|$#@";
  const char* p = std::strchr(kSlotCharacters, first);
  return first && p ? static_cast<int>(p - kSlotCharacters) : -1;
}

void start_shared_memory_mode() {
  quit_code = rand_uniform();
  status_code = rand_uniform();
  std::printf("quit code is %f, status code is %f\n", quit_code, status_code);
  std::fflush(stdout);
  const std::string name = format_text("/SKsemshm-%d", static_cast<int>(::getpid()));
  segment_semaphore = sem_open(name.c_str(), O_CREAT | O_EXCL, 0600, 1);
  if (segment_semaphore == SEM_FAILED) {
    std::perror("In sem_open()");
    std::exit(1);
  }
  // Removing the name at once leaves the semaphore usable through its open handle, which the fork
  // passes on, and leaves no name behind after a crash.
  sem_unlink(name.c_str());
  // An anonymous shared mapping stays the same memory in both processes after the fork and starts
  // zeroed, so the command slots begin empty.
  void* map = ::mmap(nullptr, kSegmentBytes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (map == MAP_FAILED) {
    std::perror("In mmap()");
    std::exit(1);
  }
  segment.bytes = static_cast<unsigned char*>(map);
  std::printf("Shared memory segment allocated correctly (%d bytes).\n", kSegmentBytes);
  // Flushed before the fork: text still in the buffer would be copied and printed by both
  // processes.
  std::fflush(stdout);
  const pid_t pid = ::fork();
  if (pid < 0) {
    std::perror("In fork()");
    std::exit(1);
  }
  if (pid == 0) {
    add_exit_routine(close_child_link);
    info_clock.restart();
    return;
  }
  std::printf("parent Skeinora (without graphics) reporting...\n");
  std::fflush(stdout);
  parent_loop();
}

void close_shared_memory(int is_child) {
  if (!segment_semaphore) return;
  if (!partner_quit) {
    print_message(is_child ? "child Skeinora notifying parent Skeinora to quit\n"
                           : "parent Skeinora notifying child Skeinora to quit\n");
    // This lock ends with the if block, before sem_close: its destructor still needs the
    // semaphore.
    SegmentLock lock;
    segment.set_value(20, quit_code);
  }
  sem_close(segment_semaphore);
  segment_semaphore = nullptr;
  if (!is_child) {
    std::printf("\n\nparent Skeinora closing...\n");
    std::fflush(stdout);
    return;
  }
  std::printf("\n\nchild Skeinora closing...\n");
  for (int t : poll_times) std::printf("%d ", t);
  std::printf("\n");
  std::fflush(stdout);
}

void write_shared_parameters() {
  if (!segment_semaphore) return;
  const double pars[10] = {par::par0, par::par1, par::par2, par::par3, par::par4,
                           par::par5, par::par6, par::par7, par::par8, par::par9};
  // One lock for the twelve values, so the partner cannot read a half-written set.
  SegmentLock lock;
  for (int k = 0; k < 10; ++k) segment.set_value(k, pars[k]);
  segment.set_value(10, par::vscale);
  segment.set_value(11, par::cyl_rad);
}

// Slot 21 asks the parent for a sign of life, slot 22 the child.
void send_shared_status(int slot) {
  if (!segment_semaphore) return;
  SegmentLock lock;
  segment.set_value(slot, status_code);
}

void poll_shared_memory() {
  if (!segment_semaphore) return;
  const int now = milliseconds_since_start();
  if (now - last_poll < min_update_interval) return;
  last_poll = now;
  Stopwatch took;
  ++poll_count;
  bool quit = false, status = false;
  // Copied out under the lock and run after it: a command such as `shm write` takes the lock
  // itself and would otherwise wait for ever.
  std::array<std::string, kCommandSlots> commands;
  {
    SegmentLock lock;
    quit = segment.value(20) == quit_code;
    if (quit) partner_quit = 1;
    status = segment.value(22) == status_code;
    if (status) segment.set_value(22, 0);
    for (int k = 0; k < kCommandSlots; ++k) {
      char* s = segment.command_slot(k);
      if (s[0] != '/') continue;
      // Frees the slot for the parent. The text behind the first byte can still be copied, since
      // the lock is held.
      s[0] = 0;
      commands[static_cast<std::size_t>(k)] = std::string(s + 1, ::strnlen(s + 1, 98));
    }
  }
  // The partner relays what its user typed: in secure mode those lines are untrusted here too,
  // and the lines of one update are one source with one budget of work.
  UntrustedWork batch(secure_mode != 0);
  // Slot order, not typing order: a `/` line sent after a `|` line runs first when one poll takes
  // both.
  for (const auto& c : commands) {
    if (c.empty()) continue;
    UntrustedOrigin origin(UntrustedOrigin::kSecureInput, secure_mode != 0);
    execute_command_line(c);
  }
  // Comes after the commands, so that lines sent just before the quit still run.
  if (quit) exit_program(0);
  if (status) speak("en+f3", "this is child Skeinora");
  // The time includes the commands run above. Once the ring of 108 entries is full, the oldest are
  // overwritten.
  poll_times[static_cast<std::size_t>(poll_count % 108)] = static_cast<int>(took.elapsed_seconds() * 1000);
}

void register_shm_commands() {
  register_command("shm", shm_command);
  mouse_view_hooks.write_shared_parameters = write_shared_parameters;
}
