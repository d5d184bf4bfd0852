#include "core/atomic_output.h"

#include <fcntl.h>
#include <limits.h>
#include <pthread.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <system_error>
#include <set>
#include <thread>
#include <vector>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
// The candidate paths in the order a write along the search paths tries them.
std::vector<std::string> candidate_paths(const std::string& name) {
  std::vector<std::string> out;
  if (name.empty()) return out;
  if (name[0] == '/') {
    out.push_back(name);
    return out;
  }
  if (temporary_search_location) out.push_back(*temporary_search_location + "/" + name);
  for (const SearchPathEntry& entry : write_path_list)
    out.push_back(entry.directory == "." ? name : entry.directory + "/" + name);
  // Before any list is built (our helper programs build none) a name is the working folder's.
  if (write_path_list.empty()) out.push_back(name);
  return out;
}

// A handle on the file a rename is about to replace, so that the rename only takes its name
// away: the file's pages and blocks are freed when the handle closes, which a thread of its own
// does afterwards. For a big file that freeing is as long as writing it, and the writer need
// not wait for it. The handle reads nothing (a path handle opens no FIFO and needs no
// permission) and names no file, so a crash leaves nothing behind: the kernel frees the file
// when the process ends. -1 when there is nothing to hold.
int hold_replaced_file(const std::string& path) { return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC); }

void release_in_background(int fd) {
  if (fd < 0) return;
  // A small file is freed at once, cheaper than a thread.
  struct stat st{};
  if (::fstat(fd, &st) == 0 && st.st_size >= (off_t{1} << 20)) {
    try {
      std::thread([fd] { ::close(fd); }).detach();
      return;
    } catch (const std::system_error&) {
    }
  }
  ::close(fd);
}

// The mode a plain fopen would give a new file: 0666 less the umask.
mode_t default_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// The fresh files not yet put in place, for an exit in the middle of a write, beyond what the
// table of outputs for signals holds (below). Never destroyed: writers that live as long as the
// program still find it at its end.
std::set<std::string>& unfinished_files() {
  static auto* files = new std::set<std::string>;
  return *files;
}

// The outputs being written, as a signal handler can read them: fixed records, no allocation,
// each taken and given back through its state. A replacement's record names its fresh file;
// an append's holds the descriptor and the length the file had (and its path, when the append
// made the file).
enum SlotState : int { kSlotFree, kSlotFilling, kSlotHeld };
struct OutputSlot {
  std::atomic<int> state{kSlotFree};
  bool append = false, created = false;
  int fd = -1;
  off_t length = 0;
  char path[PATH_MAX] = {};
};
constexpr int kOutputSlots = 64;
OutputSlot output_slots[kOutputSlots];

// A record for the output; -1 when every record is taken or the path is too long for one (a
// replacement is then remembered for the exit path alone).
int take_output_slot(const std::string& path, bool append, bool created, int fd, off_t length) {
  if (path.size() >= PATH_MAX) return -1;
  for (int k = 0; k < kOutputSlots; ++k) {
    OutputSlot& slot = output_slots[k];
    int expected = kSlotFree;
    if (!slot.state.compare_exchange_strong(expected, kSlotFilling)) continue;
    slot.append = append;
    slot.created = created;
    slot.fd = fd;
    slot.length = length;
    std::memcpy(slot.path, path.c_str(), path.size() + 1);
    slot.state.store(kSlotHeld, std::memory_order_release);
    return k;
  }
  return -1;
}

void give_back_output_slot(int& k) {
  if (k >= 0) output_slots[k].state.store(kSlotFree, std::memory_order_release);
  k = -1;
}

pthread_t main_thread = pthread_self();

// Only async-signal-safe calls: the records are read, fresh files removed and appends cut
// back, and the signal then ends the program as it would have without us.
void end_on_signal(int sig) {
  if (!pthread_equal(pthread_self(), main_thread)) {
    // The records change on the main thread only: it is the one to read them.
    pthread_kill(main_thread, sig);
    return;
  }
  for (OutputSlot& slot : output_slots) {
    if (slot.state.load(std::memory_order_acquire) != kSlotHeld) continue;
    if (!slot.append) {
      ::unlink(slot.path);
    } else if (slot.created) {
      ::unlink(slot.path);
    } else {
      (void)::ftruncate(slot.fd, slot.length);
    }
  }
  struct sigaction plain{};
  plain.sa_handler = SIG_DFL;
  sigemptyset(&plain.sa_mask);
  ::sigaction(sig, &plain, nullptr);
  sigset_t just_this;
  sigemptyset(&just_this);
  sigaddset(&just_this, sig);
  ::pthread_sigmask(SIG_UNBLOCK, &just_this, nullptr);
  ::raise(sig);
}

// The signals that end the program with the outputs taken away, held back for the scope's life
// (the thread's mask as it was afterwards); a signal sent meanwhile comes once the scope ends.
class EndingSignalsHeld {
 public:
  EndingSignalsHeld() {
    sigset_t ending;
    sigemptyset(&ending);
    for (int sig : {SIGTERM, SIGINT, SIGHUP}) sigaddset(&ending, sig);
    ::pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~EndingSignalsHeld() { ::pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
  EndingSignalsHeld(const EndingSignalsHeld&) = delete;
  EndingSignalsHeld& operator=(const EndingSignalsHeld&) = delete;

 private:
  sigset_t before_{};
};

// How long an append waits for another program's append to the same file to end.
constexpr auto kAppendLockWait = std::chrono::seconds(10);

// The files (device, inode) this program holds an append lock on.
std::vector<std::pair<dev_t, ino_t>>& append_locks() {
  static auto* locks = new std::vector<std::pair<dev_t, ino_t>>;
  return *locks;
}

// What stands at a path now, without following a symbolic link.
enum class Standing { kNothing, kRegular, kLink, kFolder, kOther };

Standing standing_at(const std::string& path, struct stat* st) {
  if (::lstat(path.c_str(), st) != 0) return Standing::kNothing;
  if (S_ISREG(st->st_mode)) return Standing::kRegular;
  if (S_ISLNK(st->st_mode)) return Standing::kLink;
  if (S_ISDIR(st->st_mode)) return Standing::kFolder;
  return Standing::kOther;
}

// The complaint for what may not be written over; false when the path may take a file.
bool refused_as_not_regular(Standing standing, const std::string& name) {
  if (standing == Standing::kFolder) {
    complain_with_string("!`%s' is a folder, not a file", name.c_str());
    return true;
  }
  if (standing == Standing::kOther) {
    complain_with_string("!`%s' is not a regular file", name.c_str());
    return true;
  }
  return false;
}

bool clobber_refused(Standing standing, const std::string& path) {
  if (!par::noclobber || standing == Standing::kNothing || in_scratch_directory(path)) return false;
  print_message_string(format_text("file `%s' already exists, ignoring save...\n", path.c_str()));
  return true;
}

// The mode of a replacement: a private file's, the replaced regular file's own, or a new file's.
mode_t replacement_mode(bool private_file, Standing standing, const struct stat& st) {
  if (private_file) return 0600;
  return standing == Standing::kRegular ? st.st_mode & 07777 : default_file_mode();
}
}  // namespace

bool AtomicOutput::open(const std::string& name, Mode mode, bool private_file, bool quietly) {
  abandon();
  if (file_writes_refused(name)) return false;
  mode_ = mode;
  for (const std::string& path : candidate_paths(name)) {
    struct stat st{};
    const Standing standing = standing_at(path, &st);
    if (clobber_refused(standing, path) || refused_as_not_regular(standing, name)) return false;
    if (mode == Mode::kCreate && standing != Standing::kNothing) {
      complain_with_string("!file `%s' already exists", name.c_str());
      return false;
    }
    const Outcome outcome = mode == Mode::kAppend
                                ? open_append(path, private_file, standing == Standing::kNothing)
                                : open_replacement(path, replacement_mode(private_file, standing, st));
    if (outcome == Outcome::kRefused) return false;
    if (outcome == Outcome::kElsewhere) continue;
    if (mode == Mode::kPublish && !put_in_place()) {
      abandon();
      complain_with_string("!can't open file `%s'", name.c_str());
      return false;
    }
    return true;
  }
  if (!quietly) complain_with_string("!can't open file `%s'", name.c_str());
  return false;
}

AtomicOutput::Outcome AtomicOutput::open_replacement(const std::string& path, mode_t file_mode) {
  // From the fresh file's making to its record, an ending signal waits: one that came between
  // would find no record and leave the fresh file beside the target.
  const EndingSignalsHeld held;
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return Outcome::kElsewhere;
  ::fchmod(fd, file_mode);
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    ::close(fd);
    ::unlink(temp.c_str());
    return Outcome::kElsewhere;
  }
  file_ = f;
  temporary_ = temp;
  target_ = path;
  signal_slot_ = take_output_slot(temp, false, false, -1, 0);
  if (signal_slot_ < 0) unfinished_files().insert(temp);
  return Outcome::kOpened;
}

AtomicOutput::Outcome AtomicOutput::open_append(const std::string& path, bool private_file, bool fresh) {
  // Not blocking, so that a FIFO put there meanwhile fails at once instead of waiting.
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                        private_file ? 0600 : 0666);
  if (fd < 0 && errno == ELOOP) {
    complain_with_string("!`%s' is a symbolic link: nothing is appended through one", path.c_str());
    return Outcome::kRefused;
  }
  if (fd < 0 && (errno == ENXIO || errno == EISDIR)) {
    complain_with_string("!`%s' is not a regular file", path.c_str());
    return Outcome::kRefused;
  }
  if (fd < 0) return Outcome::kElsewhere;
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    complain_with_string("!`%s' is not a regular file", path.c_str());
    return Outcome::kRefused;
  }
  ::fcntl(fd, F_SETFL, O_APPEND);
  // Another program appending to the file (another of us, say) finishes first: appends are
  // whole, never interleaved. The lock goes with the descriptor when the file closes.
  if (!lock_for_append(fd, path)) {
    ::close(fd);
    return Outcome::kRefused;
  }
  // What the file holds once it is ours to append to; whether we made it is told by its length
  // then (another program may have made it, and written to it, meanwhile).
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Outcome::kElsewhere;
  }
  if (private_file) ::fchmod(fd, 0600);
  std::FILE* f = ::fdopen(fd, "ab");
  if (!f) {
    ::close(fd);
    return Outcome::kElsewhere;
  }
  file_ = f;
  created_ = fresh && st.st_size == 0;
  appended_from_ = st.st_size;
  target_ = path;
  signal_slot_ = take_output_slot(path, true, created_, fd, appended_from_);
  return Outcome::kOpened;
}

bool AtomicOutput::lock_for_append(int fd, const std::string& path) {
  struct stat held{};
  if (::fstat(fd, &held) != 0) return true;
  // An append of our own to the file is under way (a command's output appended to the file
  // the command appends to): it holds the lock, and ours come one after the other anyway.
  const std::pair<dev_t, ino_t> file{held.st_dev, held.st_ino};
  for (const auto& locked : append_locks())
    if (locked == file) return true;
  const auto until = std::chrono::steady_clock::now() + kAppendLockWait;
  for (;;) {
    if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
      // A program that held the lock may have removed the file (a failed append it made) or
      // put another in its place: the lock must be on the file that the path names.
      struct stat named{};
      if (::lstat(path.c_str(), &named) == 0 && held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
        append_locks().push_back(file);
        locked_file_ = file;
        holds_append_lock_ = true;
        return true;
      }
      complain_with_string("!`%s' was replaced while waiting to append to it; nothing appended", path.c_str());
      return false;
    }
    if (errno != EWOULDBLOCK && errno != EINTR) return true;  // a file system without locks
    if (std::chrono::steady_clock::now() >= until) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  complain_with_string("!another program is still appending to `%s'; nothing appended", path.c_str());
  return false;
}

// Renames the replacement over the target, unless something other than a regular file or a
// symbolic link has come to stand there meanwhile; a created file takes a free name only.
bool AtomicOutput::put_in_place() {
  if (mode_ == Mode::kCreate) {
    const bool linked = ::link(temporary_.c_str(), target_.c_str()) == 0;
    const int link_error = errno;
    ::unlink(temporary_.c_str());
    forget_temporary();
    if (!linked && link_error == EEXIST) {
      complain_with_string("!file `%s' already exists", target_.c_str());
      failed_ = true;
    }
    return linked;
  }
  struct stat st{};
  const Standing standing = standing_at(target_, &st);
  if (standing == Standing::kFolder || standing == Standing::kOther) return false;
  const int replaced = hold_replaced_file(target_);
  const bool ok = std::rename(temporary_.c_str(), target_.c_str()) == 0;
  release_in_background(replaced);
  if (!ok) return false;
  // Forgotten only once renamed: a signal in between finds no fresh file to remove, never a
  // fresh file left behind.
  forget_temporary();
  return true;
}

void AtomicOutput::forget_temporary() {
  if (signal_slot_ < 0) unfinished_files().erase(temporary_);
  give_back_output_slot(signal_slot_);
  temporary_.clear();
}

// An append that did not go through whole is cut back to what the file held (a file it made
// is removed), before the file closes.
void AtomicOutput::undo_append() {
  std::fflush(file_);
  (void)::ftruncate(::fileno(file_), appended_from_);
  if (created_) ::unlink(target_.c_str());
}

bool AtomicOutput::commit() {
  if (!file_) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
  if (!ok && mode_ == Mode::kAppend) undo_append();
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  if (mode_ == Mode::kAppend) finish_append();
  failed_ = false;
  if (ok && (mode_ == Mode::kReplace || mode_ == Mode::kCreate)) ok = put_in_place();
  // A name taken meanwhile has been reported already.
  const bool reported = failed_;
  failed_ = false;
  if (!ok) {
    if (!temporary_.empty()) ::unlink(temporary_.c_str());
    forget_temporary();
    if (!reported) complain_with_string("!error writing file `%s'", target_.c_str());
    return false;
  }
  return true;
}

void AtomicOutput::abandon() {
  if (file_ && mode_ == Mode::kAppend) undo_append();
  if (file_) std::fclose(file_);
  file_ = nullptr;
  failed_ = false;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  if (mode_ == Mode::kAppend)
    finish_append();
  else
    forget_temporary();
}

void AtomicOutput::finish_append() {
  give_back_output_slot(signal_slot_);
  if (!holds_append_lock_) return;
  // The lock went with the file's close.
  auto& locks = append_locks();
  for (auto it = locks.begin(); it != locks.end(); ++it)
    if (*it == locked_file_) {
      locks.erase(it);
      break;
    }
  holds_append_lock_ = false;
}

void remove_unfinished_outputs() {
  for (const std::string& path : unfinished_files()) ::unlink(path.c_str());
  unfinished_files().clear();
  // An append is left to the stream's own end (the exit writes out what it holds).
  for (OutputSlot& slot : output_slots)
    if (slot.state.load(std::memory_order_acquire) == kSlotHeld && !slot.append) {
      ::unlink(slot.path);
      slot.state.store(kSlotFree, std::memory_order_release);
    }
}

void install_output_signal_handlers() {
  main_thread = pthread_self();
  // A write past a file-size limit then fails with EFBIG, as a write to a full disk does.
  ::signal(SIGXFSZ, SIG_IGN);
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    struct sigaction before{};
    // A signal the program was started to ignore (nohup, a background job) stays ignored.
    if (::sigaction(sig, nullptr, &before) == 0 && before.sa_handler == SIG_IGN) continue;
    struct sigaction ending{};
    ending.sa_handler = end_on_signal;
    sigemptyset(&ending.sa_mask);
    ::sigaction(sig, &ending, nullptr);
  }
}

bool copy_file_into_place(const std::string& from, const std::string& name, std::string* full_path) {
  std::FILE* in = open_regular_file(from);
  if (!in) {
    complain_with_string("!can't open file `%s'", from.c_str());
    return false;
  }
  AtomicOutput out;
  if (!out.open(name)) {
    std::fclose(in);
    return false;
  }
  char buffer[1 << 16];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0)
    if (std::fwrite(buffer, 1, got, out.file()) != got) break;
  if (std::ferror(in) || got > 0) out.fail();
  std::fclose(in);
  if (!out.commit()) return false;
  if (full_path) *full_path = out.path();
  return true;
}

bool move_file_into_place(const std::string& from, const std::string& to) {
  struct stat st{};
  if (::lstat(from.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    complain_with_string("!`%s' is not a regular file", from.c_str());
    return false;
  }
  const Standing standing = standing_at(to, &st);
  if (refused_as_not_regular(standing, to) || clobber_refused(standing, to)) return false;
  if (std::rename(from.c_str(), to.c_str()) == 0) return true;
  if (errno != EXDEV || !copy_file_into_place(from, to)) return false;
  ::unlink(from.c_str());
  return true;
}
