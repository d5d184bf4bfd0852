/*
 * Carries out the clk options that write obstacles into the occupancy grid of bfacf_engine.
 * Handlers that write sites check their words, need a loaded engine, and go through
 * set_lattice_box and its relatives. Afterwards obstacles_changed can leave the knot's own sites
 * to a later refill, while knot_sites_restored writes them back at once. Some options are built
 * from other command lines, which may replace or drop the engine.
 */
#include "lattice/lattice_obstacle_options.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "command/aliases.h"
#include "command/line_executor.h"
#include "core/complain.h"
#include "core/argument_values.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/pnm_image.h"
#include "core/utility_helpers.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/lattice_obstacles.h"
#include "physics/geometric_measures.h"
#include "physics/knot_placement.h"

void (*lattice_tube_rasteriser)(std::vector<std::uint8_t>& grid, int n, int samples, int radius, std::uint8_t value,
                                double scale) = nullptr;

bool (*lattice_scenery_rasteriser)(unsigned id, int value, std::uint8_t* grid, int n,
                                   const LatticeIVec3& origin) = nullptr;

namespace {
BfacfSettings& settings() { return bfacf_settings; }

// Word k is a.words[k], but its kind and its parsed numbers sit at index k - 1 of kinds, ints and
// doubles.
bool numbers_from(const CommandArgs& a, int first_word, int count) {
  for (int k = first_word; k < first_word + count; ++k)
    if (k > a.argc || !is_number_kind(a.kinds[k - 1])) return false;
  return true;
}

// Edits that place obstacles around the knot keep the knot where it is.
void obstacles_changed(bool knot_sites_erased) {
  // Filling leaves the knot's sites at 1, so a plain fill need not ask for a refill. The flag is
  // never lowered here, so a pending request survives a later fill.
  if (knot_sites_erased) settings().refill_needed = true;
  settings().auto_centering = false;
  par::dirty = 1;
}

// The knot's own sites back into the grid at once, and the engine no longer recentres it.
void knot_sites_restored() {
  fill_knot_sites(bfacf_engine);
  bfacf_engine->auto_recentre = 0;
  settings().refill_needed = false;
  par::dirty = 1;
}

bool cubic_lattice() {
  // The rasteriser hooks take a single n for the three axes, and the picture code bounds its
  // columns by the x size alone.
  if (lattice_size.x == lattice_size.y && lattice_size.y == lattice_size.z) return true;
  complain("!not implemented for variable size lattices yet");
  return false;
}

// fill sphere R X Y Z / clear sphere R X Y Z (the sphere word at word 2).
void sphere_form(const CommandArgs& a, int value) {
  if (!bfacf_engine) return;
  if (!numbers_from(a, 3, 4)) {
    complain("!usage: clk fill sphere R X Y Z");
    return;
  }
  std::string message;
  set_lattice_sphere(bfacf_engine, value, &message, a.doubles[2], a.doubles[3], a.doubles[4], a.doubles[5]);
  print_message_string(message);
  obstacles_changed(value != 1);
}

void box_form(const CommandArgs& a, const char* word, int value) {
  LatticeIVec3 lo, hi;
  if (!parse_lattice_box(a, word, &lo, &hi) || !bfacf_engine) return;
  set_lattice_box(bfacf_engine, value, lo, hi);
  obstacles_changed(value != 1);
}

// fill/clear 0moves, tube, sphere and BOX.
void fill_or_clear(CommandArgs& a, int value) {
  const char* word = value ? "fill" : "clear";
  const std::string& w = a.words[2];
  // With further words 0moves and tube fall through to box_form, whose parser answers with its
  // usage text.
  if (a.argc == 2 && match_option(w, "0moves")) {
    if (!bfacf_engine) return;
    set_corner_sites(bfacf_engine, value);
    knot_sites_restored();
    return;
  }
  if (a.argc == 2 && match_option(w, "tube")) {
    if (!cubic_lattice() || !bfacf_engine) return;
    if (!lattice_tube_rasteriser) {
      complain("!filling a tube around the knot is not available in this build");
      return;
    }
    lattice_tube_rasteriser(bfacf_engine->occupancy, lattice_size.x, 10, round_to_int(par::sradius), value ? 1 : 0,
                            1.0);
    obstacles_changed(value == 0);
    return;
  }
  if (a.argc >= 2 && match_option(w, "sphere")) {
    sphere_form(a, value);
    return;
  }
  box_form(a, word, value);
}

void fill_plane(int z) {
  // The x and y corners lie far outside and are clamped by set_lattice_box, so the plane runs from
  // face to face.
  fill_lattice_box(bfacf_engine, {-2000000000, -2000000000, z}, {2000000000, 2000000000, z});
}
}  // namespace

bool lattice_coordinates_from(const CommandArgs& a, int first_word, int count, int* out) {
  for (int k = 0; k < count; ++k)
    if (!whole_argument(a, first_word - 1 + k, -kMaxLatticeCoordinate, kMaxLatticeCoordinate, "a lattice coordinate",
                        &out[k]))
      return false;
  return true;
}

// For latshow and show without numbers this returns 1 with the corners untouched, so the caller
// must have set them beforehand.
int parse_lattice_box(const CommandArgs& a, const char* word, LatticeIVec3* min, LatticeIVec3* max) {
  const std::string w = word;
  const auto usage = [&] {
    print_message_string(format_text("Usage: clk %s SIZE\n       clk %s XSIZE YSIZE ZSIZE\n       clk %s XMIN YMIN "
                                     "ZMIN XMAX YMAX ZMAX\n",
                                     word, word, word));
    return 0;
  };
  // argc counts the option word, so 2, 4 and 7 stand for one, three and six numbers.
  const int count = a.argc;
  int v[6] = {};
  if (count == 1) {
    if (w != "latshow" && w != "show") return usage();
  } else if ((count == 2 || count == 4 || count == 7) && numbers_from(a, 2, count - 1)) {
    if (!lattice_coordinates_from(a, 2, count - 1, v)) return 0;
    // Sizes are half-widths: `fill 5` runs from -5 to 5 on each axis. A negative size puts min
    // above max, which set_lattice_box treats as empty.
    if (count == 2) *max = {v[0], v[0], v[0]};
    if (count == 4) *max = {v[0], v[1], v[2]};
    *min = -*max;
    if (count == 7) {
      *min = {v[0], v[1], v[2]};
      *max = {v[3], v[4], v[5]};
    }
  } else {
    return usage();
  }
  // Only these three words are shifted: with an offset of (0, 0, 10), `fill 2` covers z from 8 to
  // 12.
  if (w == "box" || w == "fill" || w == "clear") {
    *min = *min + settings().fill_offset;
    *max = *max + settings().fill_offset;
  }
  if (par::verbose && w.compare(0, 2, "sq") != 0) {
    const char* action = w[0] == 'b' ? "Creating box" : w[0] == 'f' ? "Filling lattice"
                       : w[0] == 'c'                  ? "Clearing lattice"
                       : (w[0] == 'l' || w[0] == 's') ? "Showing lattice"
                                                      : nullptr;
    if (action)
      print_message(format_text("%s from (%d, %d, %d) to (%d, %d, %d)\n", action, min->x, min->y, min->z, max->x,
                                max->y, max->z));
  }
  return 1;
}

int fill_lattice_from_image(const std::string& given, int z1, int z2, int count) {
  if (count == 0) {
    complain("!needs a file name");
    return 0;
  }
  if (!cubic_lattice() || !bfacf_engine) return 0;
  std::string name = given;
  ensure_extension(".ppm", name);
  const ImagePixels image = load_raw_pnm_image(name, PnmHeaderStyle::kNumbers);
  if (image.empty()) return 0;
  const int w = image.width, h = image.height;
  const std::vector<uint8_t>& rgb = image.pixels;
  // A lattice of 64 gives columns from -30 to 30 in x and y; pixels beyond that are skipped, not
  // scaled in.
  const int lim = lattice_size.x / 2 - 2;
  int zmin = -lim, zmax = lim;
  // One limit means -z1 to z1; a negative z1 is put in order by the swap below.
  if (count == 2) zmin = -z1, zmax = z1;
  if (count == 3) zmin = std::min(z1, z2), zmax = std::max(z1, z2);
  if (zmin > zmax) std::swap(zmin, zmax);
  for (int r = 0; r < h; ++r) {
    const int y = r - h / 2;
    if (std::abs(y) > lim) continue;
    for (int c = 0; c < w; ++c) {
      const int x = c - w / 2;
      if (std::abs(x) > lim) continue;
      // Three bytes per pixel, red first. The index is formed in size_t so that a large picture
      // cannot overflow int.
      const uint8_t red = rgb[(static_cast<std::size_t>(r) * static_cast<std::size_t>(w) + static_cast<std::size_t>(c)) * 3];
      set_lattice_box(bfacf_engine, red ? 1 : 0, {x, y, zmin}, {x, y, zmax});
    }
  }
  print_message_string(
      format_text("filled / cleared lattice with image `%s' from z = %d to z = %d\n", name.c_str(), zmin, zmax));
  return 1;
}

void report_curbs() {
  // Slots 0 to 2 hold the lower walls and 3 to 5 the upper ones, as move_lattice_wall stores them,
  // so a letter can appear twice.
  static const char kLetters[] = "xyzxyz";
  std::string line = "curbs at: ";
  for (int k = 0; k < 6; ++k)
    if (settings().curbs[k] != kCurbUnset) line += format_text("%c=%d ", kLetters[k], settings().curbs[k]);
  print_message_string(line + "\n");
}

void lattice_fill_option(CommandArgs& a) { fill_or_clear(a, 1); }
void lattice_clear_option(CommandArgs& a) { fill_or_clear(a, 0); }

void lattice_image_option(CommandArgs& a) {
  const int count = a.argc - 1;
  if (fill_lattice_from_image(count >= 1 ? a.words[2] : std::string(), a.ints[2], a.ints[3], count))
    obstacles_changed(false);
}

void lattice_object_option(CommandArgs& a) {
  if (!cubic_lattice()) return;
  if (a.argc < 2 || !numbers_from(a, 2, 1) || a.ints[1] < 0) {
    complain("!usage: clk object ID [fill]");
    return;
  }
  if (!bfacf_engine) return;
  if (!lattice_scenery_rasteriser) {
    complain("!scenery objects are not available in this build");
    return;
  }
  const int value = a.argc >= 3 && match_option(a.words[3], "fill") ? 1 : 0;
  if (lattice_scenery_rasteriser(static_cast<unsigned>(a.ints[1]), value, bfacf_engine->occupancy.data(),
                                 lattice_size.x, bfacf_engine->offset))
    obstacles_changed(true);
}

void lattice_ldslab_option(CommandArgs& a) {
  const int slab = a.argc >= 2 ? a.ints[1] : 2;
  if (component_count != 1) {
    complain("!nuthin' loaded");
    return;
  }
  if (a.argc >= 2 && (!numbers_from(a, 2, 1) || slab < 0 || slab > kMaxLatticeCoordinate)) {
    complain_with_string("!bad slab height `%s'", a.words[2].c_str());
    return;
  }
  Vec3 hi, lo;
  knot_bounding_box(hi, lo);
  const int height = round_to_int(hi.z - lo.z);
  if (height > slab) {
    complain_with_two("!knot is too tall (%d) to fit in slab of height %d", height, slab);
    return;
  }
  // The lowest bead goes to z = 0 because the slab is placed at fixed heights; centring is
  // switched off before the load for the same reason.
  translate_all_beads(0.0, 0.0, -lo.z);
  settings().auto_centering = false;
  execute_command_line("bfacf load");
  if (!bfacf_engine) return;
  // With slab 2 and no fill offset this empties z from -4 to 4. The box then has its floor at -1
  // and its lid at 3, leaving 0, 1 and 2 open.
  execute_command_line(format_text("bfacf clear 124 124 %d", slab + 2));
  execute_command_line(format_text("bfacf box -124 -124 -1 124 124 %d", slab + 1));
}

void lattice_fitslab_option(CommandArgs&) {
  if (!bfacf_engine) return;
  LatticeIVec3 lo, hi;
  lattice_bounding_box(bfacf_engine, &lo, &hi);
  // A knot from z = 0 to 4 gets planes at -1 and 5 and a reported height of 4, the same measure
  // lattice_ldslab_option uses.
  fill_plane(lo.z - 1);
  fill_plane(hi.z + 1);
  obstacles_changed(false);
  print_message(format_text("knot extends from z = %d to z = %d and fits in slab of height %d\n", lo.z, hi.z,
                            hi.z - lo.z));
}

void lattice_sphere_option(CommandArgs& a) {
  if (!bfacf_engine) return;
  if (!numbers_from(a, 2, 4)) {
    complain("!usage: clk sphere R X Y Z");
    return;
  }
  const double r = a.doubles[1], x = a.doubles[2], y = a.doubles[3], z = a.doubles[4];
  std::string message;
  // Filling the ball, growing it by one site and emptying it again leaves a shell. With r = 2
  // around a site, the ball reaches 1 along an axis, dilation adds 2, and that layer remains.
  // Dilation works on the whole grid, so other obstacles thicken too.
  set_lattice_sphere(bfacf_engine, 1, &message, r, x, y, z);
  if (par::verbose) print_message_string(message);
  dilate_lattice(bfacf_engine);
  if (par::verbose) print_message("dilating lattice\n");
  set_lattice_sphere(bfacf_engine, 0, &message, r, x, y, z);
  if (par::verbose) print_message_string(message);
  // Counted before the refill, which would write the knot's sites again and hide the answer. A
  // crossing is only reported; the shell stays.
  const int n = count_knot_sites_with_value(bfacf_engine, 1);
  if (n != 0) complain_with_int("!knot path intersects sphere boundary (%d sites)", n);
  if (par::verbose) print_message("refilling knot paths\n");
  knot_sites_restored();
  settings().auto_centering = false;
}

void lattice_box_option(CommandArgs& a) {
  LatticeIVec3 lo, hi;
  if (!parse_lattice_box(a, "box", &lo, &hi) || !bfacf_engine) return;
  fill_lattice_box(bfacf_engine, lo, hi);
  // Emptying the inside leaves walls one site thick, and wipes knot sites there, hence the refill.
  // A box of one or two sites on an axis stays solid.
  clear_lattice_box(bfacf_engine, lo + LatticeIVec3{1, 1, 1}, hi - LatticeIVec3{1, 1, 1});
  knot_sites_restored();
  settings().auto_centering = false;
}

void lattice_invert_option(CommandArgs&) {
  if (!bfacf_engine) return;
  invert_lattice(bfacf_engine);
  settings().refill_needed = true;
  par::dirty = 1;
}

void lattice_dilate_option(CommandArgs& a) {
  if (!bfacf_engine) return;
  if (a.argc == 2 && match_option(a.words[2], "curb")) {
    print_message("dilating, avoiding the knot\n");
    // Sites holding 3 do not spread, so the knot does not grow into a wall of its own.
    set_knot_sites(bfacf_engine, 3);
    dilate_lattice(bfacf_engine);
    // Back to 1, or the knot's sites would keep the marker and stop counting as blocking.
    set_knot_sites(bfacf_engine, 1);
  } else {
    dilate_lattice(bfacf_engine);
  }
  par::dirty = 1;
}

void lattice_wall_option(CommandArgs& a) {
  BfacfSettings& s = settings();
  if (a.argc == 3 && match_option(a.words[2], "action")) {
    // The line is only stored here, even without an engine; it runs once the wall reaches x = 0.
    s.wall_action = a.words[3];
    print_message_string(format_text("wall action set to `%s'\n", s.wall_action->c_str()));
    return;
  }
  if (!bfacf_engine) return;
  LatticeIVec3 lo, hi;
  lattice_bounding_box(bfacf_engine, &lo, &hi);
  // The wall follows the knot's upper x end but stops at 0: hi.x = 7 puts it at 8, hi.x = -4 at 0.
  const int w = std::max(hi.x, -1);
  if (s.wall_position != w + 1) {
    // Scripts may define the announcement; without the alias a move stays silent.
    if (alias_table.contains("~moveWallAnnounce")) execute_command_line(format_text("~moveWallAnnounce %d", w + 1));
    s.wall_position = w + 1;
  }
  if (!bfacf_engine) return;
  // Earlier walls are not cleared, so their sites stay filled when the knot draws back.
  fill_lattice_box(bfacf_engine, {w + 1, -54, -54}, {w + 3, 54, 54});
  obstacles_changed(false);
  if (w + 1 == 0 && s.wall_action) {
    // Copied and reset before it runs, so the line fires once and may itself set a new action.
    const std::string line = *s.wall_action;
    s.wall_action.reset();
    execute_command_line(line);
    if (!bfacf_engine) return;
  }
  if (a.argc >= 2 && a.ints[1] == 2) {
    if (hi.y + 1 <= 30) fill_lattice_box(bfacf_engine, {0, hi.y + 1, -2}, {30, 30, 2});
    if (lo.y - 1 > -30) fill_lattice_box(bfacf_engine, {0, -30, -2}, {30, lo.y - 1, 2});
  }
}

void lattice_smbox_option(CommandArgs& a) {
  if (!bfacf_engine) return;
  int n = 1;
  if (a.argc >= 2 && !whole_argument(a, 1, -kMaxLatticeCoordinate, kMaxLatticeCoordinate, "a margin of lattice sites", &n))
    return;
  LatticeIVec3 lo, hi;
  lattice_bounding_box(bfacf_engine, &lo, &hi);
  // With margin 1 and no fill offset, a knot from x = 0 to 4 gets walls at -1 and 5.
  execute_command_line(
      format_text("bfacf box %d %d %d %d %d %d", lo.x - n, lo.y - n, lo.z - n, hi.x + n, hi.y + n, hi.z + n));
}

void lattice_squish_option(CommandArgs& a) {
  LatticeIVec3 lo, hi;
  if (!parse_lattice_box(a, "squish", &lo, &hi) || !bfacf_engine) return;
  LatticeIVec3 klo, khi;
  lattice_bounding_box(bfacf_engine, &klo, &khi);
  // Only x and y of the parsed box count; z comes from the knot.
  fill_lattice_box(bfacf_engine, {lo.x, lo.y, klo.z - 1}, {hi.x, hi.y, klo.z - 1});
  fill_lattice_box(bfacf_engine, {lo.x, lo.y, khi.z + 1}, {hi.x, hi.y, khi.z + 1});
  settings().display_min = {lo.x, lo.y, klo.z - 1};
  settings().display_max = {hi.x, hi.y, khi.z + 1};
  obstacles_changed(false);
}

void lattice_curb_option(CommandArgs& a) {
  BfacfSettings& s = settings();
  if (a.argc == 2 && match_option(a.words[2], "init")) {
    std::fill(s.curbs, s.curbs + 6, kCurbUnset);
    return;
  }
  if (check_bfacf_loaded()) return;
  if (a.argc == 1) {
    report_curbs();
    return;
  }
  int changed = 0;
  if (!move_lattice_wall(bfacf_engine, a.words[2].c_str(), a.ints[2], s.curbs, &changed)) {
    complain_with_string("!unknown option `%s'", a.words[2].c_str());
    return;
  }
  // changed is a wall slot plus one, so 1 to 6 select play 76 to 86 in steps of two. An unmoved
  // wall or an upper-case side gives 0 and stays silent.
  if (changed) run_bfacf_line_if_available(format_text("play %d", 2 * changed + 74));
  obstacles_changed(false);
}

void lattice_fcoffset_option(CommandArgs& a) {
  BfacfSettings& s = settings();
  if (a.argc >= 4) {
    if (!numbers_from(a, 2, 3)) {
      complain("!usage: clk fcoffset X Y Z");
      return;
    }
    // The offset is assigned only after all three numbers pass, so a bad one leaves the old offset
    // in force.
    int v[3];
    if (!lattice_coordinates_from(a, 2, 3, v)) return;
    s.fill_offset = {v[0], v[1], v[2]};
  }
  print_message(format_text("fill/clear offset set to (%d, %d, %d)\n", s.fill_offset.x, s.fill_offset.y,
                            s.fill_offset.z));
}
