#include "core/atomic_output.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <system_error>
#include <thread>
#include <vector>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
bool path_exists(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0;
}

// The candidate paths in the order a write along the search paths tries them.
std::vector<std::string> candidate_paths(const std::string& name) {
  std::vector<std::string> out;
  if (name.empty()) return out;
  if (temporary_search_location) out.push_back(*temporary_search_location + "/" + name);
  if (name[0] == '/') {
    out.push_back(name);
    return out;
  }
  for (const SearchPathEntry& entry : write_path_list)
    out.push_back(entry.directory == "." ? name : entry.directory + "/" + name);
  return out;
}

// A handle on the file a rename is about to replace, so that the rename only takes its name
// away: the file's pages and blocks are freed when the handle closes, which a thread of its own
// does afterwards. For a big file that freeing is as long as writing it, and the writer need
// not wait for it. The handle reads nothing (a path handle opens no FIFO and needs no
// permission) and names no file, so a crash leaves nothing behind: the kernel frees the file
// when the process ends. -1 when there is nothing to hold.
int hold_replaced_file(const std::string& path) {
  return ::open(path.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
}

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
}  // namespace

bool AtomicOutput::open(const std::string& name) {
  abandon();
  if (file_writes_refused(name)) return false;
  for (const std::string& path : candidate_paths(name)) {
    if (par::noclobber && path_exists(path)) {
      print_message_string(format_text("file `%s' already exists, ignoring save...\n", path.c_str()));
      return false;
    }
    std::string temp = path + ".XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) continue;
    ::fchmod(fd, default_file_mode());
    std::FILE* f = ::fdopen(fd, "wb");
    if (!f) {
      ::close(fd);
      ::unlink(temp.c_str());
      continue;
    }
    file_ = f;
    temporary_ = temp;
    target_ = path;
    return true;
  }
  complain_with_string("!can't open file `%s'", name.c_str());
  return false;
}

bool AtomicOutput::commit() {
  if (!file_) return false;
  bool ok = !failed_ && std::fflush(file_) == 0 && !std::ferror(file_);
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  failed_ = false;
  const int replaced = ok ? hold_replaced_file(target_) : -1;
  ok = ok && std::rename(temporary_.c_str(), target_.c_str()) == 0;
  release_in_background(replaced);
  if (!ok) {
    ::unlink(temporary_.c_str());
    temporary_.clear();
    complain_with_string("!error writing file `%s'", target_.c_str());
    return false;
  }
  temporary_.clear();
  return true;
}

void AtomicOutput::abandon() {
  if (file_) std::fclose(file_);
  file_ = nullptr;
  failed_ = false;
  if (!temporary_.empty()) ::unlink(temporary_.c_str());
  temporary_.clear();
}
