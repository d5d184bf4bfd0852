/*
 * Shows, sets and clears the link's name and its components' names. name_command passes its words
 * to name_knot_or_component, which picks the case by their count: none lists the names, one names
 * the link or resets everything, two name one component or number them all from a prefix.
 * Component names are checked before they are written to component_table, and a refusal brings a
 * complaint. The link's own name lives in knot_name, which a reset step and a hook on the clearing
 * of the store empty as well.
 */
#include "knotio/knot_names.h"

#include <cmath>

#include <cstdio>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"

namespace {
constexpr int kLongestName = static_cast<int>(kComponentNameMax);

void clear_name_on_empty_store() { clear_knot_name(); }

// A word that reads as a number (or any other value but text) would be taken for a component
// number or a value wherever the name is used as a designator.
bool is_alphabetic(const std::string& name) {
  std::string copy = name;
  int i = 0;
  double d = 0.0;
  return parse_word_value(copy, &i, &d) == kWordText;
}

void replace_all(std::string& text, const std::string& from, const std::string& to) {
  // The search resumes after the inserted text, so a replacement that contains from is not
  // replaced again. from must not be empty, or the loop would never end.
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
    text.replace(at, from.size(), to);
}

// The prefix of automatic names is a printf format given one integer. Anything but "%%" and at
// most one integer conversion (with flags, and width and precision of at most two digits) could
// read memory that was never passed, so such a prefix is refused.
bool is_integer_name_format(const std::string& format) {
  // For "K%03d%%" the flag loop takes the 0, the digit loop the 3, and d counts as the one
  // conversion; "%%" is skipped. "%123d" fails on its three digits.
  int conversions = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    ++i;
    if (i < format.size() && format[i] == '%') continue;
    while (i < format.size() && std::string_view("-+ 0#").find(format[i]) != std::string_view::npos) ++i;
    int digits = 0;
    while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i, ++digits;
    if (digits > 2) return false;
    if (i < format.size() && format[i] == '.') {
      ++i;
      digits = 0;
      while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i, ++digits;
      if (digits > 2) return false;
    }
    // Also refuses a lone % at the end, a * for the width and length letters such as the l of
    // "%ld", since none of them is an integer conversion letter.
    if (i >= format.size() || std::string_view("diouxX").find(format[i]) == std::string_view::npos) return false;
    ++conversions;
  }
  return conversions <= 1;
}

// format must have passed is_integer_name_format, because it goes to snprintf as it stands. The
// result is cut to the buffer first, then to kComponentNameMax.
std::string format_automatic_name(const std::string& format, int k) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format.c_str(), k);
  std::string name = buffer;
  if (name.size() > kComponentNameMax) name.resize(kComponentNameMax);
  return name;
}

void name_components_automatically(std::string prefix) {
  // A plain prefix gets the number at its end: "K" becomes "K%d" and gives K0, K1, K2.
  if (prefix.find('%') == std::string::npos) prefix += "%d";
  if (!is_integer_name_format(prefix)) {
    complain_with_string("!name prefix `%s' may hold one integer conversion only", prefix.c_str());
    return;
  }
  for (int k = 0; k < component_count; ++k) {
    const std::string name = format_automatic_name(prefix, k);
    if (!is_alphabetic(name)) {
      complain_with_string("!name `%s' is not alphabetic, please choose another name", name.c_str());
      // Stops at the first refused name, but components before it keep their new ones. The prefix
      // "%d" stops at once, as "0" reads as a number.
      break;
    }
    set_component_name(component_table[k], name);
    print_message(format_text("component #%d named `%s'\n", k, name.c_str()));
  }
  par::dirty = 1;
}

void name_one_component(int c, const std::string& name) {
  if (c < 0 || c >= component_count) {
    complain_with_int("!bad value (%d) for component number", c);
    return;
  }
  const int length = static_cast<int>(name.size());
  if (length > kLongestName) {
    complain(format_text("!name `%s' is too long (%d), maximum length is %d", name.c_str(), length, kLongestName));
    return;
  }
  if (is_reserved_component_word(name)) {
    complain_with_string("!name `%s' is reserved, please choose another name", name.c_str());
    return;
  }
  // "." is the word for removing a name, so it skips the test for text.
  if (name != "." && !is_alphabetic(name)) {
    complain_with_string("!name `%s' is not alphabetic, please choose another name", name.c_str());
    return;
  }
  if (name == ".") {
    set_component_name(component_table[c], "");
  } else {
    set_component_name(component_table[c], name);
    print_message(format_text("component #%d named `%s'\n", c, name.c_str()));
  }
  par::dirty = 1;
}

void name_command(CommandArgs& a) {
  name_knot_or_component(a.words[1], a.words[2], a.argc);
}
}  // namespace

void set_knot_name(const std::string& text) { knot_name = text; }

void name_knot_or_component(const std::string& first, const std::string& second, int argc) {
  if (component_count < 1) return;
  if (argc == 0) {
    print_message_string(!knot_name.empty() ? knot_name : std::string("knot is not named\n"));
    print_message("\n");
    for (int c = 0; c < component_count; ++c) {
      const std::string_view name = record_text(component_table[c].name);
      if (!name.empty()) print_message(format_text("%d: %s\n", c, std::string(name).c_str()));
    }
  } else if (argc == 1) {
    if (match_option(first, "reset") || match_option(first, "init")) {
      clear_knot_name();
      for (int c = 0; c < component_count; ++c) set_component_name(component_table[c], "");
      par::dirty = 1;
    } else {
      std::string name = first;
      replace_all(name, "\\n", "\n");
      set_knot_name(name);
    }
  } else if (argc == 2) {
    // Tested before the first word, so "name 0 auto" prints the usage and does not name component
    // 0 "auto".
    if (match_option(second, "auto")) {
      print_message("Usage:\n");
      print_message("name auto PREFIX\n");
      print_message("where PREFIX can be a simple string, or a string with printf-style format\n");
    } else if (match_option(first, "auto")) {
      name_components_automatically(second);
    } else {
      // The first word is the component: a word or a fraction there used to name component 0.
      std::string word = first;
      int c = 0;
      double d = 0.0;
      // A fraction such as 1.5 differs from its floor and is refused here; whether the number is
      // in range is left to name_one_component.
      if (!is_number_kind(parse_word_value(word, &c, &d)) || d != std::floor(d)) {
        complain(format_text("!`%s' is not a component number: name COMPONENT-NUMBER COMPONENT-NAME", first.c_str()));
        return;
      }
      name_one_component(c, second);
    }
  } else {
    print_message("usage:\n");
    print_message("name KNOT-NAME\n");
    print_message("name COMPONENT-NUMBER COMPONENT-NAME\n");
  }
}

void register_name_commands() {
  add_reset_step(ResetPlace::kLinkName, clear_knot_name);
  add_store_cleared_hook(clear_name_on_empty_store);
  register_command("name", name_command);
}
