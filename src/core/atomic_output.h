// The one writer of every file the program writes. A file is found as a write along the write
// path finds it (the temporary location first, then the first folder of the write list that
// takes it; a name beginning with "/" by itself), and then:
// - replaced: the data go to a fresh file in the target's folder, which takes the target's name
//   by a rename only once everything was written, so that a failed write never leaves a
//   half-written (or emptied) file behind, and a symbolic link planted in the target's place is
//   replaced, never followed;
// - appended to: the target itself is opened without following a symbolic link and locked
//   (flock) against another program's append, and a failed write cuts it back to the length it
//   had, so that it is never left with a torn tail;
// - published: a fresh file renamed into place at once, for a file that is kept open while
//   the run goes on (a log, a data file filled row by row);
// - created: like a replacement, but it takes the name only where nothing stands yet (and
//   "!file `NAME' already exists" otherwise), even when something appeared there meanwhile.
// Only regular files are ever written: a folder, a device, a FIFO or a socket in the target's
// place is refused and left as it is. `noclobber` refuses an existing target (except in the
// run's scratch folder), lines that may not write files are refused, and every failed write or
// close is reported as "!error writing file `NAME'".
#pragma once
#include <sys/types.h>

#include <cstdio>
#include <string>
#include <utility>

class AtomicOutput {
 public:
  enum class Mode { kReplace, kAppend, kPublish, kCreate };

  AtomicOutput() = default;
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;
  ~AtomicOutput() { abandon(); }

  // Opens the file for writing; a private file gets mode 0600 (a new file otherwise gets the
  // usual mode, a replaced one keeps its own). False after a complaint ("!can't open file
  // `NAME'", "!`NAME' is not a regular file", ...) or noclobber's notice; quietly leaves out
  // the complaint that nothing could be opened.
  bool open(const std::string& name, Mode mode = Mode::kReplace, bool private_file = false, bool quietly = false);
  bool open_private(const std::string& name, Mode mode = Mode::kReplace) { return open(name, mode, true); }
  bool is_open() const { return file_ != nullptr; }
  std::FILE* file() const { return file_; }
  // The full path of the target.
  const std::string& path() const { return target_; }
  // Flushes and closes the file and puts it in place. A write that failed on the way (or a
  // target that turned into something other than a regular file) complains "!error writing
  // file `NAME'", leaves the old file as it was and gives false.
  bool commit();
  // Marks the data as not written whole: commit then fails as for a failed write.
  void fail() { failed_ = true; }
  // Closes the file without putting anything in place: a replacement is removed, an append is
  // cut back (nothing happens when none is open).
  void abandon();

 private:
  // Why a candidate was not opened: it lies elsewhere (the next one is tried), or it was refused.
  enum class Outcome { kOpened, kElsewhere, kRefused };
  // A fresh file beside the target's path, given the mode.
  Outcome open_replacement(const std::string& path, mode_t file_mode);
  Outcome open_append(const std::string& path, bool private_file, bool fresh);
  bool put_in_place();
  void undo_append();
  // Waits (a while) for the lock on the file an append goes to; false after a complaint.
  bool lock_for_append(int fd, const std::string& path);
  // The fresh file is put in place or removed: no exit or signal needs to remove it.
  void forget_temporary();
  // The appended file is closed: its record and its lock go.
  void finish_append();

  std::FILE* file_ = nullptr;
  Mode mode_ = Mode::kReplace;
  bool failed_ = false;
  bool created_ = false;
  off_t appended_from_ = 0;
  int signal_slot_ = -1;  // the record a signal that ends the program reads (see the .cpp)
  bool holds_append_lock_ = false;
  std::pair<dev_t, ino_t> locked_file_{};
  std::string temporary_;
  std::string target_;
};


// Removes the fresh files of replacements still being written (the program is ending before
// they were put in place), so that none is left beside its target.
void remove_unfinished_outputs();
// Called once at start-up. A signal that ends the program (SIGTERM, SIGINT, SIGHUP) first takes
// away what is being written: the fresh file of a replacement is removed and an append is cut
// back to what the file held, so that every old file stays whole; the signal then ends the
// program as it would have. A write beyond a file-size limit (ulimit -f) fails as a write to a
// full disk does, instead of ending the program (SIGXFSZ is ignored).
void install_output_signal_handlers();

// Copies the regular file at the path from into name along the write path with the one writer
// (replacing it). False after a complaint; full_path (when given) gets the path written.
bool copy_file_into_place(const std::string& from, const std::string& name, std::string* full_path = nullptr);
// Moves the regular file at the path from to the path to: renamed (which replaces whatever name
// stands there, never following a link), or across file systems copied by the one writer and
// then removed. False after a complaint.
bool move_file_into_place(const std::string& from, const std::string& to);
