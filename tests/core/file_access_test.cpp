#include "core/file_access.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>

#include "core/atomic_output.h"
#include "core/complain.h"
#include "core/home_paths.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "../file_text.h"

namespace {
namespace fs = std::filesystem;

// A folder with the working directory, a distribution folder and a second write folder,
// and search lists pointing at them; the old lists come back afterwards.
class FileAccess : public ::testing::Test {
 protected:
  void SetUp() override {
    graphics_on = 0;
    root = fs::temp_directory_path() / ("sk-files-" + std::to_string(::getpid()));
    fs::create_directories(root / "work");
    fs::create_directories(root / "dist");
    fs::create_directories(root / "out");
    saved_here = fs::current_path();
    fs::current_path(root / "work");
    saved_read = read_path_list;
    saved_write = write_path_list;
    saved_execute = execute_path_list;
    read_path_list = {{"."}, {(root / "dist").string()}};
    write_path_list = {{"."}};
    execute_path_list = {{(root / "dist").string()}};
    temporary_search_location.reset();
  }
  void TearDown() override {
    fs::current_path(saved_here);
    read_path_list = saved_read;
    write_path_list = saved_write;
    execute_path_list = saved_execute;
    temporary_search_location.reset();
    par::noclobber = 0;
    try_home_once = 0;
    fs::remove_all(root);
  }
  void write(const fs::path& p, const std::string& text) { std::ofstream(p) << text; }
  // Opens for reading and returns the text, or "<none>".
  std::string read_via_path(const std::string& name, bool quiet = true) {
    FILE* f = nullptr;
    bool ok = quiet ? open_on_path_quietly(name, "r", &f) : open_on_path(name, "r", &f);
    if (!ok) {
      EXPECT_EQ(f, nullptr);
      return "<none>";
    }
    char buf[100] = {0};
    std::size_t n = std::fread(buf, 1, sizeof buf - 1, f);
    std::fclose(f);
    return std::string(buf, n);
  }
  fs::path root, saved_here;
  SearchPathList saved_read, saved_write, saved_execute;
};

TEST_F(FileAccess, ReadListIsTriedFromTheFront) {
  write(root / "dist" / "k.txt", "dist");
  EXPECT_EQ(read_via_path("k.txt"), "dist");
  EXPECT_EQ(last_opened_path(), (root / "dist" / "k.txt").string());
  write(root / "work" / "k.txt", "here");
  EXPECT_EQ(read_via_path("k.txt"), "here");
  EXPECT_EQ(last_opened_path(), "k.txt");
}

TEST_F(FileAccess, AbsoluteNameIsTriedOnceAndNotAtAllWithAnEmptyList) {
  write(root / "out" / "abs.txt", "abs");
  const std::string abs = (root / "out" / "abs.txt").string();
  EXPECT_EQ(read_via_path(abs), "abs");
  read_path_list.clear();
  EXPECT_EQ(read_via_path(abs), "<none>");
}

TEST_F(FileAccess, FolderIsNotAFileToRead) {
  fs::create_directories(root / "work" / "basic");
  write(root / "dist" / "basic", "file");
  EXPECT_EQ(read_via_path("basic"), "file");
}

TEST_F(FileAccess, FailuresComplainUnlessQuiet) {
  long long before = complaint_count;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(exists_on_path("missing.k"));
  EXPECT_EQ(complaint_count, before);
  complain_if_not_found = 0;
  EXPECT_EQ(read_via_path("missing.k", false), "<none>");
  EXPECT_EQ(complaint_count, before);
  EXPECT_EQ(complain_if_not_found, 1);
  EXPECT_EQ(read_via_path("missing.k", false), "<none>");
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(complaint_count, before + 1);
  EXPECT_EQ(out, " *** can't open file `missing.k'\n");
}

TEST_F(FileAccess, NoclobberRefusesWritingAndAppendingWithoutComplaint) {
  write(root / "work" / "saved.k", "old");
  par::noclobber = 1;
  long long before = complaint_count;
  testing::internal::CaptureStdout();
  for (AtomicOutput::Mode mode : {AtomicOutput::Mode::kReplace, AtomicOutput::Mode::kAppend}) {
    AtomicOutput out;
    EXPECT_FALSE(out.open("saved.k", mode));
  }
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(out, "file `saved.k' already exists, ignoring save...\nfile `saved.k' already exists, ignoring save...\n");
  EXPECT_EQ(complaint_count, before);
  EXPECT_EQ(file_text(root / "work" / "saved.k"), "old");
  AtomicOutput fresh;
  ASSERT_TRUE(fresh.open("fresh.k"));
  std::fputs("new", fresh.file());
  EXPECT_TRUE(fresh.commit());
  EXPECT_EQ(file_text(root / "work" / "fresh.k"), "new");
}

TEST_F(FileAccess, WritesGoToTheFirstWriteFolderThatTakesThem) {
  write_path_list = {{(root / "missing").string()}, {(root / "out").string()}};
  AtomicOutput out;
  ASSERT_TRUE(out.open("w.txt"));
  EXPECT_TRUE(out.commit());
  EXPECT_TRUE(fs::exists(root / "out" / "w.txt"));
}

// Files are written by the one writer only: the search-path opener reads.
TEST_F(FileAccess, TheSearchPathOpenerNeverWrites) {
  FILE* f = nullptr;
  testing::internal::CaptureStdout();
  for (const char* mode : {"w", "a", "wb", "r+"}) {
    EXPECT_FALSE(open_on_path("new.txt", mode, &f)) << mode;
    EXPECT_EQ(f, nullptr);
  }
  EXPECT_NE(testing::internal::GetCapturedStdout().find("may only be opened for reading"), std::string::npos);
  EXPECT_FALSE(fs::exists(root / "work" / "new.txt"));
}

// What stands at the target before a write, and what every mode of the writer leaves there.
TEST_F(FileAccess, TheWriterReplacesPlantedLinksAndWritesRegularFilesOnly) {
  write(root / "victim", "victim");
  fs::create_symlink(root / "victim", root / "work" / "link.txt");
  ASSERT_EQ(::mkfifo((root / "work" / "pipe.txt").c_str(), 0600), 0);
  fs::create_directories(root / "work" / "folder.txt");
  struct Case {
    const char* name;
    AtomicOutput::Mode mode;
    bool opens;
    const char* complaint;
  };
  const Case cases[] = {
      {"link.txt", AtomicOutput::Mode::kAppend, false, "`link.txt' is a symbolic link: nothing is appended through one"},
      {"link.txt", AtomicOutput::Mode::kCreate, false, "file `link.txt' already exists"},
      {"link.txt", AtomicOutput::Mode::kReplace, true, ""},
      {"pipe.txt", AtomicOutput::Mode::kReplace, false, "`pipe.txt' is not a regular file"},
      {"pipe.txt", AtomicOutput::Mode::kAppend, false, "`pipe.txt' is not a regular file"},
      {"pipe.txt", AtomicOutput::Mode::kPublish, false, "`pipe.txt' is not a regular file"},
      {"folder.txt", AtomicOutput::Mode::kReplace, false, "`folder.txt' is a folder, not a file"},
      {"/dev/null", AtomicOutput::Mode::kReplace, false, "`/dev/null' is not a regular file"},
      {"/dev/full", AtomicOutput::Mode::kAppend, false, "`/dev/full' is not a regular file"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStdout();
    AtomicOutput out;
    const bool opened = out.open(c.name, c.mode);
    if (opened) {
      std::fputs("written", out.file());
      EXPECT_TRUE(out.commit());
    }
    const std::string said = testing::internal::GetCapturedStdout();
    EXPECT_EQ(opened, c.opens) << c.name;
    EXPECT_NE(said.find(c.complaint), std::string::npos) << c.name << ": " << said;
    EXPECT_EQ(file_text(root / "victim"), "victim") << c.name;
  }
  // The link itself was replaced by a file of its own; the FIFO and the folder stay as they were.
  EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(root / "work" / "link.txt")));
  EXPECT_EQ(file_text(root / "work" / "link.txt"), "written");
  EXPECT_TRUE(fs::is_fifo(root / "work" / "pipe.txt"));
  EXPECT_TRUE(fs::is_directory(root / "work" / "folder.txt"));
  // Nothing is left behind in the folder but what was there.
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "work"), fs::directory_iterator{}), 3);
}

// Files may grow to the limit only while it lives (a write beyond fails, as on a full disk).
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) : handler_(std::signal(SIGXFSZ, SIG_IGN)) {
    ::getrlimit(RLIMIT_FSIZE, &saved_);
    rlimit small = saved_;
    small.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &small);
  }
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &saved_);
    std::signal(SIGXFSZ, handler_);
  }
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit saved_{};
  void (*handler_)(int);
};

// A write that fails (here: past a limit on the size of files, as a full disk fails it) is
// reported, and the old file stays whole, replaced or appended to.
TEST_F(FileAccess, AFailedWriteKeepsTheOldFileWhole) {
  write(root / "work" / "old.txt", "old text\n");
  const FileSizeLimit limit(4096);
  const std::string big(20000, 'x');
  for (AtomicOutput::Mode mode : {AtomicOutput::Mode::kReplace, AtomicOutput::Mode::kAppend}) {
    testing::internal::CaptureStdout();
    AtomicOutput out;
    ASSERT_TRUE(out.open("old.txt", mode));
    std::fwrite(big.data(), 1, big.size(), out.file());
    EXPECT_FALSE(out.commit());
    EXPECT_NE(testing::internal::GetCapturedStdout().find("error writing file `old.txt'"), std::string::npos);
    EXPECT_EQ(file_text(root / "work" / "old.txt"), "old text\n");
  }
  // An append that made its file and failed leaves no file.
  AtomicOutput fresh;
  ASSERT_TRUE(fresh.open("fresh.txt", AtomicOutput::Mode::kAppend));
  std::fwrite(big.data(), 1, big.size(), fresh.file());
  testing::internal::CaptureStdout();
  EXPECT_FALSE(fresh.commit());
  testing::internal::GetCapturedStdout();
  EXPECT_FALSE(fs::exists(root / "work" / "fresh.txt"));
  EXPECT_EQ(std::distance(fs::directory_iterator(root / "work"), fs::directory_iterator{}), 1);
}

TEST_F(FileAccess, PrivateFilesAreTheOwnersAndAReplacedFileKeepsItsMode) {
  const mode_t mask = ::umask(0);
  write(root / "work" / "shared.txt", "old");
  fs::permissions(root / "work" / "shared.txt", fs::perms(0640), fs::perm_options::replace);
  auto mode_of = [&](const char* name) {
    struct stat st{};
    ::lstat((root / "work" / name).c_str(), &st);
    return st.st_mode & 07777;
  };
  auto write_with = [](const char* name, AtomicOutput::Mode mode, bool private_file) {
    AtomicOutput out;
    ASSERT_TRUE(out.open(name, mode, private_file));
    std::fputs("new\n", out.file());
    EXPECT_TRUE(out.commit());
  };
  write_with("shared.txt", AtomicOutput::Mode::kReplace, false);
  write_with("new.txt", AtomicOutput::Mode::kReplace, false);
  write_with("private.log", AtomicOutput::Mode::kPublish, true);
  write_with("private.log", AtomicOutput::Mode::kAppend, true);
  write_with("secret.txt", AtomicOutput::Mode::kReplace, true);
  ::umask(mask);
  EXPECT_EQ(mode_of("shared.txt"), 0640u);
  EXPECT_EQ(mode_of("new.txt"), 0666u);
  EXPECT_EQ(mode_of("private.log"), 0600u);
  EXPECT_EQ(mode_of("secret.txt"), 0600u);
  EXPECT_EQ(file_text(root / "work" / "private.log"), "new\nnew\n");
}

// Every reader opens regular files only, and at once: a FIFO without a writer is no wait.
TEST_F(FileAccess, ReadersOpenRegularFilesOnlyWithoutWaiting) {
  ASSERT_EQ(::mkfifo((root / "work" / "pipe.txt").c_str(), 0600), 0);
  write(root / "work" / "plain.txt", "plain");
  struct Case {
    fs::path path;
    ReadOpen found;
  };
  const Case cases[] = {{root / "work" / "plain.txt", ReadOpen::kOpened},
                        {root / "work" / "pipe.txt", ReadOpen::kNotRegular},
                        {root / "work", ReadOpen::kFolder},
                        {"/dev/zero", ReadOpen::kNotRegular},
                        {root / "work" / "missing.txt", ReadOpen::kMissing}};
  for (const Case& c : cases) {
    ReadOpen why = ReadOpen::kOpened;
    FILE* f = open_regular_file(c.path.string(), &why);
    EXPECT_EQ(why, c.found) << c.path;
    EXPECT_EQ(f != nullptr, c.found == ReadOpen::kOpened) << c.path;
    if (f) std::fclose(f);
  }
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_via_path("pipe.txt", false), "<none>");
  EXPECT_NE(testing::internal::GetCapturedStdout().find("`pipe.txt' is not a regular file"), std::string::npos);
}

TEST_F(FileAccess, TemporaryLocationAndHomeTry) {
  write(root / "out" / "t.txt", "temp");
  write(root / "work" / "t.txt", "here");
  temporary_search_location = (root / "out").string();
  EXPECT_EQ(read_via_path("t.txt"), "temp");
  FILE* f = nullptr;
  EXPECT_FALSE(open_on_path_quietly("t.txt", "x", &f));  // the execute mode never uses it
  temporary_search_location.reset();

  const std::string saved_home = home_directory;
  home_directory = (root / "out").string();
  write(root / "out" / "only-home.txt", "home");
  EXPECT_EQ(read_via_path("only-home.txt"), "<none>");
  try_home_once = 1;
  EXPECT_EQ(read_via_path("only-home.txt"), "home");
  EXPECT_EQ(try_home_once, 0);
  EXPECT_EQ(read_via_path("only-home.txt"), "<none>");
  home_directory = saved_home;
}

// A file named by its whole path is one of ours when it lies in a folder of the home, and only
// then: a folder whose name merely begins with the home's is another, and a home of "/" holds
// nothing of ours.
TEST_F(FileAccess, AFileNamedWholeIsOursWhenItLiesInTheHome) {
  fs::create_directories(root / "dist" / "sub");
  write(root / "dist" / "sub" / "a.txt", "a");
  const std::string whole = (root / "dist" / "sub" / "a.txt").string();
  const std::string saved_home = home_directory;
  const struct {
    std::string home;
    bool ours;
  } cases[] = {
      {(root / "dist").string(), true},
      {(root / "dist").string() + "//", true},
      {(root / "dist" / "sub" / ".." / "sub").string(), true},
      {(root / "dis").string(), false},
      {(root / "work").string(), false},
      {"/", false},
      {"", false},
  };
  for (const auto& c : cases) {
    home_directory = c.home;
    FILE* f = nullptr;
    ASSERT_TRUE(open_on_path_quietly(whole, "r", &f)) << c.home;
    std::fclose(f);
    EXPECT_EQ(opened_own_file(whole), c.ours) << c.home;
    EXPECT_TRUE(opened_own_file("@" + whole)) << c.home;
  }
  home_directory = saved_home;
}

TEST_F(FileAccess, ExecuteModeOpensForReadingAlongTheExecuteList) {
  write(root / "dist" / "tool", "#!");
  FILE* f = nullptr;
  ASSERT_TRUE(open_on_path_quietly("tool", "x", &f));
  std::fclose(f);
  EXPECT_EQ(last_opened_path(), (root / "dist" / "tool").string());
  std::string where;
  write(root / "dist" / "data.txt", "d");
  EXPECT_TRUE(locate_file("data.txt", where));
  EXPECT_EQ(where, (root / "dist" / "data.txt").string());
}

// The program's own files ("@NAME") are never taken from the working folder unless it serves;
// "@@NAME" only from the home. What a user names is found in the working folder as before.
TEST_F(FileAccess, OwnFilesPassTheWorkingFolderBy) {
  read_path_list = {{".", SearchPlace::kWorkingFolder},
                    {(root / "out").string(), SearchPlace::kUser},
                    {(root / "dist").string(), SearchPlace::kHome}};
  write(root / "work" / "menu.txt", "hostile");
  write(root / "dist" / "menu.txt", "ours");
  write(root / "work" / "only-here.txt", "hostile");
  write(root / "out" / "user.txt", "user's");
  EXPECT_EQ(read_via_path("menu.txt"), "hostile");
  EXPECT_EQ(read_via_path(own_file("menu.txt")), "ours");
  EXPECT_EQ(last_opened_place(), SearchPlace::kHome);
  EXPECT_EQ(read_via_path(own_file("only-here.txt")), "<none>");
  EXPECT_EQ(read_via_path(own_file("user.txt")), "user's");
  EXPECT_EQ(read_via_path("@@user.txt"), "<none>");
  EXPECT_EQ(read_via_path("@@menu.txt"), "ours");
  // The complaint names the file, not the lookup.
  testing::internal::CaptureStdout();
  read_via_path(own_file("only-here.txt"), false);
  EXPECT_EQ(testing::internal::GetCapturedStdout(), " *** can't open file `only-here.txt'\n");
  working_folder_serves = 1;
  EXPECT_EQ(read_via_path(own_file("only-here.txt")), "hostile");
  working_folder_serves = 0;
}

// Untrusted, every reader keeps to the read path: nothing absolute outside its folders, no "..".
TEST_F(FileAccess, UntrustedReadsKeepToTheReadPath) {
  write(root / "dist" / "k.txt", "dist");
  write(root / "out" / "k.txt", "out");
  UntrustedOrigin origin(UntrustedOrigin::kFileData);
  EXPECT_EQ(read_via_path("k.txt"), "dist");
  EXPECT_EQ(read_via_path((root / "dist" / "k.txt").string()), "dist");
  EXPECT_EQ(read_via_path((root / "out" / "k.txt").string()), "<none>");
  EXPECT_EQ(read_via_path((root / "dist" / ".." / "out" / "k.txt").string()), "<none>");
  EXPECT_EQ(read_via_path("../out/k.txt"), "<none>");
  EXPECT_EQ(read_via_path("/etc/passwd"), "<none>");
}

// Untrusted, where a file really lies decides: a link of the working folder (to a file, or to
// a folder on the way) that leads off the read path is refused by every reader, what its name
// says notwithstanding; a link that stays on the read path is followed, and trusted reads follow
// every link as before.
TEST_F(FileAccess, UntrustedReadsFollowNoLinkOffTheReadPath) {
  write(root / "dist" / "k.txt", "dist");
  write(root / "out" / "k.txt", "out");
  write(root / "work" / "w.txt", "work");
  fs::create_symlink(root / "out" / "k.txt", root / "work" / "off.txt");
  fs::create_symlink(root / "out", root / "work" / "outside");
  fs::create_symlink(root / "dist" / "k.txt", root / "work" / "on.txt");
  fs::create_symlink("w.txt", root / "work" / "beside.txt");
  EXPECT_EQ(read_via_path("off.txt"), "out");
  EXPECT_EQ(read_via_path("outside/k.txt"), "out");
  UntrustedOrigin origin(UntrustedOrigin::kFileData);
  testing::internal::CaptureStdout();
  EXPECT_EQ(read_via_path("off.txt", false), "<none>");
  EXPECT_EQ(read_via_path("outside/k.txt"), "<none>");
  EXPECT_EQ(read_via_path((root / "work" / "off.txt").string()), "<none>");
  EXPECT_EQ(open_regular_file("off.txt"), nullptr);
  ReadOpen why = ReadOpen::kOpened;
  EXPECT_EQ(open_regular_file("outside/k.txt", &why), nullptr);
  EXPECT_EQ(why, ReadOpen::kOffReadPath);
  const std::string said = testing::internal::GetCapturedStdout();
  EXPECT_EQ(said.find(" *** secure mode: `off.txt' refused, it leads off the read path\n"), 0u) << said;
  EXPECT_EQ(said.find("can't open"), std::string::npos) << said;
  EXPECT_EQ(read_via_path("on.txt"), "dist");
  EXPECT_EQ(read_via_path("beside.txt"), "work");
}

TEST(FileHelpers, ExtensionsIgnoreCase) {
  EXPECT_TRUE(ends_with_ignore_case(".EPS", "a.eps"));
  EXPECT_FALSE(ends_with_ignore_case(".eps", "ps"));
  std::string name = "pic.EPS";
  ensure_extension(".eps", name);
  EXPECT_EQ(name, "pic.EPS");
  name = "pic";
  ensure_extension(".obj", name);
  EXPECT_EQ(name, "pic.obj");
}

TEST(TemporaryFiles, FreshNamesInThePrivateFolderAndPrefixRemoval) {
  graphics_on = 0;
  find_scratch_directory();
  temporary_file_counter = 0;
  std::string first = make_temporary_file_name();
  ASSERT_FALSE(scratch_directory.empty());
  EXPECT_EQ(fs::status(scratch_directory).permissions() & fs::perms::all, fs::perms::owner_all);
  EXPECT_EQ(fs::path(first).parent_path().string(), scratch_directory);
  std::string name;
  for (int i = 1; i <= 100; ++i) name = make_temporary_file_name();
  // The hundred-and-first name takes the counter 00 again, but never the same file.
  const std::string counter_part = "SK" + std::to_string(::getpid()) + host_name;
  EXPECT_EQ(fs::path(name).filename().string().substr(0, counter_part.size() + 2), counter_part + "00");
  EXPECT_NE(name, first);
  EXPECT_TRUE(fs::exists(name));

  // A prefix deletes exactly the files whose names begin with it, shell characters and all.
  const std::string odd = scratch_directory + "/a b;*";
  std::ofstream(odd + "1") << "x";
  std::ofstream(scratch_directory + "/a b;x") << "x";
  remove_temporary_files(odd.c_str());
  EXPECT_FALSE(fs::exists(odd + "1"));
  EXPECT_TRUE(fs::exists(scratch_directory + "/a b;x"));
  remove_temporary_files(first.c_str());
  EXPECT_FALSE(fs::exists(first));
  EXPECT_TRUE(fs::exists(name));
  remove_temporary_files("SK");
  EXPECT_FALSE(fs::exists(name));

  // Nothing outside the scratch folder is touched.
  fs::path outside = fs::temp_directory_path() / ("SKoutside" + std::to_string(::getpid()));
  std::ofstream(outside) << "x";
  testing::internal::CaptureStdout();
  remove_temporary_files(outside.string().c_str());
  remove_temporary_files(nullptr);
  std::string out = testing::internal::GetCapturedStdout();
  EXPECT_TRUE(fs::exists(outside));
  EXPECT_NE(out.find("remove_temporary_files() passed a null pointer."), std::string::npos);
  fs::remove(outside);
  const std::string folder = scratch_directory;
  remove_scratch_directory();
  EXPECT_FALSE(fs::exists(folder));
  EXPECT_TRUE(scratch_directory.empty());
}
}  // namespace
