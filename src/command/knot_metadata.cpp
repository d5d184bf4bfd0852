/*
 * Keeps the knot's metadata as an ordered list of name and value pairs in one global object, which
 * the meta command edits and prints. The same pairs are written to knot files as binary META
 * sections and read back one section at a time. Both the command and the reader store through
 * MetaList::set, which keeps names unique. A section that fails a check leaves the list as it was.
 */
#include "command/knot_metadata.h"

#include <algorithm>
#include <cstdint>
#include <ctime>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/utility_helpers.h"

MetaList knot_metadata;

// Removing first keeps each name unique, and a changed pair moves to the end: setting a again in
// the list a, b gives b, a.
void MetaList::set(const std::string& name, const std::string& value) {
  remove(name);
  pairs_.emplace_back(name, value);
}

void MetaList::remove(const std::string& name) {
  std::erase_if(pairs_, [&](const auto& p) { return p.first == name; });
}

// A null name is stored as the empty name. %f keeps six decimals, so 0.1234567 becomes 0.123457.
void MetaList::setNumber(const char* name, double value) { set(name ? name : "", format_text("%f", value)); }
void MetaList::setInteger(const char* name, int value) { set(name ? name : "", format_text("%d", value)); }

void MetaList::removeByInitial(char initial) {
  std::erase_if(pairs_, [&](const auto& p) { return !p.first.empty() && p.first[0] == initial; });
}

// A missing name and an empty value both give an empty string, so the caller cannot tell them
// apart.
std::string MetaList::get(const std::string& name) const {
  for (const auto& p : pairs_)
    if (p.first == name) return p.second;
  return std::string();
}

void MetaList::printPair(const std::pair<std::string, std::string>& p) { print_message_string(p.first + ": " + p.second + "\n"); }
void MetaList::printValue(const std::pair<std::string, std::string>& p) { print_message_string(p.second + "\n"); }

void MetaList::print(const std::string& prefix, bool values_only) const {
  for (const auto& p : pairs_) {
    if (prefix.empty()) {
      printPair(p);
    } else if (p.first.compare(0, prefix.size(), prefix) == 0 && p.first.size() >= prefix.size()) {
      if (values_only)
        printValue(p);
      else
        printPair(p);
    }
  }
}

// Names compare by character code, so capitals come before small letters. The order is not kept
// up: a later set appends at the end.
void MetaList::sort() {
  std::stable_sort(pairs_.begin(), pairs_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
}

void clear_knot_metadata() { knot_metadata.clear(); }
void set_knot_metadata(const std::string& name, const std::string& value) { knot_metadata.set(name, value); }
void set_knot_metadata_number(const std::string& name, double value) {
  knot_metadata.set(name, format_text("%f", value));
}
bool has_knot_metadata() { return !knot_metadata.empty(); }

namespace {
// The shifts put the high byte first whatever the byte order of the machine, and get_u32_be undoes
// them the same way.
void put_u32_be(std::FILE* f, std::uint32_t v) {
  const unsigned char b[4] = {static_cast<unsigned char>(v >> 24), static_cast<unsigned char>(v >> 16),
                              static_cast<unsigned char>(v >> 8), static_cast<unsigned char>(v)};
  std::fwrite(b, 1, 4, f);
}

// A short read gives 0.
std::uint32_t get_u32_be(std::FILE* f) {
  unsigned char b[4];
  // In read_meta_section this 0 becomes a name size below 1, so a file that ends inside the header
  // is refused there.
  if (std::fread(b, 1, 4, f) != 4) return 0;
  return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) | b[3];
}

// Reads up to n bytes into text; the number read.
int read_bytes(std::FILE* f, std::string& text, int n) {
  text.assign(static_cast<std::size_t>(n), '\0');
  std::size_t got = std::fread(text.data(), 1, static_cast<std::size_t>(n), f);
  text.resize(got);
  return static_cast<int>(got);
}
}  // namespace

// The length field counts the name size field too, hence the 4. A name of 7 bytes with a value of
// 3 gives length 14 and name size 7.
int write_meta_sections(std::FILE* file) {
  for (const auto& [name, value] : knot_metadata.pairs()) {
    std::fwrite("META", 1, 4, file);
    put_u32_be(file, static_cast<std::uint32_t>(name.size() + value.size() + 4));
    put_u32_be(file, static_cast<std::uint32_t>(name.size()));
    std::fwrite(name.data(), 1, name.size(), file);
    std::fwrite(value.data(), 1, value.size(), file);
  }
  return 1;
}

// The caller must have read the META tag already, as reading starts at the length. For length 14
// and name size 7, rest is 7 and the value has 3 bytes.
bool read_meta_section(std::FILE* file) {
  auto length = static_cast<std::int32_t>(get_u32_be(file));
  auto name_size = static_cast<std::int32_t>(get_u32_be(file));
  // Differences in 64 bits: lengths near the 32-bit limits must not wrap into plausible ones.
  long long rest = static_cast<long long>(length) - name_size;
  // rest still includes the 4 bytes of the name size field, so exactly 4 means an empty value,
  // which is allowed; an empty name is not.
  if (name_size < 1 || rest < 4) {
    complain_with_two("!META section: hideous values for sizeName (%d) or sizeValue (%d)", name_size, rest - 4);
    return false;
  }
  long long value_size = rest - 4;
  // Tested before read_bytes, which allocates the full size, so a damaged length cannot ask for
  // gigabytes.
  if (name_size > kMaxMetaField || value_size > kMaxMetaField) {
    complain_with_two("!META section: name (%d bytes) or value (%d bytes) longer than 799 bytes", name_size,
                      value_size);
    return false;
  }
  std::string name, value;
  int got = read_bytes(file, name, name_size);
  if (got < name_size) {
    complain_with_two("!Only read %d characters for META name, expecting %d", got, name_size);
    return false;
  }
  if (value_size >= 1) {
    got = read_bytes(file, value, static_cast<int>(value_size));
    if (got < value_size) {
      complain_with_two("!Only read %d characters for META value, expecting %d", got, value_size);
      return false;
    }
  }
  // Reached only when both parts are complete. If a file repeats a name, the later section wins.
  knot_metadata.set(name, value);
  return true;
}

namespace {
void print_pairs_with_prefix(const std::string& prefix, bool values_only) {
  for (const auto& [name, value] : knot_metadata.pairs()) {
    // An empty prefix matches each name, which is how the callers print the whole list.
    if (name.compare(0, prefix.size(), prefix) != 0) continue;
    print_message_string(values_only ? value + "\n" : name + ": " + value + "\n");
  }
}
}  // namespace

void meta_command(CommandArgs& a) {
  add_reset_hook(clear_knot_metadata, nullptr);
  const std::string& w1 = a.words[1];
  if (a.argc == 0) {
    print_pairs_with_prefix("", false);
  } else if (a.argc == 1) {
    if (w1 == "-init") {
      knot_metadata.clear();
    } else if (w1 == "-date") {
      knot_metadata.set("CreationDate", format_date(std::time(nullptr), "%Y-%m-%d %H:%M:%S UTC", true));
    } else if (w1 == "-user") {
      if (!user_name.empty()) knot_metadata.set("Creator", user_name);
    } else if (w1 == "-host") {
      if (!host_name.empty()) knot_metadata.set("Hostname", host_name);
    } else if (w1 == "-info") {
      // Each line comes back into meta_command. As set appends, their order is also the order of
      // the stored pairs; an empty user or host name is skipped.
      execute_command_line("meta -user");
      execute_command_line("meta -date");
      execute_command_line("meta -host");
      if (par::verbose >= 2) print_pairs_with_prefix("", false);
    } else if (w1 == "-sort") {
      knot_metadata.sort();
    } else if (!w1.empty() && w1[0] == '-') {
      print_formatted_string("unknown option `%s'\n", w1.c_str());
    } else {
      print_pairs_with_prefix(w1, false);
    }
  } else if (a.argc == 2 && w1 == "-") {
    knot_metadata.remove(a.words[2]);
  } else if (a.argc == 2 && w1 == "-v") {
    print_pairs_with_prefix(a.words[2], true);
  } else {
    // The remaining words are joined by single blanks, so `meta Title two words' stores `two
    // words' under Title.
    std::string value = a.words[2];
    for (int k = 3; k <= a.argc; ++k) value += " " + a.words[static_cast<std::size_t>(k)];
    knot_metadata.set(w1, value);
  }
}
