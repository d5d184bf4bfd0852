// The DNA looping model: two DNA loops held by a protein, the utility sphere. Four points on
// the sphere (t0, u0, v0, w0) and an end direction at each; in the inverse configuration the
// arcs join u0 to w0 and v0 to t0, in the direct one u0 to v0 and w0 to t0. A search draws
// points and directions under the user's limits, builds both configurations from Bezier arcs
// of the target lengths and keeps the first draw that stays outside the sphere with average
// crossing numbers in range; the two are memorised as "inv" and "dir" and can be completed
// across the protein (pre-, post-synapsis, Holliday junction). `ldna` drives it all; the files
// and pictures are dna_looping_files.cpp's.
#pragma once
#include <cstdio>
#include <string>

#include "core/vectors.h"

namespace dna_loop_bits {
constexpr int kDirect = 1, kInverse = 2, kTypeMask = 3, kPre = 4, kPost = 8, kJunction = 16;
// The draw mode's bits.
constexpr int kArcs = 1, kPoints = 2, kVectors = 4, kCones = 8, kFans = 16, kZones = 32, kPerps = 64,
              kChords = 128, kText = 256;
}  // namespace dna_loop_bits

struct DnaLoopModel {
  // Points and end directions, on the unit sphere.
  Vec3 t0{0, 0, 1}, u0{1, 0, 0}, v0{0, 0, -1}, w0{-1, 0, 0};
  Vec3 dir_t{0, 0, 1}, dir_u{1, 0, 0}, dir_v{0, 0, -1}, dir_w{-1, 0, 0};
  double arc_angle = 90, cone_at_t0 = 0, cone_at_v0 = 0, fan_at_w0 = 0, fan_at_u0 = 0;
  double interior_cosine = 0;
  int loop_type = 0;
  int solution = 0;
  int edges[2] = {0, 0};
  // Measures: I inverse, D direct.
  double acni = 0, swi = 0, acni_tot = 0, swi_tot = 0, len0i = 0, len1i = 0;
  double acnd = 0, swd = 0, acnd_tot = 0, swd_tot = 0, acnd_post = 0, swd_post = 0, len0d = 0, len1d = 0;
  double chord_uw = 0, chord_vt = 0, chord_uv = 0, chord_wt = 0;
  // Parameters.
  int nedges = 10;
  double lengths[2] = {7.2, 14.4};
  double acni_range[2] = {0.0, 0.1};
  double acnd_range[2] = {0.6, 3.0};
  double arc_range[2] = {90, 90};
  double cone_angle = 60, fan_angle = 60;
  double interior_range[2] = {0, 180};
  double interior_cos[2] = {1.0, -1.0};  // of the least and the largest angle
  double close_angle = 0, close_cosine = 1.0;
  int acnsplit = 3;
  int exclude = 1;
  int method = 1;
  int join_type = 2;  // 1 bezier, 2 line
  double search_time = 1.02;
  int save_level = 0;
  // Display settings.
  int draw_mode = 1;
  double cone_height = 1.0;
  int cone_slices = 16, cone_stacks = 10;
  double fan_height = 1.0;
  int fan_slices = 7;
  int label_font = 1;
  double label_offset = 0.7;
  double vector_scale = 1.0;
  int browse_count = 1000, browse_digits = 3, browse_current = 0;
};
extern DnaLoopModel dna_loop;

// The ACN routine that exclude selects (between components only, or over all pairs), with the
// space writhe it leaves.
double dna_loop_acn(int pieces, double* writhe);
// One search trial; 1 on success.
int generate_loop_configuration();
int make_loop(int type, bool check, double r2);
// Fetches the memorised "inv" or "dir" knot as its button does (its loop type comes back).
bool fetch_dna_loop_knot(int type);
void dna_make_pre_post(int code);
void dna_make_holliday_junction();
void remake_dna_loops();
// Ends a search that retries until it succeeds (`ldna try`): its next try is cancelled. The
// retry runs at a priority that a plain `tfunc reset` keeps.
void stop_dna_search_retry();
void show_dna_result_label();

// Of dna_looping_files.cpp.
void write_dna_loops(std::string name);
void read_dna_loops(const std::string& name);
void open_dna_record_file(const std::string& name, int start, int words);
void close_dna_record_file();
bool dna_record_file_open();
void write_dna_record();
int read_afm_data(std::string name, int nx, int ny, int words);
void register_dna_looping_file_sections();

// ldna.
void register_dna_commands();
