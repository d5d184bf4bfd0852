// Runs transcript cases: each case is a script fed to `skeinora -nographics` on standard
// input in a fresh temporary folder, and the exact output expected.
//
// A case file holds many cases:
//   === name of the case
//   --- args          (optional) extra command-line words, one line, split at blanks
//   --- env           (optional) NAME=VALUE lines for the environment; @CASE@ in a value
//                     stands for the case's folder (the one that holds the working folder)
//   --- home          (optional) a folder (relative to the case file) to use as SKEINORA_HOME
//   --- folder DIR    (optional) the program runs in DIR (an absolute path: a folder no one
//                     may write, say) instead of the case's working folder
//   --- given FILE    (optional) a file written into the working folder before the run
//   --- program FILE  (optional) the same, made executable (a small script standing in for an
//                     outside program)
//   --- link NAME TARGET (optional) a symbolic link NAME in the working folder (or, with a
//                     folder part such as ../home/, beside it) pointing at TARGET
//   --- fifo NAME     (optional) a FIFO (named pipe) NAME in the working folder, with no writer
//   --- memory N      (optional) the program's resident memory may peak at N MiB at most: far
//                     less than a large file it reads, so a reader that held it whole fails
//   --- filesize N    (optional) files the program writes may grow to N bytes only, as on a
//                     full disk: a write beyond fails (standard output and error are not held)
//   --- ulimit N      (optional) the same limit as `ulimit -f' sets it: a write beyond it
//                     raises SIGXFSZ, whose default ends the program
//   --- in            the lines typed
//   --- out           the lines expected on standard output ("Skeinora> " prompts and the
//                     closing "Exiting Skeinora" banner dropped; trailing empty lines ignored)
//   --- raw           like out, but prompts and banner are kept
//   --- stderr        (optional) the lines expected on standard error
//   --- status N      (optional) the expected exit status (default 0)
//   --- file FILE     (optional) the expected contents of a file afterwards
//   --- nofile FILE   (optional) the file must not exist afterwards; "~~ regex" instead of a
//                     name: no name in the working folder may match it
//   --- mode FILE OCTAL (optional) the file's permission bits afterwards (such as 600)
// Lines of the form "~~ regex" inside out, stderr or file blocks match one line by regex.
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <csignal>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

struct Case {
  std::string name;
  int line = 0;
  std::vector<std::string> args;
  std::vector<std::string> env;
  std::string home;
  std::string folder;  // where the program runs, when not the working folder
  std::vector<std::pair<std::string, std::string>> given;
  std::vector<std::string> programs;  // the given files to make executable
  std::vector<std::pair<std::string, std::string>> links;  // name, target
  std::vector<std::string> fifos;
  long long file_size_limit = -1;
  bool file_size_signal = false;  // the limit's signal left at its default (ulimit)
  long long memory_mib = -1;
  std::vector<std::pair<std::string, unsigned>> modes;  // name, permission bits
  std::string input;
  std::string out;
  bool raw = false;
  bool has_out = false;
  std::string err;
  bool has_err = false;
  int status = 0;
  std::vector<std::pair<std::string, std::string>> files;
  std::vector<std::string> nofiles;
};

static std::vector<Case> parse_cases(const std::string& path) {
  std::ifstream in(path);
  std::vector<Case> cases;
  std::string line, block, block_arg;
  int n = 0;
  auto target = [&]() -> std::string* {
    if (cases.empty()) return nullptr;
    Case& c = cases.back();
    if (block == "in") return &c.input;
    if (block == "out" || block == "raw") return &c.out;
    if (block == "stderr") return &c.err;
    if (block == "given") return &c.given.back().second;
    if (block == "file") return &c.files.back().second;
    return nullptr;
  };
  while (std::getline(in, line)) {
    ++n;
    if (line.rfind("=== ", 0) == 0) {
      cases.push_back(Case{});
      cases.back().name = line.substr(4);
      cases.back().line = n;
      block.clear();
      continue;
    }
    if (cases.empty()) continue;
    Case& c = cases.back();
    if (line.rfind("--- ", 0) == 0) {
      std::istringstream ws(line.substr(4));
      ws >> block;
      std::getline(ws >> std::ws, block_arg);
      if (block == "args") {
        block = "args";
      } else if (block == "out" || block == "raw") {
        c.has_out = true;
        c.raw = block == "raw";
      } else if (block == "stderr") {
        c.has_err = true;
      } else if (block == "status") {
        c.status = std::atoi(block_arg.c_str());
      } else if (block == "home") {
        c.home = block_arg;
      } else if (block == "folder") {
        c.folder = block_arg;
        block.clear();
      } else if (block == "given" || block == "program") {
        c.given.emplace_back(block_arg, "");
        if (block == "program") c.programs.push_back(block_arg);
        block = "given";
      } else if (block == "link") {
        std::istringstream lw(block_arg);
        std::string name, to;
        lw >> name >> to;
        c.links.emplace_back(name, to);
        block.clear();
      } else if (block == "fifo") {
        c.fifos.push_back(block_arg);
        block.clear();
      } else if (block == "filesize" || block == "ulimit") {
        c.file_size_limit = std::atoll(block_arg.c_str());
        c.file_size_signal = block == "ulimit";
        block.clear();
      } else if (block == "memory") {
        c.memory_mib = std::atoll(block_arg.c_str());
        block.clear();
      } else if (block == "mode") {
        std::istringstream mw(block_arg);
        std::string name, bits;
        mw >> name >> bits;
        c.modes.emplace_back(name, static_cast<unsigned>(std::strtoul(bits.c_str(), nullptr, 8)));
        block.clear();
      } else if (block == "file") {
        c.files.emplace_back(block_arg, "");
      } else if (block == "nofile") {
        c.nofiles.push_back(block_arg);
      }
      continue;
    }
    if (block == "args") {
      std::istringstream ws(line);
      std::string w;
      while (ws >> w) c.args.push_back(w);
      continue;
    }
    if (block == "env") {
      if (!line.empty()) c.env.push_back(line);
      continue;
    }
    if (std::string* t = target()) *t += line + "\n";
  }
  return cases;
}

static std::string read_file(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

static std::vector<std::string> lines_of(const std::string& s) {
  std::vector<std::string> out;
  std::string cur;
  for (char c : s) {
    if (c == '\n') {
      out.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  if (!cur.empty()) out.push_back(cur);
  return out;
}

static bool lines_match(const std::string& expected, const std::string& actual, std::string& why) {
  auto e = lines_of(expected), a = lines_of(actual);
  // Trailing empty lines never matter: they only separate cases in the file.
  while (!e.empty() && e.back().empty()) e.pop_back();
  while (!a.empty() && a.back().empty()) a.pop_back();
  std::size_t n = std::max(e.size(), a.size());
  for (std::size_t i = 0; i < n; ++i) {
    std::string el = i < e.size() ? e[i] : "<end>", al = i < a.size() ? a[i] : "<end>";
    bool ok;
    if (el.rfind("~~ ", 0) == 0 && i < a.size())
      ok = std::regex_match(al, std::regex(el.substr(3)));
    else
      ok = i < e.size() && i < a.size() && el == al;
    if (!ok) {
      why = "line " + std::to_string(i + 1) + ":\n  expected: " + el + "\n  actual:   " + al;
      return false;
    }
  }
  return true;
}

// The banner every orderly exit prints; dropped with the prompts to keep expectations short.
static std::string drop_exit_banner(std::string s) {
  const std::string banner = "\n\nExiting Skeinora\n\n";
  if (s.size() >= banner.size() && s.compare(s.size() - banner.size(), banner.size(), banner) == 0)
    s.resize(s.size() - banner.size());
  return s;
}

// Copies what arrives on the descriptor into a file of its own, in a process of its own: with a
// limit on the size of the files it writes, the program's standard output and error go through
// pipes (which have none) to these copiers. The copier's id.
static pid_t start_copier(int from, const fs::path& to, const std::vector<int>& others) {
  pid_t pid = fork();
  if (pid != 0) return pid;
  for (int fd : others) close(fd);
  std::FILE* out = std::fopen(to.c_str(), "w");
  char buffer[4096];
  for (ssize_t n; (n = read(from, buffer, sizeof buffer)) > 0;)
    if (out) std::fwrite(buffer, 1, static_cast<std::size_t>(n), out);
  if (out) std::fclose(out);
  _exit(0);
}

static std::string drop_prompts(std::string s) {
  const std::string prompt = "Skeinora> ";
  for (std::size_t p = s.find(prompt); p != std::string::npos; p = s.find(prompt, p)) s.erase(p, prompt.size());
  return s;
}

int main(int argc, char** argv) {
  if (argc < 4) {
    std::cerr << "usage: transcript_runner SKEINORA RESOURCES CASEFILE\n";
    return 2;
  }
  std::string exe = fs::absolute(argv[1]).string();
  std::string resources = fs::absolute(argv[2]).string();
  fs::path case_file = fs::absolute(argv[3]);
  auto cases = parse_cases(case_file.string());
  if (cases.empty()) {
    std::cerr << "no cases in " << case_file << "\n";
    return 1;
  }
  int failed = 0;
  for (const Case& c : cases) {
    char tmpl[] = "/tmp/skeinora-case-XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::perror("mkdtemp");
      return 2;
    }
    fs::path dir = tmpl;
    fs::path work = dir / "work", home = dir / "home";
    fs::create_directories(work);
    fs::create_directories(home);
    for (const auto& [name, content] : c.given) {
      fs::create_directories((work / name).parent_path());
      std::ofstream(work / name, std::ios::binary) << content;
    }
    for (const auto& [name, to] : c.links) {
      fs::create_directories((work / name).parent_path());
      fs::create_symlink(to, work / name);
    }
    for (const auto& name : c.fifos) {
      fs::create_directories((work / name).parent_path());
      if (mkfifo((work / name).c_str(), 0600) != 0) std::perror("mkfifo");
    }
    for (const auto& name : c.programs)
      fs::permissions(work / name, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec,
                      fs::perm_options::replace);
    std::ofstream(dir / "stdin") << c.input;
    std::string skhome = c.home.empty() ? resources : (case_file.parent_path() / c.home).string();
    std::cout.flush();
    std::fflush(nullptr);
    int out_pipe[2] = {-1, -1}, err_pipe[2] = {-1, -1};
    std::vector<pid_t> copiers;
    if (c.file_size_limit >= 0 && pipe(out_pipe) == 0 && pipe(err_pipe) == 0) {
      copiers.push_back(start_copier(out_pipe[0], dir / "stdout", {out_pipe[1], err_pipe[0], err_pipe[1]}));
      copiers.push_back(start_copier(err_pipe[0], dir / "stderr", {out_pipe[0], out_pipe[1], err_pipe[1]}));
      close(out_pipe[0]);
      close(err_pipe[0]);
    }
    pid_t pid = fork();
    if (pid == 0) {
      if (chdir(c.folder.empty() ? work.c_str() : c.folder.c_str()) != 0) _exit(127);
      setenv("SKEINORA_HOME", skhome.c_str(), 1);
      setenv("HOME", home.c_str(), 1);
      unsetenv("DISPLAY");
      unsetenv("SKEINORA_PATH");
      for (const auto& e : c.env) {
        auto eq = e.find('=');
        if (eq == std::string::npos) continue;
        std::string value = e.substr(eq + 1);
        for (std::size_t at = value.find("@CASE@"); at != std::string::npos; at = value.find("@CASE@", at))
          value.replace(at, 6, dir.string());
        setenv(e.substr(0, eq).c_str(), value.c_str(), 1);
      }
      std::freopen((dir / "stdin").c_str(), "r", stdin);
      if (copiers.empty()) {
        std::freopen((dir / "stdout").c_str(), "w", stdout);
        std::freopen((dir / "stderr").c_str(), "w", stderr);
      } else {
        dup2(out_pipe[1], 1);
        dup2(err_pipe[1], 2);
        close(out_pipe[1]);
        close(err_pipe[1]);
      }
      if (c.file_size_limit >= 0) {
        // A write beyond the limit fails with EFBIG instead of ending the program, unless the
        // program is to meet the limit as a shell's ulimit sets it.
        std::signal(SIGXFSZ, c.file_size_signal ? SIG_DFL : SIG_IGN);
        rlimit limit{};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = static_cast<rlim_t>(c.file_size_limit);
        setrlimit(RLIMIT_FSIZE, &limit);
      }
      std::vector<std::string> words = {exe, "-nographics"};
      words.insert(words.end(), c.args.begin(), c.args.end());
      std::vector<char*> av;
      for (auto& w : words) av.push_back(w.data());
      av.push_back(nullptr);
      execv(exe.c_str(), av.data());
      _exit(127);
    }
    if (!copiers.empty()) {
      close(out_pipe[1]);
      close(err_pipe[1]);
    }
    int st = 0;
    rusage usage{};
    wait4(pid, &st, 0, &usage);
    for (pid_t copier : copiers) waitpid(copier, nullptr, 0);
    int status = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
    std::string out = read_file(dir / "stdout"), err = read_file(dir / "stderr");
    if (!c.raw) out = drop_exit_banner(drop_prompts(out));
    std::vector<std::string> problems;
    std::string why;
    if (status != c.status)
      problems.push_back("exit status " + std::to_string(status) + ", expected " + std::to_string(c.status));
    // ru_maxrss counts kibibytes.
    if (c.memory_mib >= 0 && usage.ru_maxrss > c.memory_mib * 1024)
      problems.push_back("resident memory peaked at " + std::to_string(usage.ru_maxrss / 1024) + " MiB, more than " +
                         std::to_string(c.memory_mib));
    if (c.has_out && !lines_match(c.out, out, why)) problems.push_back("standard output, " + why);
    if (c.has_err && !lines_match(c.err, err, why)) problems.push_back("standard error, " + why);
    for (const auto& [name, content] : c.files) {
      if (!fs::exists(work / name))
        problems.push_back("file " + name + " missing");
      else if (!lines_match(content, read_file(work / name), why))
        problems.push_back("file " + name + ", " + why);
    }
    for (const auto& name : c.nofiles) {
      if (name.rfind("~~ ", 0) == 0) {
        const std::regex pattern(name.substr(3));
        for (const auto& entry : fs::directory_iterator(work))
          if (std::regex_match(entry.path().filename().string(), pattern))
            problems.push_back("file " + entry.path().filename().string() + " should not exist");
      } else if (fs::exists(work / name)) {
        problems.push_back("file " + name + " should not exist");
      }
    }
    for (const auto& [name, bits] : c.modes) {
      struct stat st{};
      if (lstat((work / name).c_str(), &st) != 0)
        problems.push_back("file " + name + " missing");
      else if ((st.st_mode & 07777) != bits) {
        std::ostringstream why_mode;
        why_mode << "file " << name << " has mode " << std::oct << (st.st_mode & 07777) << ", expected " << bits;
        problems.push_back(why_mode.str());
      }
    }
    if (!problems.empty()) {
      ++failed;
      std::cout << "FAIL " << case_file.filename().string() << ":" << c.line << " " << c.name << "\n";
      for (const auto& p : problems) std::cout << "  " << p << "\n";
      std::cout << "  --- whole standard output:\n" << out << "  --- standard error:\n" << err << "\n";
    } else {
      std::cout << "ok   " << c.name << "\n";
    }
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::cout << (cases.size() - static_cast<std::size_t>(failed)) << " passed, " << failed << " failed\n";
  return failed ? 1 : 0;
}
