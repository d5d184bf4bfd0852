// Data recording: measuring code posts the values it computes under one-letter codes, and
// `data` writes the fields a format names, one record per trial, to a data file and the console.
#pragma once
#include <cstdio>
#include <string>

extern int data_recording;        // set while a data file is open; posts are kept only then
extern int data_format_valid;     // the format passed its check
extern int data_trial;            // the next trial number
extern int data_record_count;     // records written since the file was opened
extern int data_averaging;        // posted numbers are summed over samples
extern int data_sample_count;     // samples added since the last record
extern int data_no_newline;       // set only while `data -n` writes its record

// The current link's name for the n field; the knot files fill it at start-up.
extern std::string (*data_knot_name_hook)();

void post_data_string(char code, const char* text);
inline void post_data_string(char code, const std::string& text) { post_data_string(code, text.c_str()); }
void post_data_int(char code, int value);
void post_data_int_at(char code, int value, int index);
void post_data_double(char code, double value);
void post_data_matrix(char code, const int* matrix, int n);

// One record (header 0) or the title line (header 1) of the format; false after a complaint.
bool write_data_record(int header, const std::string& format);
void run_data_command(const std::string& word1, const std::string& word2, int int2, int argc);
void register_data_commands();
