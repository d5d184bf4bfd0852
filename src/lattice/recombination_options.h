// The `clk` options recombo, tclasp and parsites: finding, counting, listing and marking
// recombination sites, clasps and parallel sites, performing recombinations and strand
// passages, the arc-distance histogram of recombination sites with its CSV record file, and
// turning the knot onto its first site.
#pragma once

#include <string>

#include "core/command_args.h"
#include "core/vectors.h"

// The group of the site markers, both as scenery objects and as the text objects of their labels.
inline constexpr int kSiteMarkerGroup = 235255122;
// The scenery and text objects the markers are placed as; the upper floors fill these in at
// start-up, and a marker is placed only with graphics and when they are set.
struct SiteMarkerHooks {
  int (*add_scenery_at_point)(const std::string& name, const Vec3& point) = nullptr;
  void (*delete_scenery_group)(int group) = nullptr;
  void (*delete_text_group)(int group) = nullptr;
  void (*push_or_pop_text_state)(bool push) = nullptr;
  // on: new scenery objects go to the marker group, movable (the settings before are kept);
  // off: those settings come back.
  void (*marker_scenery_settings)(bool on) = nullptr;
  // Markers were placed: the scenery (and, with labels, the text objects) become visible.
  void (*show_markers)(bool labels) = nullptr;
};
extern SiteMarkerHooks site_marker_hooks;

// The histogram's range (0 .. 108 at start) and whether a record file is open.
struct RecomboRecord {
  int min = 0, max = 108;
  int below = 0, within = 0, above = 0;
};
const RecomboRecord& recombo_record();
bool recombo_record_file_open();
// Opens the record file (a null name only closes the open one).
void open_recombo_record_file(const char* name);
void write_recombo_record(const std::string& label, bool labelled);

void lattice_recombo_option(CommandArgs& a);
void lattice_tclasp_option(CommandArgs& a);
void lattice_parsites_option(CommandArgs& a);
