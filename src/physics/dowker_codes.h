// Dowker (DT) and extended Gauss codes: a walk along the diagram of the crossing engine labels
// every pass through a crossing and writes the code, to the console, a caller's buffer, an
// optional info file and data files that collect one code per line over many knots. The same
// walk counts the over-to-under changes that give the bridge number of the projection.
#pragma once
#include <string>

// 1 DT codes, 0 extended Gauss codes.
extern int dt_mode;
extern int dt_convention;  // +1 or -1: every printed DT number is multiplied by it
extern bool dt_alphabetic;
extern bool dt_noblank;
extern int dt_maxxings;
extern bool dt_lktwwr_mode;
// Over-to-under changes along the last walk.
extern int projection_bridge_count;

// The body of dowker and gauss: the first four argument words and the argument count.
void compute_dowker_code(const std::string& word1, const std::string& word2, const std::string& word3,
                         const std::string& word4, int count);
// The code of the current link into the buffer, silently; the summary (when given) receives
// "N crossings   writhe W".
void get_dowker_code_string(std::string* buffer, std::string* summary);
// The same, also printed.
void get_dowker_code(std::string* buffer);
// Leaves the bridge count of the current projection in projection_bridge_count.
void compute_projection_bridge_number();
// DT mode without Lk = Tw + Wr: what every reset restores first, keepview included.
void reset_dowker_writer_mode();

void register_dowker_commands();
