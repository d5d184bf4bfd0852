/*
 * Works on strings as plain bytes, mostly by searching for a delimiter, a pattern or a set of
 * characters. split_string is the base for printing by lines and for wrapping, which puts the
 * pieces together again with their delimiters. The replacing and suffix functions change their
 * argument in place, while trimming, case changes and wrapping return new strings. Directory
 * listing, a check of printf formats and two self-tests that print their results complete the set.
 */
#include "core/string_utilities.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <unordered_map>

#include "core/messages.h"

namespace {
// Nouns whose plural is not formed by appending "s".
const std::unordered_map<std::string, std::string>& irregular_plurals() {
  static const std::unordered_map<std::string, std::string> plurals = {{"alias", "aliases"}};
  return plurals;
}

// Only A to Z change, whatever the locale. Bytes of 128 and above pass through, so UTF-8 sequences
// stay intact.
unsigned char lower_byte(unsigned char c) { return c >= 'A' && c <= 'Z' ? static_cast<unsigned char>(c + 32) : c; }
unsigned char upper_byte(unsigned char c) { return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 32) : c; }
}  // namespace

std::vector<std::string> split_string(const std::string& delimiter, const std::string& text, bool skip_empty) {
  std::vector<std::string> pieces;
  // An empty delimiter is found at every position without moving start forward, so the loop below
  // would not end.
  if (delimiter.empty()) return pieces;
  std::size_t start = 0;
  for (;;) {
    std::size_t at = text.find(delimiter, start);
    // After the last delimiter the rest of the text is the final piece, even if it is empty:
    // splitting "a,,b," at commas gives "a", "", "b" and "".
    std::string piece = text.substr(start, at == std::string::npos ? std::string::npos : at - start);
    if (!(skip_empty && piece.empty())) pieces.push_back(std::move(piece));
    if (at == std::string::npos) break;
    start = at + delimiter.size();
  }
  return pieces;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  // The search goes on behind the inserted text, so replacing "a" by "aa" turns "ba" into "baa"
  // and stops.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// Later pairs also see what earlier ones inserted: with a to b and then b to c, the text "a" ends
// as "c".
void replace_all_pairs(std::string& text, const std::vector<std::string>& froms, const std::vector<std::string>& tos) {
  for (std::size_t i = 0; i < froms.size() && i < tos.size(); ++i) replace_all(text, froms[i], tos[i]);
}

bool contains_substring(const std::string& text, const std::string& sub) { return text.find(sub) != std::string::npos; }

bool starts_with(const std::string& text, const std::string& prefix) {
  return !prefix.empty() && text.compare(0, prefix.size(), prefix) == 0;
}

bool ends_with(const std::string& text, const std::string& suffix) {
  // The length test must come first, because the unsigned subtraction would wrap around for a
  // suffix longer than the text.
  return suffix.size() <= text.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

void append_suffix_if_missing(const std::string& suffix, std::string& text) {
  if (!ends_with(text, suffix)) text += suffix;
}

std::string trim_leading_chars(const std::string& text, const std::string& set) {
  std::size_t a = text.find_first_not_of(set);
  // When the text holds nothing but characters of the set, none is found and the result is empty.
  return a == std::string::npos ? std::string() : text.substr(a);
}

std::string trim_trailing_chars(const std::string& text, const std::string& set) {
  std::size_t b = text.find_last_not_of(set);
  return b == std::string::npos ? std::string() : text.substr(0, b + 1);
}

std::string trim_chars(const std::string& text, const std::string& set) {
  return trim_trailing_chars(trim_leading_chars(text, set), set);
}

std::string make_lower_case(const std::string& text) {
  std::string s = text;
  for (char& c : s) c = static_cast<char>(lower_byte(static_cast<unsigned char>(c)));
  return s;
}

std::string capitalise_word(const std::string& text) {
  // The whole word is lowered before its first byte is raised, so "ZOIK" becomes "Zoik".
  std::string s = make_lower_case(text);
  if (!s.empty()) s[0] = static_cast<char>(upper_byte(static_cast<unsigned char>(s[0])));
  return s;
}

std::string format_count_noun(int n, const std::string& noun) {
  std::string text = std::to_string(n) + " ";
  if (n == 1) return text + noun;
  // The lookup is exact and case-sensitive; a noun that is not in the table gets an "s".
  auto it = irregular_plurals().find(noun);
  return it != irregular_plurals().end() ? text + it->second : text + noun + "s";
}

void print_lines(const std::string& text) {
  std::vector<std::string> lines = split_string("\n", text);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // A line longer than one printed text goes out in parts rather than being refused.
    if (!lines[i].empty()) print_message_string(lines[i]);
    // Line ends go only between pieces. A text ending in a newline has an empty last piece, so its
    // newline is printed, and a text without one gets none added.
    if (i + 1 < lines.size()) print_message("\n");
  }
}

std::vector<std::string> wrap_at_delimiters(const std::string& delimiter, const std::string& text, int maxlength) {
  std::vector<std::string> pieces = split_string(delimiter, text, true);
  const std::size_t limit = maxlength >= 1 ? static_cast<std::size_t>(maxlength) : 1222333444u;
  std::vector<std::string> lines;
  std::string line;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    line += pieces[i];
    // The delimiter stays at the end of its line, so joining the lines gives the text back,
    // provided it had no empty pieces.
    if (i + 1 < pieces.size()) line += delimiter;
    // Tested after the piece is added, so a closed line is longer than the limit. With a space as
    // delimiter and limit 3, "a b c d" gives "a b " with four characters and then "c d", which is
    // not over the limit and goes out after the loop.
    if (line.size() > limit) {
      lines.push_back(line);
      line.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  return lines;
}

std::vector<std::string> list_directory(const std::string& directory) {
  std::vector<std::string> names;
  DIR* dir = ::opendir(directory.c_str());
  // A directory that cannot be opened gives the same empty list as one without files.
  if (!dir) return names;
  while (const dirent* entry = ::readdir(dir)) {
    std::string path = directory + "/" + entry->d_name;
    for (char& c : path)
      if (c == '\\') c = '/';
    // For "." this drops the entries "." and ".." together with the hidden files. In other
    // directories hidden files are kept, and the two dot entries fall to the folder test below.
    if (path.compare(0, 3, "./.") == 0) continue;
    struct stat st{};
    // stat follows symbolic links, so a link to a folder is left out, and so is a link whose
    // target is missing.
    if (::stat(path.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) continue;
    names.push_back(path.size() >= 3 && path.compare(0, 2, "./") == 0 ? path.substr(2) : path);
  }
  ::closedir(dir);
  return names;
}

void test_string_utilities() {
  const char* samples[] = {"a b c d e f g", "b1+a2+b3+a1+b2+a3+", "a1-b2-a3-b4-|b1-a4-b3-a2-",
                           "  1 255   44   green   turf", "      first       second           third   "};
  for (const char* sample : samples) {
    print_message_string(format_text("exploding `%s'\n", sample));
    std::string kept, dropped;
    for (const auto& p : split_string(" ", sample)) kept += p + "|";
    for (const auto& p : split_string(" ", sample, true)) dropped += p + "|";
    print_message_string(kept + "\n");
    print_message("-------\n");
    print_message_string(dropped + "\n");
  }
  for (const char* word : {"gumby", "ZOIK", "aBcDEEEslkdfjsdl"}) print_message_string(capitalise_word(word) + "\n");
  const std::string poly =
      "z^-2.( a^-4 -2.a^-2 + 1 ) + ( a^-4 -3.a^-2 + 2 ) + z^2.( -2.a^-2 + 1 +a^2-a^4 ) + z^4.( 1 +a^2 )";
  const std::pair<const char*, int> wraps[] = {{" + ", 5}, {" + ", 10}, {" + ", 15}, {" + ", 20}, {" ", 45}, {" + ", 45}};
  for (const auto& [delimiter, limit] : wraps) {
    std::vector<std::string> lines = wrap_at_delimiters(delimiter, poly, limit);
    std::string joined;
    for (const auto& l : lines) joined += l;
    // The sample has no empty pieces for these delimiters, so joining the wrapped lines must give
    // it back. Only a difference prints this message.
    if (joined != poly) std::printf("%s\nNOT SAME as\n\n\n\n%s\n", poly.c_str(), joined.c_str());
    for (const auto& l : lines) print_message_string(l + "\n");
  }
}

void test_list_directory() {
  std::vector<std::string> names = list_directory(".");
  for (const auto& n : names) std::printf("%s\n", shown_text(n).c_str());
  std::printf("%s\n", format_count_noun(static_cast<int>(names.size()), "file").c_str());
  std::fflush(stdout);
}

bool is_single_conversion_format(const std::string& text, const char* letters) {
  int conversions = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    if (text[k] != '%') continue;
    // Both signs of "%%" are consumed together, so the second is not taken for the start of a
    // conversion.
    if (k + 1 < text.size() && text[k + 1] == '%') {
      ++k;
      continue;
    }
    std::size_t p = k + 1;
    while (p < text.size() && std::strchr("-+ #0", text[p])) ++p;
    while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
    if (p < text.size() && text[p] == '.') {
      ++p;
      while (p < text.size() && std::isdigit(static_cast<unsigned char>(text[p]))) ++p;
    }
    // A length modifier or a "*" lands here and is refused unless it is among the letters: "%ld"
    // fails with letters "d", while "%5.2f" passes with "f".
    if (p >= text.size() || !std::strchr(letters, text[p])) return false;
    ++conversions;
    k = p;
  }
  // "%d of 100%%" counts as one conversion. Text with none or with two is refused, since it would
  // not match a single argument.
  return conversions == 1;
}
