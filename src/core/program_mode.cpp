/*
 * Defines the program-wide flags and start-up facts, with the values they hold until start-up code
 * changes them. They are plain globals with no locking or notice of change, so a reader sees
 * whatever was stored last.
 */
#include "core/program_mode.h"

int graphics_on = 1;
int stdin_mode = 0;
int shm_mode = 0;
int root_window_mode = 0;
int tile_mode = 0, tile_columns = 0, tile_rows = 0, tile_index = -1;
int cpanel_wanted = 1;
int monitor_on = 1;
int log_requested = 0;
int secure_mode = 0;
int graph_mode = 0;
int vj_mode = 0;
int sidebyside_stereo = 0, sidebyside_keys = 0;
int quad_stereo = 0;
int anaglyph_on = 0;
int cpanel_in_view = 0;
int program_running = 1;
int main_loop_started = 0;
int home_found = 0;
int started_from_command_line = 0;
int in_installation_folder = 0;
unsigned int glut_display_mode = 18;  // double buffer and depth buffer
std::string host_name;
std::string user_name;
std::string home_env;
std::string initial_directory;
std::string start_folder;
std::string start_command;
std::string cpanel_font_name;
std::string cpanel_font_path;
double cpanel_font_scale = 1.0;
// Entry k is 8 * k, the shift that moves a byte to place k counted from the lowest: 0xFF shifted
// by entry 2 is 0x00FF0000.
int colour_byte_shifts[4] = {0, 8, 16, 24};
