// The command-file reader and the word layer under corrupted input: deterministic mutation
// fuzzing of real script lines read back through the file reader and cut into words, and a
// line that never ends.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "core/command_args.h"
#include "core/parameters.h"

namespace {
const char* const kSeedScript =
    "torus 2 3 60\n"
    "k = 1; k+=1;; par k\n"
    "rotate x 1/3\n"
    "nsegments *= 2.5e1\n"
    "echo \"a quoted % word\" % a comment\n"
    "#3 par ncurve\n"
    "seed \\rr[0/10] \\ri{1/6}\n"
    "lua . addComponentSK({{x = 1}, {y = 2}, {z = 3}})\n"
    "save -c \"%d.k\" 3 > out.txt\r\n"
    "if thickness > 0.5 \"echo thick\" \"echo thin\"\n";

std::string temporary_file(const std::string& bytes) {
  char name[] = "/tmp/command-file-XXXXXX";
  const int fd = mkstemp(name);
  EXPECT_GE(fd, 0);
  FILE* f = fdopen(fd, "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  return name;
}

// Reads every line of the file as a command file does and cuts it into words: each line
// that is handed on is within the limit, and every number it holds is finite.
int read_and_split(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "rb");
  EXPECT_NE(f, nullptr);
  std::string line;
  int lines = 0;
  for (LineRead got; (got = read_limited_line(f, line)) != LineRead::End;) {
    ++lines;
    if (got == LineRead::TooLong) {
      EXPECT_TRUE(line.empty());
      continue;
    }
    std::string text = line;
    strip_line_end(text);
    EXPECT_LE(text.size(), kMaxCommandFileLine);
    CommandArgs args;
    if (!split_command_words(text, args)) continue;
    EXPECT_LE(args.argc, kMaxArguments);
    for (int k = 0; k < args.argc; ++k) {
      EXPECT_NE(args.kinds[static_cast<std::size_t>(k)], kWordMalformed);
      if (is_number_kind(args.kinds[static_cast<std::size_t>(k)])) {
        EXPECT_TRUE(std::isfinite(args.doubles[static_cast<std::size_t>(k)])) << text;
      }
    }
  }
  std::fclose(f);
  return lines;
}

TEST(CommandFileReader, MutatedScriptsNeverBreakTheReaderOrTheWordLayer) {
  initialize_parameters();
  const int saved_silent = par::silent;
  par::silent = 1;
  const std::string seed = kSeedScript;
  const std::string long_word(300, 'x');
  const char* const inserts[] = {"1/0", "1.0e999", "\\rr[", "\\rl[0/1]", "\"", ";",  "%",
                                 "\n",   "\r",       "#99999999 ", "< ",         "nan", "-1e308", long_word.c_str()};
  std::uint64_t state = 0x2545f4914f6cdd1dull;
  auto next = [&state]() {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state;
  };
  // The complaints about bad words are expected by the thousand: keep them off the report.
  testing::internal::CaptureStdout();
  for (int round = 0; round < 3000; ++round) {
    std::string bytes = seed;
    const int edits = 1 + static_cast<int>(next() % 6);
    for (int e = 0; e < edits && !bytes.empty(); ++e) {
      const std::size_t at = next() % bytes.size();
      switch (next() % 5) {
        case 0: bytes[at] = static_cast<char>(next()); break;
        case 1: bytes.insert(at, inserts[next() % (sizeof inserts / sizeof inserts[0])]); break;
        case 2: bytes.erase(at, 1 + next() % 16); break;
        case 3: bytes.insert(at, bytes.substr(next() % bytes.size(), 1 + next() % 64)); break;
        default: bytes.resize(at); break;
      }
    }
    const std::string path = temporary_file(bytes);
    read_and_split(path);
    std::remove(path.c_str());
  }
  testing::internal::GetCapturedStdout();
  par::silent = saved_silent;
}

TEST(CommandFileReader, ALineThatNeverEndsIsReadToItsEndAndRefusedWhole) {
  const std::string path = temporary_file(std::string(5 * 1024 * 1024, 'a') + "\npar k\n" + std::string(400, 'b'));
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  std::string line;
  EXPECT_EQ(read_limited_line(f, line), LineRead::TooLong);
  EXPECT_TRUE(line.empty());
  EXPECT_EQ(read_limited_line(f, line), LineRead::Line);
  EXPECT_EQ(line, "par k\n");
  EXPECT_EQ(read_limited_line(f, line), LineRead::TooLong);
  EXPECT_EQ(read_limited_line(f, line), LineRead::End);
  std::fclose(f);
  std::remove(path.c_str());
}
}  // namespace
