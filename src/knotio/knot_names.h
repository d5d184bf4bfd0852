// The name of the current link and the names of its components. The link's name is shown in
// reports and kept in knot files; component names also designate components in commands, so
// the store's designator words are refused as names.
#pragma once
#include <string>

#include "knotio/knot_objects.h"  // knot_name: empty when the link is unnamed; may hold line breaks

// Replaces the name by a copy of text; an empty text clears it.
void set_knot_name(const std::string& text);
inline void clear_knot_name() { set_knot_name(std::string()); }

// The body of `name` (words 1 and 2 and the argument count).
void name_knot_or_component(const std::string& first, const std::string& second, int argc);

// Registers `name`.
void register_name_commands();
