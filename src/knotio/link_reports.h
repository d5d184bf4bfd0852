// Reports about the current link as text: the link summary of `info` (counts, tube polygons,
// extent, centre of mass, radius, box volume), per-component lines, the coordinate listings of
// `coords`, and the byte check of files (`ca`).
#pragma once
#include <cstdio>
#include <string>

// A style beginning "s" (a prefix of "short") gives the one-line form, anything else the long
// form, each line led by prefix. stream null or stdout means the console. The centroid's x and
// y and the radius go to the outputs given.
void write_link_summary(const std::string& style, FILE* stream, const std::string& prefix, double* centroid_x,
                        double* centroid_y, double* radius);

// In graph mode `coords` lists the graph through the graph feature (name, to_file).
extern int (*write_graph_dump_hook)(const std::string& name, int to_file);

// info, information, coords, ca.
void register_link_report_commands();
