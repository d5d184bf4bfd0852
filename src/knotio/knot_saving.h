// Saving links: the save command's formats (the native knot file in five coordinate
// encodings or as lattice records, and the text formats), its naming conveniences (last
// files, a counter with a format, random characters, the bead count, dated quick saves), the
// bead-range filter and the energy-gated save.
//
// A save is written completely in memory first, then to a temporary file beside the target,
// which is renamed over it: a failed save never leaves a half-written file.
#pragma once
#include <cstdio>
#include <string>

// The printf conversion of one coordinate in the text formats ("%.15g" at start).
extern std::string coordinate_output_format;
extern int append_next_save;
extern int save_index;
extern std::string save_index_format;
extern int quick_save_index;

// 1 when the file was written.
int save_with_format(const std::string& name, const std::string& format_word, int format_int, int format_kind,
                     int argc);
int save_knot_file(const std::string& name, int argc);
// The text formats (sformat 3, 5, 6, 10, 12, 13, 15, 16, 17, 19, 20, 22, 100); false after a
// complaint.
bool write_text_knot(std::FILE* out, int sformat);
bool write_newsud_text(std::FILE* out);
// Writes text to the named file along the write path (noclobber honoured) through a temporary
// file renamed over it; false after a complaint.
bool write_file_replacing(const std::string& name, const std::string& text);

// In graph mode `save` and `osave` write the graph file through the graph feature; 1 when
// the file was written.
extern int (*save_graph_file_hook)(const std::string& name);

void register_save_commands();
