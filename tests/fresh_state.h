// The program's global state as a unit test starts from it.
//
// All the unit tests run in one process (unit_tests with no filter, as a developer runs it and
// as ./test runs it, shuffled), so whatever one test leaves in the program's tables the next
// one finds. A test that touches global state starts and ends with reset_global_state(): derive
// the fixture from FreshState, and call its SetUp and TearDown from your own:
//
//   class MyFeature : public FreshState {
//    protected:
//     void SetUp() override {
//       FreshState::SetUp();
//       par::nsegments = 8;  // what this suite needs beyond the fresh state
//     }
//   };
//
// reset_global_state() puts back, as a fresh process has them:
// - no graphics (graphics_on 0): no GL or GLUT call may run in a unit test;
// - printed text going to standard output: no capture running, not silenced;
// - the parameters at their defaults (initialize_parameters);
// - the knot store released and made again with room for 2000 beads in 20 components, so that
//   no record an earlier test wrote survives; no clusters, no link name, metadata or fraction;
//   graph mode off;
// - drawing: the silent surface table and no draw method named or saved, the knot scene as the
//   scene, every component drawn, smooth tubes, no special display, no per-component
//   resolution or radius function, the tube generator's segment limit of 40, the identity view;
// - the crossing engine's projection (z), pair search and closed-only rule;
// - the PostScript options and the OBJ writer's line format and normals;
// - the colour database read afresh from resources/resource/colours.txt;
// - the DNA tables (base-pair triads, sequences, the looping model), the worms, the particles
//   and the tangle stack;
// - the braid constructor's options that stay from one `braid` to the next.
// FreshState also keeps what a test may move and must give back: the working folder, the home
// and resource folders and the three search paths; TearDown puts them back as SetUp found them.
//
// State of one feature that no other suite touches is reset in that suite's own SetUp; what
// several suites share belongs in reset_global_state().
//
// Commands a test stands in for are put in with ScopedCommands, which gives the names back to
// the real commands (or to nobody) at the end of the test.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "command/knot_metadata.h"
#include "command/lua_engine.h"
#include "construct/dna_bases.h"
#include "construct/dna_looping.h"
#include "construct/worm.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/component_commands.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "core/view_state.h"
#include "export/obj_output.h"
#include "export/postscript_options.h"
#include "extras/particles.h"
#include "knotio/knot_objects.h"
#include "knotio/native_knot_file.h"
#include "physics/crossing_engine.h"
#include "physics/polynomial_invariants.h"
#include "render/bead_primitives.h"
#include "render/knot_scene.h"
#include "render/output_functions.h"
#include "render/special_modes.h"
#include "render/tube_generator.h"
#include "render/tube_radius.h"
#include "render/view_display.h"
#include "tangle/braid_constructor.h"
#include "tangle/tangle_geometry.h"

inline void xing_matrix_to_identity() {
  for (int k = 0; k < 16; ++k) xing_matrix[k] = k % 5 == 0 ? 1.0 : 0.0;
}

inline void reset_global_state() {
  graphics_on = 0;
  capture_stack.clear();
  lua_capture_output = 0;
  supersilent = 0;
  initialize_parameters();
  graph_mode = 0;

  release_knot_store();
  allocate_beads(2000, 1);
  allocate_components(20, 1);
  knot_name.clear();
  clear_knot_metadata();
  knot_fraction = KnotFraction{};
  multi_valued_cylinders = 0;
  per_component_resolution = 0;

  reset_draw_method();
  scene_draw_function = draw_knot_scene;
  draw_component_range[0] = 0;
  draw_component_range[1] = 1000000000;
  knot_drawing_mode = drawing_bits::kSmoothTubes;
  special_mode = 0;
  view_matrix = mat_identity();
  par::silent = 1;  // the limit's note, once for every test, would only fill the log
  set_nseg_limit(40);
  par::silent = 0;
  invalidate_tube_resolution();
  clear_radius_function();

  crossing_pair_search = PairSearch::kAutomatic;
  xing_projection = 4;
  xing_projection_index = 2;
  xing_matrix_to_identity();
  xing_between_components = false;
  xing_closed_required = true;
  // The HOMFLY computation in its default form: the scripts' route, plain output, our program.
  homfly_legacy = false;
  homfly_executable = "homfly";
  homfly_output_form = 0;
  homfly_local = false;
  homfly_memory_mib = -1;
  homfly_time_seconds = kHomflyDefaultSeconds;
  // The braid constructor's options that stay from one `braid` to the next (style, -closed).
  reset_braid_options();

  init_psout_options();
  obj_line_format = ObjLineFormat{};
  obj_normals = 0;

  read_colour_file(std::string(SKEINORA_SOURCE_DIR) + "/resources/resource/colours.txt");

  base_pair_triads.clear();
  base_pair_triad_count = 0;
  base_sequences.clear();
  base_sequence_count = 0;
  reset_dna_bases();
  dna_loop = DnaLoopModel{};
  free_worms();
  particles.clear();
  clear_tangle_stack();
}

// What a test may move and must give back: the home, its resource folder, the search paths.
inline auto places_a_test_gives_back() {
  return std::tie(home_directory, resource_directory, read_path_list, write_path_list, execute_path_list,
                  temporary_search_location);
}

class FreshState : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = std::filesystem::current_path();
    kept_ = places_a_test_gives_back();
    reset_global_state();
  }
  void TearDown() override {
    reset_global_state();
    std::error_code ignored;
    std::filesystem::current_path(folder_, ignored);
    places_a_test_gives_back() = kept_;
  }

 private:
  std::filesystem::path folder_;
  std::tuple<std::string, std::string, SearchPathList, SearchPathList, SearchPathList, std::optional<std::string>>
      kept_;
};

// Stand-in commands, put in under their names while the object lives. Each entry is a
// registration's name list ("tfunction,tfunc,tfun"); at the end every name goes back to the
// command it named before, or to none.
class ScopedCommands {
 public:
  ScopedCommands(std::initializer_list<const char*> name_lists, CommandHandler handler) {
    for (const char* list : name_lists) {
      for (const std::string& name : split_string(",", list)) {
        names_.push_back(name);
        if (const CommandRecord* old = find_command(name)) old_.push_back(*old);
      }
      register_command(list, handler);
    }
  }
  ScopedCommands(const char* name_list, CommandHandler handler) : ScopedCommands({name_list}, handler) {}
  ~ScopedCommands() {
    for (const std::string& name : names_) unregister_command(name);
    std::set<std::string> done;
    for (const CommandRecord& old : old_)
      if (done.insert(old.all_names).second) register_command(old.all_names.c_str(), old.handler);
  }
  ScopedCommands(const ScopedCommands&) = delete;
  ScopedCommands& operator=(const ScopedCommands&) = delete;

 private:
  std::vector<std::string> names_;
  std::vector<CommandRecord> old_;
};
