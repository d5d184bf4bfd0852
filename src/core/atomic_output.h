// Writing an export file safely: the data go to a temporary file in the target's folder,
// which replaces the target by a rename only once everything was written, so that a failed
// write never leaves a half-written (or emptied) file behind.
#pragma once
#include <cstdio>
#include <string>

class AtomicOutput {
 public:
  AtomicOutput() = default;
  AtomicOutput(const AtomicOutput&) = delete;
  AtomicOutput& operator=(const AtomicOutput&) = delete;
  ~AtomicOutput() { abandon(); }

  // Finds the target as a write along the write path would (the temporary location first,
  // then the first folder of the write list that takes the file) and opens a fresh temporary
  // file beside it. `noclobber` refuses an existing target with its notice. False after a
  // complaint ("!can't open file `NAME'") or the notice.
  bool open(const std::string& name);
  std::FILE* file() const { return file_; }
  // The full path of the target.
  const std::string& path() const { return target_; }
  // Flushes and closes the temporary file and renames it over the target. A write that
  // failed on the way complains "!error writing file `NAME'", removes the temporary file and
  // gives false.
  bool commit();
  // Marks the data as not written whole: commit then fails as for a failed write.
  void fail() { failed_ = true; }
  // Closes and removes the temporary file (nothing happens when none is open).
  void abandon();

 private:
  std::FILE* file_ = nullptr;
  bool failed_ = false;
  std::string temporary_;
  std::string target_;
};
