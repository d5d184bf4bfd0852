#include "core/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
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

// The fresh files not yet put in place, for an exit in the middle of a write. Never destroyed:
// writers that live as long as the program still find it at its end.
std::set<std::string>& unfinished_files() {
  static auto* files = new std::set<std::string>;
  return *files;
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
  unfinished_files().insert(temp);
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
  if (private_file) ::fchmod(fd, 0600);
  std::FILE* f = ::fdopen(fd, "ab");
  if (!f) {
    ::close(fd);
    return Outcome::kElsewhere;
  }
  file_ = f;
  created_ = fresh;
  appended_from_ = st.st_size;
  target_ = path;
  return Outcome::kOpened;
}

// Renames the replacement over the target, unless something other than a regular file or a
// symbolic link has come to stand there meanwhile; a created file takes a free name only.
bool AtomicOutput::put_in_place() {
  unfinished_files().erase(temporary_);
  if (mode_ == Mode::kCreate) {
    const bool linked = ::link(temporary_.c_str(), target_.c_str()) == 0;
    const int link_error = errno;
    ::unlink(temporary_.c_str());
    temporary_.clear();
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
  temporary_.clear();
  return true;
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
  failed_ = false;
  if (ok && (mode_ == Mode::kReplace || mode_ == Mode::kCreate)) ok = put_in_place();
  // A name taken meanwhile has been reported already.
  const bool reported = failed_;
  failed_ = false;
  if (!ok) {
    if (!temporary_.empty()) {
      ::unlink(temporary_.c_str());
      unfinished_files().erase(temporary_);
    }
    temporary_.clear();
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
  if (!temporary_.empty()) {
    ::unlink(temporary_.c_str());
    unfinished_files().erase(temporary_);
  }
  temporary_.clear();
}

void remove_unfinished_outputs() {
  for (const std::string& path : unfinished_files()) ::unlink(path.c_str());
  unfinished_files().clear();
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
