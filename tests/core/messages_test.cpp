#include "core/messages.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/complain.h"
#include "core/parameters.h"
#include "core/program_mode.h"

namespace {
std::vector<std::string> captured;
void capture(const char* text) { captured.emplace_back(text); }

// Routes messages into `captured` through the Lua capture sink for the test's lifetime.
struct CaptureMessages {
  CaptureMessages() {
    captured.clear();
    graphics_on = 0;
    capture_output_text = capture;
    lua_capture_output = 1;
  }
  ~CaptureMessages() {
    lua_capture_output = 0;
    capture_output_text = nullptr;
  }
};

TEST(PrintMessage, AcceptsUpTo398CharactersAndRefuses399) {
  initialize_parameters();
  CaptureMessages c;
  print_message(std::string(398, 'a'));
  ASSERT_EQ(captured.size(), 1u);
  EXPECT_EQ(captured[0].size(), 398u);
  captured.clear();
  print_message(std::string(399, 'a'));
  // The complaint prints " *** ", the text and a newline.
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured[1], "output length (399) is too long!!");
}

TEST(PrintMessage, LongStringsArePrintedWholeInHalves) {
  initialize_parameters();
  CaptureMessages c;
  std::string text;
  for (int q = 0; q < 1000; ++q) text += static_cast<char>('a' + q % 26);
  print_message_string(text);
  ASSERT_EQ(captured.size(), 4u);
  std::string joined;
  for (const auto& piece : captured) {
    EXPECT_EQ(piece.size(), 250u);
    joined += piece;
  }
  EXPECT_EQ(joined, text);
}

// A long text is cut between characters: a two-byte C1 control where a half would end reaches
// the screen escaped, never as the raw pair, and so do stray bytes of the C1 range after it.
TEST(PrintMessage, LongStringsAreCutBetweenCharacters) {
  initialize_parameters();
  const struct {
    std::size_t size, at;  // the text's length and where the control's first byte stands
    bool stray;
  } cases[] = {{500, 249, false}, {1000, 499, false}, {1000, 249, false}, {1000, 749, false},
               {801, 399, false}, {500, 246, true}};
  for (const auto& c : cases) {
    std::string text(c.size, 'a');
    text[c.at] = '\xc2';
    text[c.at + 1] = '\x9b';
    // Stray continuation bytes after the control are no character to keep whole: each is a
    // C1 control of its own.
    if (c.stray) text.replace(c.at + 2, 3, "\x80\x80\x80");
    captured.clear();
    console_text_sink = capture;
    graphics_on = 1;
    print_message_string(text);
    graphics_on = 0;
    console_text_sink = nullptr;
    std::string joined;
    for (const auto& piece : captured) joined += piece;
    std::string shown = std::string(c.at, 'a') + "M-^[" + std::string(c.size - c.at - 2, 'a');
    if (c.stray) shown.replace(c.at + 4, 3, "M-^@M-^@M-^@");
    EXPECT_EQ(joined, shown) << c.size << " " << c.at;
  }
}

TEST(PrintMessage, SilentStillWritesTheRecordFile) {
  initialize_parameters();
  CaptureMessages c;
  FILE* f = std::tmpfile();
  record_file = f;
  par::silent = 1;
  print_message("quiet\n");
  par::silent = 0;
  record_file = nullptr;
  EXPECT_TRUE(captured.empty());
  std::rewind(f);
  char buf[32] = {0};
  ASSERT_NE(std::fgets(buf, sizeof buf, f), nullptr);
  EXPECT_STREQ(buf, "quiet\n");
  std::fclose(f);
}

// Control characters are shown in their caret forms; line ends, tabs and every printable
// character (UTF-8 text included) stay as they are.
TEST(ShownText, ControlCharactersAreEscapedAndTextIsKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"plain text\n", "plain text\n"},
      {"a\tb", "a\tb"},
      {"\x1b]0;title\x07", "^[]0;title^G"},
      {"\x1b]52;c;ZWNobw==\x07", "^[]52;c;ZWNobw==^G"},
      {"\x1b[2J\x1b[31mred", "^[[2J^[[31mred"},
      {"cr\rlf", "cr^Mlf"},
      {std::string("nul\0x", 5), "nul^@x"},
      {"del\x7f", "del^?"},
      {"\xc2\x9b" "31m", "M-^[31m"},
      {"\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc2\xa0", "\xc3\xa9t\xc3\xa9 \xe2\x82\xac \xc2\xa0"},
      {"\xff\xfe", "\xff\xfe"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(shown_text(text), shown) << text;
}

// A byte of 0x80 to 0x9F that is no part of a well-formed UTF-8 character is a C1 control to a
// terminal of eight-bit bytes (0x9B starts a control sequence, 0x9D a command to the terminal):
// it is escaped as the two-byte form is. Well-formed characters, those whose later bytes lie in
// that range too, stay whole, and so do Latin-1 letters.
TEST(ShownText, RawC1BytesAreEscapedAndWellFormedTextIsKept) {
  const std::pair<std::string, std::string> cases[] = {
      {"\x9b" "2J", "M-^[2J"},
      {"\x9d" "0;title\x07", "M-^]0;title^G"},
      {"\x90" "q\x9c", "M-^PqM-^\\"},
      {"\x85\x8d\x9f", "M-^EM-^MM-^_"},
      {"\xe0\x9b" "2J", "\xe0M-^[2J"},
      {"\xc0\x9b", "\xc0M-^["},
      {"\xe2\x82", "\xe2M-^B"},
      {"\xed\xa0\x80", "\xed\xa0M-^@"},
      {"\xf4\x90\x80\x80", "\xf4M-^PM-^@M-^@"},
      {"\xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\x9d", "\xe2\x82\xac \xf0\x9f\x98\x80 \xe4\xb8\x9d"},
      {"caf\xe9 na\xefve", "caf\xe9 na\xefve"},
      {"trefoil\x9b", "trefoilM-^["},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(shown_text(text), shown) << text;
}

// With graphics the Command Window receives the escaped text, as the terminal does without.
TEST(ShownText, TheCommandWindowShowsTheEscapedText) {
  initialize_parameters();
  captured.clear();
  console_text_sink = capture;
  graphics_on = 1;
  print_message("\x1b]0;title\x07\n");
  write_console_text("\x1b[31m");
  graphics_on = 0;
  console_text_sink = nullptr;
  EXPECT_EQ(captured, (std::vector<std::string>{"^[]0;title^G\n", "^[[31m"}));
}

TEST(Complain, EmptyAndOneCharacterWarningsCountButPrintNothing) {
  initialize_parameters();
  CaptureMessages c;
  long long before = complaint_count;
  complain("");
  complain("x");
  EXPECT_TRUE(captured.empty());
  EXPECT_EQ(complaint_count, before + 2);
  EXPECT_EQ(par::panic, 1);
  complain("!");
  ASSERT_EQ(captured.size(), 3u);
  EXPECT_EQ(captured[0] + captured[1] + captured[2], " *** \n");
}

TEST(Complain, ExhibitModeNeitherShowsNorCounts) {
  initialize_parameters();
  CaptureMessages c;
  long long before = complaint_count;
  exhibit_mode = 1;
  complain("!bad value");
  exhibit_mode = 0;
  EXPECT_EQ(complaint_count, before);
  EXPECT_TRUE(captured.empty());
}
}  // namespace
