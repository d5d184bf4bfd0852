// The program's mode flags and the facts about its run that every part reads: whether there
// is graphics, secure mode, standard-input mode, graph mode, stereo, the windows asked for,
// and the host, user and folders it started with. Start-up sets them; everything else reads.
#pragma once
#include <string>

extern int graphics_on;
extern int stdin_mode;
extern int shm_mode;
extern int root_window_mode;
extern int tile_mode, tile_columns, tile_rows, tile_index;
extern int cpanel_wanted;
extern int monitor_on;
extern int log_requested;
extern int secure_mode;
extern int graph_mode;
extern int vj_mode;
extern int sidebyside_stereo, sidebyside_keys;
extern int quad_stereo;
extern int anaglyph_on;
extern int cpanel_in_view;
extern int program_running;
extern int main_loop_started;
extern int home_found;
extern int started_from_command_line;
extern int in_installation_folder;
extern unsigned int glut_display_mode;
extern std::string host_name;
extern std::string user_name;
extern std::string home_env;
extern std::string initial_directory;
extern std::string start_folder;
extern std::string start_command;
extern std::string cpanel_font_name;
extern std::string cpanel_font_path;
extern double cpanel_font_scale;
extern int colour_byte_shifts[4];
