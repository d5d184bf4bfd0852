// `star`: the bright stars of a Bright Star Catalogue binary file (J2000 positions) listed
// below a magnitude limit, and a fixed list of test entries.
#pragma once
#include <string>

// The catalogue file, looked up along the read path; "BSC5.bin" unless set.
extern std::string star_catalogue_path;
// Lists the stars of the catalogue below the magnitude limit (the `star LIMIT' command).
void list_bright_stars(double limit);
void register_star_commands();
