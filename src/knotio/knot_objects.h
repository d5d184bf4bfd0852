// The knot object model: links held aside from the knot store.
#pragma once
#include <string>

// The current knot's name; empty when it has none.
extern std::string knot_name;
