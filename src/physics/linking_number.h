// Writhe and linking numbers read from the crossing list, and the crossing listing itself
// (console or crossing info file).
#pragma once
#include <cstdio>
#include <string>

// Only pairs of edges of different components are tested for linking numbers (new), or all
// non-adjacent pairs so that the writhe comes out of the same build (old, the default).
extern bool linking_method_new;
// The unsigned total of the last linking-matrix run, and the writhe of the last writhe run.
extern int last_linking_number;
extern int last_writhe;

// mode 0: lnknum with components a and b and the first two argument words; mode 1: writhe.
// With print 0 (mode 1) the writhe is returned quietly. The result is the writhe (0 after an
// error).
int compute_linking_numbers(int print, int mode, int a, int b, const std::string& word1, const std::string& word2,
                            int count);
// Builds the list and lists it (to the file when given, to the console when print is set);
// 1 when a record with the wanted id was met (its position goes to x and y when given).
int write_crossing_info(int print, int wanted_id, double* x, double* y, FILE* file);
// The body of `crossing`: the console listing, or the crossing info file NAME[.txt].
void write_crossing_info_file(const std::string& name, int count);

void register_linking_commands();
