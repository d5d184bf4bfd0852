// The help file against the registry of the real program after start-up: every command has a
// text under its first name, and every entry of the file is one that "?" can find.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "core/command_registry.h"
#include "core/messages.h"
#include "core/program_exit.h"
#include "core/string_utilities.h"
#include "../file_text.h"

namespace {
namespace fs = std::filesystem;

// What the started program prints for the typed lines, prompts and all.
std::string program_output(const std::string& typed) {
  const fs::path dir = fs::temp_directory_path() / ("help-texts-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path in = dir / "in", out = dir / "out";
  std::ofstream(in) << typed;
  // The program runs as a new user would start it: in an empty home of its own.
  const char* saved = std::getenv("HOME");
  const std::string saved_home = saved ? saved : "";
  ::setenv("HOME", dir.c_str(), 1);
  const int status = run_program_with_files({SKEINORA_PROGRAM, "-nographics"}, in.string(), out.string());
  if (saved)
    ::setenv("HOME", saved_home.c_str(), 1);
  else
    ::unsetenv("HOME");
  const std::string text = file_text(out);
  fs::remove_all(dir);
  EXPECT_EQ(status, 0);
  return text;
}

// The comma-separated name lists of every command, as `cdinfo all` of the started program
// prints them ("name count list" a line).
std::set<std::string> registered_name_lists() {
  std::istringstream lines(program_output("cdinfo all\n"));
  std::set<std::string> lists;
  for (std::string line; std::getline(lines, line);) {
    const std::string prompt = "Skeinora> ";
    if (line.rfind(prompt, 0) == 0) line = line.substr(prompt.size());
    std::istringstream words(line);
    std::string name, count, list;
    if (words >> name >> count >> list && !count.empty() && count.find_first_not_of("0123456789") == std::string::npos)
      lists.insert(list);
  }
  return lists;
}

TEST(HelpTexts, EveryCommandHasATextAndEveryEntryIsFound) {
  const std::set<std::string> lists = registered_name_lists();
  ASSERT_GT(lists.size(), 100u) << "the program listed no commands";
  std::set<std::string> first_names, all_names;
  for (const std::string& list : lists) {
    const std::vector<std::string> names = split_string(",", list);
    first_names.insert(names.front());
    all_names.insert(names.begin(), names.end());
  }

  const auto entries = parse_help_entries(file_text(fs::path(SKEINORA_TEST_DATA) / "../resources/doc/Help.txt"));
  std::map<std::string, std::string> texts;
  std::vector<std::string> repeated, unknown, swallowed;
  for (const auto& [key, body] : entries) {
    if (!texts.emplace(key, body).second) repeated.push_back(key);
    // "?" looks a command up by its first name only: any other key is never shown.
    if (!first_names.count(key)) unknown.push_back(key);
    // A line that is nothing but a command's name is the key of an entry whose separator was lost.
    std::istringstream lines(body);
    for (std::string line; std::getline(lines, line);)
      if (first_names.count(line)) swallowed.push_back(key + " holds " + line);
  }
  std::vector<std::string> missing;
  for (const std::string& name : first_names)
    if (!texts.count(name)) missing.push_back(name);

  auto joined = [](const std::vector<std::string>& v) {
    std::string s;
    for (const auto& n : v) s += " " + n;
    return s;
  };
  EXPECT_TRUE(missing.empty()) << missing.size() << " commands without a help text:" << joined(missing);
  EXPECT_TRUE(repeated.empty()) << "entries given twice:" << joined(repeated);
  EXPECT_TRUE(unknown.empty()) << "entries that name no command's first name:" << joined(unknown);
  EXPECT_TRUE(swallowed.empty()) << "entries that swallowed the next one:" << joined(swallowed);
  for (const auto& [key, body] : texts) EXPECT_GT(body.size(), 1u) << "the entry " << key << " is empty";
}

// Where help starts: `help' alone and `?' say how to ask for a command's help and list every
// command of the registry by its first name, in name order.
TEST(HelpTexts, HelpAloneAndAQuestionMarkSayHowToAskAndListEveryCommand) {
  const std::string prompt = "Skeinora> ";
  const std::vector<std::string> parts = split_string(prompt, program_output("help\n?\n"));
  ASSERT_GE(parts.size(), 3u);
  const std::string& help = parts[1];
  EXPECT_EQ(help, parts[2]) << "help alone and ? differ";
  EXPECT_EQ(help.rfind("Help: `help NAME' or `NAME ?' shows what the command NAME does", 0), 0u) << help;
  const std::size_t list_at = help.find(" commands:\n");
  ASSERT_NE(list_at, std::string::npos) << help;
  std::istringstream words(help.substr(list_at + 11));
  std::vector<std::string> listed;
  for (std::string w; words >> w;) listed.push_back(w);
  std::set<std::string> first_names;
  for (const std::string& list : registered_name_lists()) first_names.insert(split_string(",", list).front());
  EXPECT_EQ(listed, std::vector<std::string>(first_names.begin(), first_names.end()));
  EXPECT_NE(help.find(format_text("The %zu commands:", first_names.size())), std::string::npos) << help;
}

}  // namespace
