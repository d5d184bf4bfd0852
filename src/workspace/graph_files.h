// Graph files: the binary file of a graph-mode graph (vertex count, adjacency in the current
// representation, vertex positions), its plain-coordinate form, and the vertex listing of
// `coords`. `save`, `osave` and `coords` hand over to these in graph mode.
#pragma once
#include <string>

// Writes the graph to the named file (a temporary file renamed over it); 1 when written.
int save_graph_file(const std::string& name);
// Reads a graph file at path (no search path) with the representation in force; the graph is
// installed only when the whole file was good. 1 when a graph was loaded, else 0 after a
// complaint, the current graph left as it was.
int load_graph_file(const std::string& path);
// Lists the vertices on the console and, with to_file, their coordinates into the file.
int write_graph_dump(const std::string& name, int to_file);

// Points save, osave and coords at these.
void install_graph_file_hooks();
