/*
 * Carries out the scenery command and loads the meshes that become scenery objects. The command
 * checks the numbers of the options that need them, then dispatches on its first word; most
 * options change shared settings or walk the object list. The loader works out a placement from
 * the argument count, finds a mesh (current link, resident mesh, cached mesh or file) and only
 * then makes the object, so a refusal adds nothing to the list. The cached mesh holds no use of
 * its own, so whatever frees a mesh must also forget the cache. Registration connects the command,
 * the reset, the drawing and the relaxation hooks.
 */
#include "extras/scenery_command.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <filesystem>

#include "command/lua_host_functions.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/string_utilities.h"
#include "extras/eobj.h"
#include "extras/groups.h"
#include "extras/scenery.h"
#include "extras/scenery_drawing.h"
#include "physics/force_terms.h"
#include "physics/knot_placement.h"
#include "physics/relaxation_step.h"
#include "render/view_display.h"

SceneryLoaderSettings scenery_loader;

std::string (*scenery_tube_mesh_text_hook)() = nullptr;

namespace {

// The loader's state: the resident mesh (holding one use), the last file read and its mesh
// (no use of its own: forgotten whenever a mesh object goes).
eOBJ* resident_mesh = nullptr;
// The cache is keyed by the name as typed and the eobj flags, so a mesh read under other flags is
// not reused. Alpha is not part of the key, which is why commands that change alpha forget the
// cache instead.
std::string cached_name;
eOBJ* cached_mesh = nullptr;
unsigned cached_flags = 0;

// Saved by "push", restored by "pop".
struct PushedSettings {
  // There is one slot, not a stack: a second push overwrites the first, and pop leaves the slot as
  // it is, so it can be repeated. A pop with no push before it brings back these defaults.
  double vertex_scale = 1, default_scale = 1;
  int group = 0, priority = 0;
} pushed;

void report_scenery_setting(const char* name, double value) {
  if (par::verbose >= 2) print_message(format_text("scenery %s set to %f\n", name, value));
}

// Returns null after a complaint when the link does not have exactly one component or no tube mesh
// hook is installed, and null without one when the hook gives no text.
std::unique_ptr<eOBJ> eobj_from_tube_mesh(unsigned eobj_flags) {
  if (component_count != 1) {
    complain("!only works for 1 components knots");
    return nullptr;
  }
  if (!scenery_tube_mesh_text_hook) {
    complain("!tube meshes are not available in this build");
    return nullptr;
  }
  // The component is marked open before the hook builds the mesh text. This changes the link
  // itself and is not undone afterwards.
  component_table[0].closed = 0;
  knot_changed();
  const std::string text = scenery_tube_mesh_text_hook();
  if (text.empty()) return nullptr;
  return read_eobj(text, eobj_flags, scenery_alpha);
}

void release_resident() {
  if (!resident_mesh) return;
  // If the resident use is the last one, the mesh goes with it, so a cache entry for the same mesh
  // has to be dropped first. With other uses left, the cache may keep pointing at it.
  if (resident_mesh->use_count == 1 && cached_mesh == resident_mesh) forget_scenery_cache();
  release_eobj(resident_mesh);
  resident_mesh = nullptr;
}

}  // namespace

// Frees nothing, because the cache holds no use. An object's destructor calls this too, so it must
// work at any moment, also with an empty cache.
void forget_scenery_cache() {
  cached_mesh = nullptr;
  cached_name.clear();
}

// Returns 1 when an object was made or the flags were handled, and 0 when it refused. The count is
// the command's argument count and selects the form: 2 is a bare name, 3 a name with an option
// word, 4 an attachment with its parameter, 5 three coordinates or mbead with two bead parameters,
// 6 a 4-D point. The parameters t1 and t2 repeat numbers also passed as y and z, since both forms
// read the same words.
int load_scenery_object(const std::string& lead, const std::string& name, const std::string& option, int option_int,
                        int count, double x, double y, double z, double w, double t1, double t2) {
  int mode = count;
  if (lead == "viewport") {
    // The viewport form is treated as placement by coordinates whatever its argument count, with z
    // forced to 0.
    mode = 5;
    z = 0;
  }
  // Only an attachment can be taken: an object placed by coordinates (or with no option word)
  // is neither refused nor complained about.
  if (scenery_loader.avoidance) {
    const unsigned kind = attachment_kind_quietly(option);
    if (kind && scenery_attachment_taken(kind, static_cast<int>(t1))) {
      print_message(format_text("something already attached %s %f, ignoring\n", option.c_str(), t1));
      return 0;
    }
  }
  // This name is not a file: it shows the eobj flags, and sets them first when a number follows.
  // No object is made.
  if (name == ".flags") {
    if (count >= 3) scenery_loader.eobj_flags = static_cast<unsigned>(option_int);
    print_message(format_text("eobj flags set to %d\n", static_cast<int>(scenery_loader.eobj_flags)));
    return 1;
  }
  int source = 0;
  bool resident = false;
  SceneryPlacement place;
  Vec3& position = place.position;
  double t = 0;
  switch (mode) {
    case 1:
      complain("!Needs a filename");
      return 0;
    case 2:
      // These names are recognised only when they stand alone. With a placement after them the
      // source stays 0 and the name is looked up like any other.
      if (match_option(name, ".comp")) source = 1;
      else if (match_option(name, ".link")) source = 2;
      else if (match_option(name, ".filament")) source = 4;
      else if (match_option(name, ".tube")) source = 5;
      break;
    case 3:
      if (match_option(option, "resident")) {
        print_message("making scenery resident\n");
        position = Vec3{108, 16008, 1022};
        resident = true;
      }
      break;
    case 4:
      place.attachment = attachment_kind_from_word(option);
      if (!place.attachment) return 0;
      t = t1;
      break;
    case 5:
      if (match_option(option, "mbead")) {
        Vec3 a, b;
        // Both bead parameters must resolve before the midpoint is taken. The object then stays at
        // that point: no attachment is recorded, so it does not follow the beads.
        if (!point_at_bead_parameter(a, t1) || !point_at_bead_parameter(b, t2)) {
          complain("!bad bead parameter");
          return 0;
        }
        for (int k = 0; k < 3; ++k) position[k] = (a[k] + b[k]) / 2;
        print_message(format_text("scenery located at (%f, %f, %f) midpoint of beads %.1f and %.1f\n", position.x,
                                  position.y, position.z, t1, t2));
      } else {
        position = Vec3{x, y, z};
        place.by_coordinates = true;
      }
      break;
    case 6: {
      position = Vec3{x, y, z};
      place.four_d = true;
      const double p[4] = {x, y, z, w};
      std::copy(p, p + 4, place.point4);
      break;
    }
    default:
      complain("!bad use of this command");
      return 0;
  }
  // Runs for each form that gets this far. Without an attachment t is 0, which gives index 0 and
  // fraction 0 and cannot be refused. It comes before any mesh is found, so a bad index costs no
  // file read.
  if (!settle_scenery_attachment(place, t, "!ridiculous value of %d for component number",
                                 "!absurd value of %d for bead number"))
    return 0;
  eOBJ* mesh = nullptr;
  const unsigned flags = scenery_loader.eobj_flags;
  if (source) {
    std::unique_ptr<eOBJ> made = source == 5 ? eobj_from_tube_mesh(6) : eobj_from_current_link(source, flags);
    if (made && source == 5) {
      // The tube mesh takes the colour of the link's only component, over the colour range 0 to
      // 9999, after the alpha has been set.
      if (scenery_alpha != 1.0) set_eobj_alpha(made.get(), scenery_alpha);
      set_eobj_colour(made.get(), component_table[0].colour.data(), 0, 9999);
    }
    if (!made) {
      print_message("Something terrible happened, can't do it!\n");
      return 0;
    }
    print_message("Current link installed as scenery object\n");
    mesh = made.release();
  } else if (!name.empty() && name[0] == '|') {
    // A name that begins with a bar stands for the resident mesh; the rest of the name is not
    // looked at.
    if (!resident_mesh) {
      complain("!no resident EOBJ loaded");
      return 0;
    }
    mesh = resident_mesh;
  } else if (cached_mesh && name == cached_name && cached_flags == flags) {
    mesh = cached_mesh;
    if (par::Debug) print_message("data instance of previous scenery object\n");
  } else {
    // Stored as typed, before the extension is added, so a name with and without .eobj are two
    // different cache keys. Each failure below clears the name again together with the old mesh
    // pointer.
    cached_name = name;
    std::string file = name;
    ensure_extension(".eobj", file);
    FILE* f = nullptr;
    if (!open_on_path(file, "rb", &f)) {
      forget_scenery_cache();
      return 0;
    }
    // The file was opened only to find it on the search path. The path it was found at is then
    // given to the mesh reader, which opens it for itself.
    std::fclose(f);
    const std::string path = last_opened_path();
    if (par::verbose >= 2) print_message(format_text("loading `%s'\n", path.c_str()));
    std::unique_ptr<eOBJ> read = read_eobj_file(path, name, flags, scenery_alpha);
    if (!read) {
      forget_scenery_cache();
      return 0;
    }
    if (scenery_alpha != 1.0) set_eobj_alpha(read.get(), scenery_alpha);
    if (read->flags & kEobjActive) scenery_has_active = true;
    if (par::verbose >= 4)
      print_message(format_text("EOBJ `%s' %ssuccessfully read\n", read->name.c_str(),
                                read->flags & kEobjActive ? "(ACTIVE) " : ""));
    mesh = read.release();
    cached_mesh = mesh;
    cached_flags = flags;
  }
  // The mesh becomes resident however it was found, read afresh or taken from the cache.
  if (resident && mesh != resident_mesh) {
    // The resident slot takes its own use, separate from the use the new object takes below, so
    // the mesh outlives the object. The previous resident mesh is released only after that.
    ++mesh->use_count;
    release_resident();
    resident_mesh = mesh;
  }
  SceneryEntity* o = new_scenery_entity(kSceneryMesh, 0);
  o->mesh = mesh;
  ++mesh->use_count;
  place_scenery_entity(*o, place);
  return 1;
}

// Uses the loader's form for three coordinates: a count of 5 and an empty option word.
int add_scenery_at_point(const std::string& name, const Vec3& point) {
  return load_scenery_object("", name, "", 0, 5, point.x, point.y, point.z, 0, point.y, point.z);
}

const char* const kSiteMarkerMesh = "site-marker.eobj";

// Adds an object at the point. For a bar name with no resident mesh yet, the marker mesh is loaded
// first, so that the loader's lookup of the resident mesh finds one; an existing resident mesh is
// used unchanged.
int add_site_marker_at_point(const std::string& name, const Vec3& point) {
  if (!name.empty() && name[0] == '|' && !resident_mesh) {
    // Read as the loader reads any file, but made resident without an object of its own.
    FILE* f = nullptr;
    if (!open_on_path(kSiteMarkerMesh, "rb", &f)) return 0;
    std::fclose(f);
    std::unique_ptr<eOBJ> read = read_eobj_file(last_opened_path(), kSiteMarkerMesh, scenery_loader.eobj_flags, scenery_alpha);
    if (!read) return 0;
    if (scenery_alpha != 1.0) set_eobj_alpha(read.get(), scenery_alpha);
    resident_mesh = read.release();
    // This use belongs to the resident slot and is given back by release_resident.
    ++resident_mesh->use_count;
  }
  return add_scenery_at_point(name, point);
}

void load_scenery_list_file(const std::string& name) {
  // Opened directly, as named (no search path, no extension), and only a regular file.
  if (!std::filesystem::is_regular_file(name)) {
    complain_with_string("!can't open file %s", name.c_str());
    return;
  }
  std::string text;
  if (read_eobj_text(name, name, text)) add_scenery_object_from_string(text, kEobjTranslucent);
}

// Writes the meshes of all mesh objects into one file. The count is the command's argument count:
// below 2 the file is called scenery, below 3 the file name also serves as the title. Returns
// false when there are no vertices to save or the output cannot be opened or committed.
bool save_scenery_eobj(const std::string& file_word, const std::string& name_word, int count) {
  int total = 0;
  for (const auto& p : scenery_list)
    if (p->kind == kSceneryMesh && p->mesh) total += static_cast<int>(p->mesh->vertices.size());
  if (total < 1) {
    complain("!nothing to save");
    return false;
  }
  std::string file = count < 2 ? std::string("scenery") : file_word;
  ensure_extension(".eobj", file);
  const std::string name = count < 3 ? file : name_word;
  AtomicOutput out;
  if (!out.open(file)) return false;
  std::FILE* f = out.file();
  std::fprintf(f, "# %s\n%d\n", name.c_str(), total);
  // Part 0 of every mesh comes before part 1 of any. The second pass must visit the same meshes in
  // the same order, because its offset is the number of vertices in the meshes before it: for
  // meshes of 8 and 4 vertices the total is 12 and the offsets are 0 and 8.
  for (const auto& p : scenery_list)
    if (p->kind == kSceneryMesh && p->mesh) write_eobj_part(f, *p->mesh, 0, 0);
  int offset = 0;
  for (const auto& p : scenery_list)
    if (p->kind == kSceneryMesh && p->mesh) {
      write_eobj_part(f, *p->mesh, 1, offset);
      offset += static_cast<int>(p->mesh->vertices.size());
    }
  if (!out.commit()) return false;
  if (par::verbose) print_message(format_text("scenery saved to file `%s'\n", file.c_str()));
  return true;
}

void list_scenery() {
  for (const auto& p : scenery_list) {
    std::string line = format_text("#%d, ", static_cast<int>(p->id));
    if (p->kind == kSceneryQuad) {
      line += "textured quad: \n";
    } else if (p->kind == kSceneryMesh && p->mesh) {
      line += format_text("object: %s ", p->mesh->name.c_str());
      line += format_text(" loc %f %f %f  scale %f %f %f %f  flags %d\n", p->position.x, p->position.y, p->position.z,
                          p->scale, p->target_scale, p->grow_rate, p->shrink_rate, static_cast<int>(p->flags));
    } else {
      line += "\n";
    }
    print_message(line);
  }
  print_message(format_count_noun(static_cast<int>(scenery_list.size()), "scenery object") + "\n");
}

// Puts the settings back to their start values and empties the list; it serves both the init
// option and the program's reset hook. The slot used by push and pop and the loader's eobj colour
// are not touched.
void scenery_init() {
  // Gives back only the resident use. Objects that share the mesh still hold theirs until the list
  // is emptied further down.
  release_resident();
  crossing_sphere.function = 0;
  eobj_old_fancy_normals = false;
  ScenerySettings& s = scenery_settings;
  s.movable = s.dynamics = s.rolling = false;
  scenery_visible = false;
  crossing_sphere.on = false;
  scenery_loader.avoidance = false;
  scenery_has_active = false;
  snapshot_settings.tube_radius = 0.9;
  scenery_depth_sort = true;
  scenery_id_counter = 0;
  s.priority = s.group = 0;
  scenery_loader.eobj_flags = 0;
  // One chained assignment puts the vertex, default and display scales and the alpha at 1.
  eobj_vertex_scale = s.default_scale = scenery_loader.display_scale = scenery_alpha = 1.0;
  snapshot_settings.size = snapshot_settings.reset_size;
  crossing_sphere.time_limit = 8;
  s.offset = Vec3{};
  s.orientation_mode = 0;
  delete_all_scenery();
  forget_scenery_cache();
  reset_crossing_sphere();
}

namespace {

void set_orientation_mode(const std::string& word) {
  static const struct {
    const char* word;
    unsigned bits;
  } kModes[] = {{"billboard", kSceneryBillboard}, {"orientation", kSceneryOrientation},
                {"yorientation", kSceneryYOrientation}, {"walk", kSceneryWalk},
                {"testing", kSceneryTesting}, {"none", 0}};
  for (const auto& m : kModes)
    if (match_option(word, m.word)) {
      scenery_settings.orientation_mode = m.bits;
      return;
    }
  complain("!Unknown option, choose from: none  billboard  orientation  yorientation  walk");
}

// Applies settings to the objects that already exist. Several options may follow one another and
// take effect from left to right; an unknown or incomplete one stops the loop, but those before it
// have already been applied.
void scenery_set_command(const CommandArgs& a) {
  for (int k = 2; k <= a.argc; ++k) {
    const std::string& w = a.words[k];
    if (match_option(w, "rotate")) {
      // Only the orientation bits are replaced. The attachment, movable, dynamic and 4-D bits of
      // each object stay.
      for (auto& p : scenery_list)
        p->flags = (p->flags & ~kSceneryOrientationMask) | scenery_settings.orientation_mode;
    } else if (match_option(w, "offset")) {
      for (auto& p : scenery_list) p->offset = scenery_settings.offset;
    } else if (match_option(w, "scale")) {
      // Accepted; it has no effect.
    } else if (match_option(w, "alpha")) {
      for (auto& p : scenery_list)
        if (p->kind == kSceneryMesh) set_eobj_alpha(p->mesh, scenery_alpha);
      // The next load of the same name reads the file again instead of taking a mesh changed here.
      forget_scenery_cache();
    } else if (match_option(w, "colour") || match_option(w, "color")) {
      int low = -1, high = 1000111000, used = 0;
      // Numbers are stored one index below their words, so a.kinds[k] and a.ints[k] belong to word
      // k + 1. For "set colour 7 3", k is 2 and the range becomes 3 to 7. Without whole numbers
      // the wide range set above applies.
      if (k + 1 <= a.argc && a.kinds[k] == kWordInteger) {
        low = high = a.ints[k];
        used = 1;
        if (k + 2 <= a.argc && a.kinds[k + 1] == kWordInteger) {
          low = std::min(a.ints[k], a.ints[k + 1]);
          high = std::max(a.ints[k], a.ints[k + 1]);
          used = 2;
        }
      }
      for (auto& p : scenery_list)
        if (p->kind == kSceneryMesh) set_eobj_colour(p->mesh, scenery_loader.eobj_colour, low, high);
      // Skips the numbers just used, so that the loop does not take them for option words.
      k += used;
    } else if (match_option(w, "zrot") || match_option(w, "autorotate")) {
      if (k + 4 > a.argc) {
        complain("!needs four numbers");
        return;
      }
      const double r1 = a.doubles[k], r2 = a.doubles[k + 1], p1 = a.doubles[k + 2], p2 = a.doubles[k + 3];
      if (par::verbose >= 2)
        print_message(format_text("setting scenery auto rotation to (%f, %f) * T + (%f, %f)\n", r1, r2, p1, p2));
      for (auto& p : scenery_list) {
        // Drawn separately for each object, so objects get different rates and phases within the
        // two ranges.
        p->rotation_rate = rand_real(r1, r2);
        p->rotation_phase = rand_real(p1, p2);
      }
      k += 4;
    } else if (match_option(w, "axis")) {
      if (k + 3 > a.argc) {
        complain("!needs three numbers");
        return;
      }
      Vec3 v{a.doubles[k], a.doubles[k + 1], a.doubles[k + 2]};
      // Tested before the division by the length, which would fail for a zero vector. An axis of
      // (0, 3, 4) is stored as (0, 0.6, 0.8).
      if (std::fabs(v.x) < 1e-5 && std::fabs(v.y) < 1e-5 && std::fabs(v.z) < 1e-5) {
        complain("!can't have the zero vector as a rotation axis");
        return;
      }
      mult_vector(v, v, 1.0 / compute_length(v));
      if (par::verbose >= 2)
        print_message(format_text("setting scenery auto rotation axis to (%f, %f, %f)\n", v.x, v.y, v.z));
      for (auto& p : scenery_list) p->axis = v;
      k += 3;
    } else {
      complain_with_string("unknown option `%s', choose from: rotate offset alpha colour autorotate", w.c_str());
      return;
    }
  }
}

// "avoid [V]" and friends: the flag changes only when a value follows.
void flag_option(const CommandArgs& a, bool& flag, const char* label, const char* on, const char* off) {
  int n = 0;
  if (a.argc >= 2 && !integer_argument(a, 1, INT_MIN, INT_MAX, "an on or off switch (1 or 0)", &n)) return;
  if (a.argc >= 2) flag = n != 0;
  print_message(std::string(label) + (flag ? on : off));
}

void value_option(const CommandArgs& a, double& value, const char* label) {
  double v = 0;
  if (a.argc >= 2 && !real_argument(a, 1, "a number", &v)) return;
  if (a.argc >= 2) value = v;
  report_scenery_setting(label, value);
}

// The mesh objects whose mesh name matches.
template <class F>
void for_named_meshes(const std::string& name, bool prefix, F&& f) {
  for (auto& p : scenery_list)
    if (p->kind == kSceneryMesh && p->mesh && (prefix ? starts_with(p->mesh->name, name) : p->mesh->name == name))
      f(*p);
}

}  // namespace

// The numbers of the options that take them, read before the scenery changes.
bool scenery_numbers_read(const CommandArgs& a) {
  const std::string& w = a.words[1];
  auto option = [&](const char* keyword) { return match_option(w, keyword); };
  Vec3 p;
  double v = 0;
  int n = 0;
  // These come first for the same reason as in scenery_command: words may be abbreviated and the
  // first match wins, so the two must agree on which option a short word means.
  if (option("snapshot") || option("on") || option("off") || option("toggle") || option("init")) return true;
  if (option("offset") || option("translate")) return point_argument(a, 1, "a coordinate", &p);
  if (option("shift")) return integer_argument(a, 1, INT_MIN, INT_MAX, "a number of beads", &n);
  if (option("cull")) return real_argument(a, 2, "a distance", &v);
  if (option("sncyl")) return a.argc < 2 || real_argument(a, 1, "a radius", &v);
  if (option("wmsize")) return a.argc < 3 || real_argument(a, 2, "a size", &v);
  if ((option("group") || option("priority")) && a.argc == 2)
    return integer_argument(a, 1, INT_MIN, INT_MAX, "a whole number", &n);
  if ((option("colour") || option("color")) && a.argc == 4) return point_argument(a, 1, "a colour value", &p);
  if (option("test")) return point_argument(a, 1, "a coordinate", &p) && point_argument(a, 4, "a coordinate", &p);
  return true;
}

void scenery_command(CommandArgs& a) {
  if (!windows_needed("scenery") || !scenery_numbers_read(a)) return;
  // Snapshots are made and textures deleted by some of the options below, and both need the
  // window's GL context to be current.
  make_view_window_current();
  if (a.argc < 1) {
    list_scenery();
    return;
  }
  const std::string& w = a.words[1];
  auto option = [&](const char* keyword) { return match_option(w, keyword); };
  if (option("snapshot")) {
    make_snapshot_object(a.argc >= 2 ? a.words[2] : std::string(), a.ints[1], a.ints[2], a.argc - 1);
  } else if (option("on")) {
    scenery_visible = true;
  } else if (option("off")) {
    scenery_visible = false;
  } else if (option("toggle")) {
    scenery_visible = !scenery_visible;
  } else if (option("init")) {
    scenery_init();
  } else if (option("delete")) {
    // Three forms: "delete group N" removes a whole group, a bare "delete" removes everything, and
    // "delete NAME" removes the first object whose mesh has exactly that name.
    if (a.argc == 3 && match_option(a.words[2], "group")) {
      delete_scenery_group(a.ints[2]);
    } else if (a.argc < 2) {
      delete_all_scenery();
      forget_scenery_cache();
    } else {
      for (auto& p : scenery_list)
        if (p->kind == kSceneryMesh && p->mesh && p->mesh->name == a.words[2]) {
          delete_scenery_entity(p.get());
          // The loop must end here: deleting the object erased an element of the list being
          // walked, so its iterators can no longer be used.
          break;
        }
    }
  } else if (option("offset")) {
    scenery_settings.offset = Vec3{a.doubles[1], a.doubles[2], a.doubles[3]};
    // Existing objects keep their offset until "set offset", so nothing on the screen has changed
    // and no redraw is asked for.
    return;
  } else if (option("avoid")) {
    flag_option(a, scenery_loader.avoidance, "scenery avoidance is ", "on\n", "off\n");
  } else if (option("dynamic")) {
    flag_option(a, scenery_settings.dynamics, "scenery dynamics is ", "on\n", "off\n");
  } else if (option("rolling")) {
    flag_option(a, scenery_settings.rolling, "scenery rolling is ", "on\n", "off\n");
    // The group command is told as well, through the command line, so that the groups' rolling
    // follows the scenery's.
    run_command_line(scenery_settings.rolling ? "group roll on" : "group roll off");
  } else if (option("movable")) {
    scenery_settings.movable = true;
  } else if (option("set")) {
    scenery_set_command(a);
  } else if (option("translate")) {
    for (auto& p : scenery_list)
      add_vector(p->position, p->position, Vec3{a.doubles[1], a.doubles[2], a.doubles[3]});
  } else if (option("shift")) {
    // Nothing to shift along on an empty link (and no modulo by zero).
    if (bead_count > 0)
      for (auto& p : scenery_list)
        if (p->flags & kSceneryBead) {
          // Widened so that the sum cannot overflow. The remainder of a negative number is
          // negative in C++ and is lifted back into range: with 10 beads, index 2 shifted by -5
          // gives -3 and then 7.
          const long long i = (static_cast<long long>(p->index) + a.ints[1]) % bead_count;
          p->index = static_cast<int>(i < 0 ? i + bead_count : i);
        }
  } else if (option("rotate")) {
    set_orientation_mode(a.argc >= 2 ? a.words[2] : std::string());
  } else if (option("cull")) {
    cull_group_objects(a.doubles[2]);
  } else if (option("sort")) {
    flag_option(a, scenery_depth_sort, "Snapshot sorting is ", "on.\n", "off.\n");
  } else if (option("snsize")) {
    snapshot_size_command(a);
  } else if (option("sncyl")) {
    if (a.argc >= 2) snapshot_settings.tube_radius = a.doubles[1];
    print_message(format_text("scenery snapshot cyl-rad is %f\n", snapshot_settings.tube_radius));
  } else if (option("snluxo")) {
    flag_option(a, snapshot_settings.extra_lighting, "Scenery snapshot luxo mode is ", "on.\n", "off.\n");
  } else if (option("scale")) {
    value_option(a, scenery_settings.default_scale, "scale");
  } else if (option("wmincr")) {
    value_option(a, scenery_settings.grow_rate, "wmincr");
  } else if (option("wmdecr")) {
    value_option(a, scenery_settings.shrink_rate, "wmdecr");
  } else if (option("wmsize")) {
    if (a.argc < 3) {
      complain("!needs a name and a size");
      return;
    }
    // Every mesh whose name starts with the word gets a new target scale; the present scale is not
    // touched here.
    for_named_meshes(a.words[2], true, [&](SceneryEntity& p) { p.target_scale = a.doubles[2]; });
  } else if (option("file")) {
    if (a.argc < 2) {
      complain("!Needs a filename");
      return;
    }
    load_scenery_list_file(a.words[2]);
  } else if (option("vscale")) {
    value_option(a, eobj_vertex_scale, "vertex scale");
  } else if (option("alpha")) {
    // Meshes are read with the alpha of that moment, so a cached one would not show the new value.
    if (a.argc >= 2) forget_scenery_cache();
    value_option(a, scenery_alpha, "alpha");
  } else if (option("dscale")) {
    value_option(a, scenery_loader.display_scale, "display scale");
  } else if (option("detach")) {
    // Needs the exact mesh name. A detached object stays where it was last placed, since
    // update_scenery_position then leaves its position alone.
    for_named_meshes(a.argc >= 2 ? a.words[2] : std::string(), false,
                     [](SceneryEntity& p) { p.flags &= ~kSceneryAttachmentMask; });
  } else if (option("acn") || option("map")) {
    crossing_sphere_command(a);
  } else if (option("group") && a.argc == 2) {
    scenery_settings.group = a.ints[1];
  } else if (option("priority") && a.argc == 2) {
    scenery_settings.priority = a.ints[1];
  } else if (option("push")) {
    pushed = PushedSettings{eobj_vertex_scale, scenery_settings.default_scale, scenery_settings.group,
                            scenery_settings.priority};
  } else if (option("pop")) {
    eobj_vertex_scale = pushed.vertex_scale;
    scenery_settings.default_scale = pushed.default_scale;
    scenery_settings.group = pushed.group;
    scenery_settings.priority = pushed.priority;
  } else if (option("object")) {
    // Numbers lie one index below their words. In "object NAME bead 12.5" the parameter is word 4,
    // so it is a.doubles[3] and arrives as t1; in "object NAME X Y Z" the same slot is y.
    load_scenery_object("object", a.words[2], a.words[3], a.ints[2], a.argc, a.doubles[2], a.doubles[3], a.doubles[4],
                        a.doubles[5], a.doubles[3], a.doubles[4]);
  } else if (option("knot")) {
    add_group_scenery_object(a, false);
  } else if (option("oknot")) {
    add_group_scenery_object(a, true);
  } else if (option("list")) {
    list_scenery();
  } else if (option("colour") || option("color")) {
    double* c = scenery_loader.eobj_colour;
    if (a.argc == 4) {
      c[0] = a.doubles[1];
      c[1] = a.doubles[2];
      c[2] = a.doubles[3];
    } else if (a.argc == 2) {
      if (!parse_colour_fractions(a.words[2], &c[0], &c[1], &c[2])) return;
    } else {
      complain("!needs three numbers or a colour name");
      return;
    }
    if (par::verbose >= 2) print_message(format_text("scenery EOBJ colour set to (%f, %f, %f)\n", c[0], c[1], c[2]));
  } else if (option("ofn")) {
    flag_option(a, eobj_old_fancy_normals, "using old fancy normals: ", "yes\n", "no\n");
  } else if (option("save")) {
    save_scenery_eobj(a.words[2], a.words[3], a.argc);
  } else if (option("test")) {
    double* m = scenery_loader.test_matrix;
    const Vec3 u{a.doubles[1], a.doubles[2], a.doubles[3]}, v{a.doubles[4], a.doubles[5], a.doubles[6]};
    Vec3 n;
    compute_cross_product(n, u, v);
    // Fills three rows of four with u, v and their cross product; the fourth entry of each row
    // keeps its value. For u = (1, 0, 0) and v = (0, 1, 0) the third row is (0, 0, 1).
    for (int k = 0; k < 3; ++k) {
      m[k] = u[k];
      m[4 + k] = v[k];
      m[8 + k] = n[k];
    }
  } else if (option("viewport")) {
    if (a.argc < 2) {
      complain("!Needs a filename");
      return;
    }
    load_scenery_object("viewport", a.words[2], a.words[3], a.ints[2], a.argc, a.doubles[2], a.doubles[3],
                        a.doubles[4], a.doubles[5], a.doubles[3], a.doubles[4]);
  } else if (option("transform") || option("tritri")) {
    // Accepted; neither has an effect.
  } else {
    complain_with_string("!scenery: unknown option `%s'", w.c_str());
    return;
  }
  // Reached by the options that did not return early, including those that only printed a state or
  // whose helper complained.
  request_view_redisplay();
}

namespace {

// Visibility is tested at each draw, so objects can be added and changed while the scenery is
// hidden.
void draw_visible_scenery() {
  if (scenery_visible) draw_scenery();
}

}  // namespace

void register_scenery_commands() {
  register_command("scenery,scen,scene", scenery_command);
  add_reset_hook(scenery_init, "scenery");
  add_view_scene_drawer(draw_visible_scenery);
  // The flags are read when the text arrives, not at registration, so the latest setting made with
  // the name .flags applies.
  scenery_from_text_hook = [](const std::string& text) {
    add_scenery_object_from_string(text, scenery_loader.eobj_flags);
  };
  // The relaxation asks through these functions whether to move the scenery or test points against
  // it, so switching dynamics or loading an active mesh takes effect without registering again.
  relax_hooks.scenery_motion_on = [] { return scenery_settings.dynamics; };
  relax_hooks.move_scenery = scenery_dynamics_step;
  relax_hooks.scenery_bounce_on = [] { return scenery_has_active; };
  relax_hooks.point_inside_scenery = point_inside_scenery;
  shift_attached_scenery_hook = shift_attached_scenery;
}
