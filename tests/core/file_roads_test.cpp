// Every file the program writes goes through the one writer (core/atomic_output), and every file
// it reads is opened as a regular file (core/file_access): a scan of the sources finds no other
// way to open, create, rename or load a file anywhere else.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
const fs::path kSource = fs::path(SKEINORA_TEST_DATA) / ".." / "src";

// The line without what follows "//" (a comment naming a call is no call).
std::string code_of(const std::string& line) {
  const std::size_t slash = line.find("//");
  return slash == std::string::npos ? line : line.substr(0, slash);
}

TEST(FileRoads, OnlyTheWriterAndTheReaderOpenFiles) {
  struct Road {
    const char* what;
    std::regex pattern;
  };
  const Road roads[] = {
      {"stdio open", std::regex(R"((^|[^\w])f(re)?open\s*\()")},
      {"stream file", std::regex(R"(\b[io]?fstream\b)")},
      {"system open", std::regex(R"((^|[^\w:])::(open|openat|creat)\s*\()")},
      {"temporary file", std::regex(R"(\bmk(o|s|os)?temps?\s*\()")},
      {"rename or link", std::regex(R"((std::|[^\w:]::|filesystem::)(rename|link|symlink)\s*\()")},
      {"file copy", std::regex(R"(\bcopy_file\s*\()")},
      {"a file created for a program", std::regex(R"(addopen\s*\(.*O_CREAT)")},
      {"a script loaded by name", std::regex(R"(\bluaL_(loadfile|loadfilex|dofile)\s*\()")},
      {"an image library opening by name",
       std::regex(R"(\b(TIFFOpen|DGifOpenFileName|EGifOpenFileName|opj_stream_create_default_file_stream)\s*\()")},
      {"a write along the search paths", std::regex(R"(open_on_path\w*\s*\([^;]*,\s*"[wa])")},
  };
  // The writer and the reader themselves, and the scratch folder's names (made with mkstemp).
  const std::vector<std::string> allowed = {"core/atomic_output.cpp", "core/file_access.cpp"};
  std::vector<std::string> found;
  std::size_t files = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSource)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string where = fs::relative(entry.path(), kSource).string();
    if (std::find(allowed.begin(), allowed.end(), where) != allowed.end()) continue;
    ++files;
    std::ifstream in(entry.path());
    int number = 0;
    for (std::string line; std::getline(in, line);) {
      ++number;
      const std::string code = code_of(line);
      // Every road's pattern holds one of these words: a line with none of them needs no regular
      // expression (which a sanitized build runs slowly over a hundred thousand lines).
      static const char* const kWords[] = {"open", "Open", "fstream", "creat", "temp", "rename", "link",
                                           "copy_file", "luaL_", "opj_"};
      if (std::none_of(std::begin(kWords), std::end(kWords),
                       [&](const char* w) { return code.find(w) != std::string::npos; }))
        continue;
      for (const Road& road : roads)
        if (std::regex_search(code, road.pattern))
          found.push_back(where + ":" + std::to_string(number) + " (" + road.what + "): " + line);
    }
  }
  EXPECT_GT(files, 300u) << "the scan found almost no sources";
  std::ostringstream all;
  for (const std::string& f : found) all << f << "\n";
  EXPECT_TRUE(found.empty()) << "files opened outside the one writer and the regular-file reader:\n" << all.str();
}
}  // namespace
