// The table of the names the program opens from its home, against the home that ships in
// resources/ and against the code: every shipped name is there, and every name the code opens
// by a literal of its own (a script run with "<", a file loaded, read or looked up along the
// read path, a file of the resource folder, a Lua module) is in the table.
#include "command/resource_names.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {
namespace fs = std::filesystem;
const fs::path kSource = fs::path(SKEINORA_TEST_DATA) / "..";
const fs::path kHome = kSource / "resources";

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Every name the code opens by a literal, with the file that opens it.
std::map<std::string, std::string> names_in_the_code() {
  struct Pattern {
    std::regex re;
    const char* suffix;
  };
  const Pattern calls[] = {
      {std::regex(R"re(resource_directory\s*\+\s*"/([^"]+)")re"), ""},
      {std::regex(R"re((?:read_text_file|copy_file_to_stream|execute_file_in_directory)\(\s*resource_directory\s*,\s*"([^"]+)")re"), ""},
      {std::regex(R"re((?:read_command_file|exists_on_path|locate_file)\(\s*"([^"]+)")re"), ""},
      // Opened for reading or for running, not for writing.
      {std::regex(R"re((?:open_on_path|open_on_path_quietly|open_regular_file_on_path)\(\s*"([^"]+)"\s*,\s*"[rx])re"), ""},
      {std::regex(R"re(run_lua_file_in_vm\(\s*"([^"]+)")re"), ".lua"},
      {std::regex(R"re(run_lua_file\(\s*\w+\s*,\s*"([^"]+)")re"), ""},
  };
  const std::regex command_call(R"re((?:execute_command_line|run_command_line)\()re");
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  const std::regex script(R"re(<\s*([^\s;"\\]+))re");
  const std::regex load(R"re((?:^|;)\s*(?:load|read)\s+([^\s;|"\\][^\s;"\\]*\.[^\s;"\\]+))re");
  std::map<std::string, std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string where = fs::relative(entry.path(), kSource).string();
    std::istringstream lines(read_all(entry.path()));
    for (std::string line; std::getline(lines, line);) {
      // Only lines with a literal and a call that may open something are worth the patterns.
      if (line.find('"') == std::string::npos ||
          (line.find("resource_directory") == std::string::npos && line.find("_file") == std::string::npos &&
           line.find("_on_path") == std::string::npos && line.find("_line(") == std::string::npos))
        continue;
      for (const Pattern& p : calls)
        for (std::sregex_iterator m(line.begin(), line.end(), p.re), end; m != end; ++m)
          found.emplace((*m)[1].str() + p.suffix, where);
      // The scripts and knot files that command lines of the code name.
      if (!std::regex_search(line, command_call)) continue;
      for (std::sregex_iterator l(line.begin(), line.end(), literal), end; l != end; ++l) {
        const std::string words = (*l)[1].str();
        for (const std::regex* re : {&script, &load})
          for (std::sregex_iterator m(words.begin(), words.end(), *re), e; m != e; ++m) found.emplace((*m)[1].str(), where);
      }
    }
  }
  return found;
}

TEST(ResourceNames, EveryShippedNameIsInTheHome) {
  std::set<std::string> seen;
  for (const ResourceName& r : kShippedResources) {
    EXPECT_TRUE(seen.insert(r.name).second) << r.name << " is listed twice";
    const fs::path p = kHome / r.folder / r.name;
    EXPECT_TRUE(fs::is_regular_file(p)) << p << " (" << r.opened_by << ") does not ship";
  }
  for (const ResourceName& r : kHelperPrograms)
    EXPECT_TRUE(fs::is_regular_file(kSource / "tools" / (std::string(r.name) + ".cpp"))) << r.name << " is not built";
  // The files that the control panel's help script names are shipped help pages.
  std::istringstream script(read_all(kHome / "basic/cpanel_help.sks"));
  for (std::string line; std::getline(script, line);) {
    if (line.rfind("help panel ", 0) != 0) continue;
    const std::string file = line.substr(line.rfind(' ') + 1);
    EXPECT_TRUE(fs::is_regular_file(kHome / "basic" / file)) << line;
  }
}

TEST(ResourceNames, EveryNameTheCodeOpensIsInTheTable) {
  std::set<std::string> listed;
  for (const auto* table : {&kShippedResources, &kUserResources, &kHelperPrograms, &kResourcesStillToShip})
    for (const ResourceName& r : *table) listed.insert(r.name);
  const std::map<std::string, std::string> found = names_in_the_code();
  ASSERT_GT(found.size(), 30u) << "the scan of the code found almost nothing";
  for (const auto& [own_name, where] : found) {
    // "@" and "@@" only say where one of the program's own files is looked for.
    const std::string name = own_name.substr(std::min(own_name.find_first_not_of('@'), own_name.size()));
    if (name.empty()) continue;
    // "&" names the distribution's resource file or a file of the preferences folder, "%" is
    // a format and "?" the Lua module path: none is a name of the home.
    if (name[0] == '&' || name.find_first_of("%?") != std::string::npos) continue;
    EXPECT_TRUE(listed.count(name)) << where << " opens `" << name << "', which the table of resource names lacks";
  }
  // Nothing is both shipped and the user's to supply.
  for (const ResourceName& r : kUserResources)
    for (const ResourceName& s : kShippedResources) EXPECT_STRNE(r.name, s.name);
}

}  // namespace
