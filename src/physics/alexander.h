// The Alexander polynomial of the current knot, its absolute value at a non-zero integer and
// the determinant (the value at -1): the crossing input goes to SK-alex, which gives a value
// itself or writes a script for the algebra program (Maple, Mathematica, or our sk-algebra
// when no other is named).
#pragma once
#include <optional>
#include <string>

#include "core/command_args.h"

extern std::optional<std::string> maple_location;
extern std::optional<std::string> mathematica_location;
extern bool use_mathematica;
extern std::optional<std::string> alexander_scratch_name;

// The value or 1 on success, 0 after a failure; option words give 1.
int compute_alexander(const std::string& word1, const std::string& word2, const std::string& word3, int int1,
                      WordKind kind1, int count);
void set_algebra_program(const std::string& word1, const std::string& word2, const std::string& word3, int count);
void write_alexander_id_file(const std::string& name, int count);
// False exactly when the determinant is 1 (the until condition "knotted").
bool determinant_is_not_one();

void register_alexander_commands();
