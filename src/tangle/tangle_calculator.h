// The tangle calculator: a reverse-Polish stack machine over one-character operators that
// builds knots and links from Conway's tangles, and the `tangle` and `conway` commands.
#pragma once
#include <string>

// 1 math (the start value), 2 biology: in biology every integer tangle is mirrored.
extern int tangle_sense;

// 1 when a string being evaluated may go on.
int apply_tangle_operator(char c);
void eval_tangle_string(const std::string& text);
void eval_tangle_string_silently(const std::string& text);
void push_fraction_tangle(long long p, long long q);
// False after the complaint when the tangle would not fit in the knot store.
bool push_integer_tangle(long long n);
void load_tangle_geometry_parameters();
void print_tangle_stack();

void register_tangle_commands();
