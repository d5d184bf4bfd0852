// The table of the names the program opens from its home, against the home that ships in
// resources/ and against the code: every shipped name is there, and every name the code opens
// by a literal of its own (a script run with "<", a file loaded, read or looked up along the
// read path, a file of the resource folder, a Lua module) is in the table.
#include "command/resource_names.h"
#include "../file_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {
namespace fs = std::filesystem;
const fs::path kSource = fs::path(SKEINORA_TEST_DATA) / "..";
const fs::path kHome = kSource / "resources";

// Every name the code opens by a literal, with the file that opens it.
std::map<std::string, std::string> names_in_the_code() {
  struct Pattern {
    std::regex re;
    const char* suffix;
  };
  const Pattern calls[] = {
      {std::regex(R"re(resource_directory\s*\+\s*"/([^"]+)")re"), ""},
      {std::regex(R"re((?:read_text_file|copy_file_to_stream|execute_file_in_directory)\(\s*resource_directory\s*,\s*"([^"]+)")re"), ""},
      {std::regex(R"re((?:read_command_file|run_own_script|exists_on_path|locate_file)\(\s*"([^"]+)")re"), ""},
      // Opened for reading or for running, not for writing.
      {std::regex(R"re((?:open_on_path|open_on_path_quietly)\(\s*"([^"]+)"\s*,\s*"[rx])re"), ""},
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
    std::istringstream lines(file_text(entry.path()));
    for (std::string line; std::getline(lines, line);) {
      // Only lines with a literal and a call that may open something are worth the patterns.
      if (line.find('"') == std::string::npos ||
          (line.find("resource_directory") == std::string::npos && line.find("_file") == std::string::npos &&
           line.find("_on_path") == std::string::npos && line.find("_line(") == std::string::npos &&
           line.find("_script(") == std::string::npos && line.find("button ") == std::string::npos))
        continue;
      for (const Pattern& p : calls)
        for (std::sregex_iterator m(line.begin(), line.end(), p.re), end; m != end; ++m)
          found.emplace((*m)[1].str() + p.suffix, where);
      // The scripts and knot files that command lines of the code name (and the buttons that
      // page builders make).
      if (!std::regex_search(line, command_call) && line.find("button ") == std::string::npos) continue;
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
  std::istringstream script(file_text(kHome / "basic/cpanel_help.sks"));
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

// Every script the code itself names is one of the program's own files: run by run_own_script
// or by a command line "<@NAME" (a button, a menu entry, a timed function), or read as "read
// @NAME", so that a copy in the working folder never runs in its place. A name from a value
// ("%s") is the user's; "&" names the preferences folder and ":" an internal file.
TEST(ResourceNames, EveryScriptTheCodeNamesIsOpenedAsAnOwnFile) {
  const std::regex literal(R"re("((?:[^"\\]|\\.)*)")re");
  const std::regex script_line(R"re((?:^|[\s;])<\s*([^\s;"\\]+\.(?:sks|lua)))re");
  const std::regex read_line(R"re((?:^|[\s;])read\s+\\?"?([^\s"\\]+\.(?:sks|lua)))re");
  const std::regex read_call(R"re(\bread_command_file\(\s*"([^"]*)")re");
  const std::regex folder_call(R"re(\bexecute_file_in_directory\(\s*([\w.]+)\s*,\s*")re");
  const std::regex own_call(R"re(\brun_own_script\(\s*")re");
  auto own = [](const std::string& name) { return !name.empty() && std::string("@&:%").find(name[0]) != std::string::npos; };
  std::vector<std::string> found;
  std::size_t scripts = 0;
  for (const auto& entry : fs::recursive_directory_iterator(kSource / "src")) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".cpp" && ext != ".h") continue;
    const std::string where = fs::relative(entry.path(), kSource).string();
    std::istringstream lines(file_text(entry.path()));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      const std::string code = line.substr(0, line.find("//"));
      // Every pattern below needs a literal and one of these words: other lines need no regular
      // expression (which a sanitized build runs slowly over a hundred thousand lines).
      if (code.find('"') == std::string::npos ||
          (code.find('<') == std::string::npos && code.find("read") == std::string::npos &&
           code.find("run_own_script") == std::string::npos &&
           code.find("execute_file_in_directory") == std::string::npos))
        continue;
      const std::string at = where + ":" + std::to_string(number) + ": ";
      for (std::sregex_iterator l(code.begin(), code.end(), literal), end; l != end; ++l) {
        const std::string words = (*l)[1].str();
        for (const std::regex* re : {&script_line, &read_line})
          for (std::sregex_iterator m(words.begin(), words.end(), *re), e; m != e; ++m) {
            ++scripts;
            if (!own((*m)[1].str())) found.push_back(at + (*m)[1].str());
          }
      }
      std::smatch m;
      if (std::regex_search(code, own_call)) ++scripts;
      if (std::regex_search(code, m, read_call) && !own(m[1].str()))
        found.push_back(at + m[1].str() + " (read_command_file: run_own_script runs our own scripts)");
      if (std::regex_search(code, m, folder_call) && m[1].str() != "resource_directory" &&
          m[1].str() != "preferences_folder")
        found.push_back(at + "a script run from the folder " + m[1].str());
    }
  }
  ASSERT_GT(scripts, 30u) << "the scan of the code found almost no scripts";
  std::string all;
  for (const std::string& f : found) all += f + "\n";
  EXPECT_TRUE(found.empty()) << "scripts of the code not opened as the program's own files:\n" << all;
}

// The command lines a line of a shipped script holds: the line itself cut at ";", and every
// quoted text in it (the command of a button, an alias, a timed function), cut alike.
void command_lines_of(const std::string& line, std::vector<std::string>& out) {
  std::string piece;
  bool quoted = false;
  std::string inner;
  for (char c : line + ";") {
    if (c == '"') {
      if (quoted) command_lines_of(inner, out);
      inner.clear();
      quoted = !quoted;
      piece += c;
    } else if (quoted) {
      inner += c;
      piece += c;
    } else if (c == ';' || c == '%') {
      out.push_back(piece);
      piece.clear();
      if (c == '%') break;
    } else {
      piece += c;
    }
  }
}

// The file a command line reads or runs, or empty: "<NAME", and the name word of read, load
// (the last word: `load combine NAME`), lua run, lua do and lua dovm.
std::string file_a_line_names(std::string line) {
  line.erase(0, line.find_first_not_of(" \t"));
  // A leading repeat count ("#3 ") comes before the command.
  if (line.size() > 1 && line[0] == '#' && std::isdigit(static_cast<unsigned char>(line[1])))
    line.erase(0, line.find(' ') == std::string::npos ? line.size() : line.find(' '));
  line.erase(0, line.find_first_not_of(" \t"));
  auto unquoted = [](std::string w) {
    if (w.size() >= 2 && w.front() == '"') w = w.substr(1, w.size() - 2);
    return w;
  };
  if (!line.empty() && line[0] == '<') {
    std::string rest = line.substr(1);
    rest.erase(0, rest.find_first_not_of(' '));
    if (!rest.empty() && rest[0] == '"') return rest.substr(1, rest.find('"', 1) - 1);
    std::istringstream words(rest);
    std::string name;
    words >> name;
    return name;
  }
  std::istringstream in(line);
  std::vector<std::string> words;
  for (std::string w; in >> w;) words.push_back(w);
  if (words.size() >= 2 && (words[0] == "read" || words[0] == "load" || words[0] == "laod"))
    return unquoted(words[0] == "read" ? words[1] : words.back());
  if (words.size() >= 3 && words[0] == "lua" && (words[1] == "run" || words[1] == "do")) return unquoted(words[2]);
  if (words.size() >= 4 && words[0] == "lua" && words[1] == "dovm") return unquoted(words[3]);
  return {};
}

// A name is ours when it says where it is looked for: "@" the program's own files, "&" the
// preferences folder, ":" an internal file, "|" a special name of the loader. A name without
// a file's look (no "." and no "/": a catalogue name such as 3_1) names no file.
bool names_a_file_bare(const std::string& name) {
  if (name.empty() || std::string("@&:|").find(name[0]) != std::string::npos) return false;
  return name.find_first_of("./") != std::string::npos;
}

// The shipped scripts are our own files: every file a line of theirs reads or runs, and every
// file the command lines they leave behind (buttons, aliases) read, is named as one of the
// program's own files, so that none is ever looked for in the working folder where anyone may
// have left a file of that name. Lua files of the home load others by "@NAME" and require only
// modules that ship in the Lua folder (the only folder of the module path).
TEST(ResourceNames, EveryFileTheShippedScriptsNameIsNamedAsAnOwnFile) {
  const std::regex lua_string(R"re((?:executeSK|executeSK_orig|captureSK|tcaptureSK|lcaptureSK|mlcaptureSK)\s*\(\s*(["'])((?:[^\\]|\\.)*?)\1)re");
  const std::regex lua_load(R"re(\b(?:dofile|loadfile)\s*\(?\s*["']([^"']*)["'])re");
  const std::regex lua_require(R"re(\brequire\s*\(?\s*["']([^"']*)["'])re");
  std::vector<std::string> found;
  std::size_t scripts = 0, lines_seen = 0;
  auto check_command = [&](const std::string& at, const std::string& command) {
    ++lines_seen;
    const std::string name = file_a_line_names(command);
    if (names_a_file_bare(name)) found.push_back(at + name);
  };
  for (const auto& entry : fs::recursive_directory_iterator(kHome)) {
    const std::string ext = entry.path().extension().string();
    if (ext != ".sks" && ext != ".lua") continue;
    ++scripts;
    const std::string where = fs::relative(entry.path(), kSource).string();
    std::istringstream lines(file_text(entry.path()));
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
      ++number;
      const std::string at = where + ":" + std::to_string(number) + ": ";
      if (ext == ".sks") {
        const std::size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos || line[first] == '%') continue;
        // "#" and a word is a comment line; "#N" a repeat.
        if (line[first] == '#' && !(first + 1 < line.size() && std::isdigit(static_cast<unsigned char>(line[first + 1]))))
          continue;
        std::vector<std::string> commands;
        command_lines_of(line, commands);
        for (const std::string& c : commands) check_command(at, c);
        continue;
      }
      const std::string code = line.substr(0, line.find("--"));
      for (std::sregex_iterator m(code.begin(), code.end(), lua_string), e; m != e; ++m) {
        std::vector<std::string> commands;
        command_lines_of((*m)[2].str(), commands);
        for (const std::string& c : commands) check_command(at, c);
      }
      for (std::sregex_iterator m(code.begin(), code.end(), lua_load), e; m != e; ++m)
        if ((*m)[1].str().empty() || (*m)[1].str()[0] != '@') found.push_back(at + (*m)[1].str() + " (Lua)");
      for (std::sregex_iterator m(code.begin(), code.end(), lua_require), e; m != e; ++m)
        if (!fs::is_regular_file(kHome / "resource" / "Lua" / ((*m)[1].str() + ".lua")))
          found.push_back(at + (*m)[1].str() + " (a module the home's Lua folder lacks)");
    }
  }
  ASSERT_GT(scripts, 30u) << "the scan of the home found almost no scripts";
  ASSERT_GT(lines_seen, 300u) << "the scan of the home found almost no command lines";
  std::string all;
  for (const std::string& f : found) all += f + "\n";
  EXPECT_TRUE(found.empty()) << "files the shipped scripts name by a bare name:\n" << all;
}

// The scan itself: the lines and forms it must catch, and the names it lets pass.
TEST(ResourceNames, TheScriptScanFindsEveryFormOfABareName) {
  const std::pair<std::string, std::string> cases[] = {
      {"<dna-spar.sks", "dna-spar.sks"},
      {"< \"my file.sks\"", "my file.sks"},
      {"read init.sks a b", "init.sks"},
      {"load Ravelix-sum.k", "Ravelix-sum.k"},
      {"load combine sub/x.k", "sub/x.k"},
      {"#3 load x.k", "x.k"},
      {"lua run t.lua", "t.lua"},
      {"lua dovm ktools t.lua", "t.lua"},
      {"torus 2 3", ""},
  };
  for (const auto& [line, name] : cases) EXPECT_EQ(file_a_line_names(line), name) << line;
  std::vector<std::string> commands;
  command_lines_of("button \"Brunnian\" \"load brunnian4.k; <x.sks\" % load y.k", commands);
  std::vector<std::string> named;
  for (const std::string& c : commands)
    if (!file_a_line_names(c).empty()) named.push_back(file_a_line_names(c));
  EXPECT_EQ(named, (std::vector<std::string>{"brunnian4.k", "x.sks"}));
  for (const char* ours : {"@dna-spar.sks", "@@SKupgrade.sks", "&pref.sks", ":internal", "|min", "3_1", ""})
    EXPECT_FALSE(names_a_file_bare(ours)) << ours;
  for (const char* bare : {"dna-spar.sks", "sub/x.k", "./x.k"}) EXPECT_TRUE(names_a_file_bare(bare)) << bare;
}

}  // namespace
