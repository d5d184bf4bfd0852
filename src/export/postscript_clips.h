// The clip path, the even-odd clip path and the frame of the PostScript pictures (each a
// circle or the outline of the components as they stood when it was set), and the holder
// discs of the tangle workspace, filled behind the link and outlined over it.
#pragma once
#include <array>
#include <cstdio>
#include <string>
#include <vector>

#include "core/vectors.h"

enum ClipShape { kClipNone = 0, kClipPath = 2, kClipCircle = 3 };
enum ClipIndex { kClipRecord = 0, kFrameRecord = 1, kEoclipRecord = 2 };

struct ClipRecord {
  int shape = kClipNone;
  double radius = 0;
  Vec3 centre{};
  std::vector<Vec3> points;               // a circle: its centre; a path: every bead
  std::vector<int> point_counts;          // one per path
  std::vector<std::array<double, 3>> colours;  // frame only, one per path
  std::vector<double> line_widths;        // frame only, knot units
};
extern std::array<ClipRecord, 3> clip_records;

void reset_clip_record(int index);
void set_clip_circle(const Vec3& centre, int index, double radius);
// False (after "!current knot not suitable") when there is no component or too few beads.
bool set_clip_path_from_knot(int index);

// `psoption clip|eoclip|frame SHAPE ...` and `psoption tholders SUB ...`; words[0] is the
// command, words[1] the option.
void psoption_clip(const std::vector<std::string>& words);
void psoption_tholders(const std::vector<std::string>& words);
// Holder-disc lists back to their defaults, output off.
void init_holder_disc_output();

void write_clip_path(std::FILE* file, int index);
void write_holder_disc_fills(std::FILE* file);
void write_holder_disc_outlines(std::FILE* file);
