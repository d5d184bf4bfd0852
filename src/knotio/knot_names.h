// The name of the current link and the names of its components. The link's name is shown in
// reports and kept in knot files; component names also designate components in commands, so
// the store's designator words are refused as names.
#pragma once
#include <optional>
#include <string>

// The current link's name; none when it is unnamed. It may hold line breaks.
extern std::optional<std::string> knot_name;

// Replaces the name by a copy of text; none clears it.
void set_knot_name(const std::optional<std::string>& text);
inline void clear_knot_name() { set_knot_name(std::nullopt); }

// The body of `name` (words 1 and 2 and the argument count).
void name_knot_or_component(const std::string& first, const std::string& second, int argc);

// Registers `name`.
void register_name_commands();
