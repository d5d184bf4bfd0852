// The HOMFLY-PT polynomial of the current link and the crossing input of the Alexander route.
// `homfly` runs the Lua scripts of the "ktools" state by default (or, while the scripts are the
// shipped ones, gives their answer without Lua); its legacy route writes the crossing data of
// the diagram to a file and reads the answer of our homfly program (which the scripts use too,
// so there is one HOMFLY computation).
#pragma once
#include <optional>
#include <string>

extern bool homfly_legacy;
extern std::string homfly_executable;
// 0 plain, 1 Mathematica form, 2 one line.
extern int homfly_output_form;
extern bool homfly_local;
extern std::optional<std::string> homfly_savebad_prefix;
extern int homfly_savebad_counter;
// The memory bound of the HOMFLY computation in MiB ("homfly option memory"): 0 none, -1 (the
// default) a quarter of the machine's memory and at most 4 GiB.
extern long long homfly_memory_mib;
// The seconds a HOMFLY computation may take ("homfly option time"), 0 as long as it needs: a
// diagram that takes longer is refused, saying so.
constexpr double kHomflyDefaultSeconds = 10;
extern double homfly_time_seconds;
// Saves the current link as a native knot file (filled by the knot files at start-up); a knot
// that made the homfly program fail is kept this way for later study.
extern int (*homfly_save_hook)(const std::string& name);

// The crossing data of the current diagram (find_crossings first), as our homfly program reads
// it: the component count, per component its passes (crossing id, 1 over or -1 under), then
// per crossing its id and sign.
std::string crossing_data_text();

void compute_homfly(const std::string& word1, const std::string& word2, const std::string& word3, int count);
void set_homfly_option(const std::string& word, const std::string& word2, int count);
void run_flypmoth_scripts(const std::string& word);
// True for a link of exactly one closed component; else false after a complaint.
bool is_proper_closed_knot();
// The crossing input of one closed knot for SK-alex; unknot is set (and nothing written) for a
// diagram of fewer than three crossings. 1 when done, 0 after a complaint.
int write_alexander_input(const std::string& file_name, bool& unknot);

// Starts our homfly helper early in start-up, where it will serve, so that it gets ready (a few
// milliseconds) while the program does and the first `homfly` finds it serving.
void start_homfly_helper_in_background();

void register_polynomial_invariant_commands();
