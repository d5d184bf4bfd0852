// The fixture of the tests that measure links through the real commands and our outside
// programs (`homfly`, `alex`, `det`, ...): every command registered, the home and our helper
// programs found, room for large links and printed text capturable (FreshState puts the HOMFLY
// computation in its default form, unbounded by what an earlier test set).
#pragma once
#include <gtest/gtest.h>

#include "command/lua_engine.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "fresh_state.h"
#include "link_builders.h"
#include "physics/polynomial_invariants.h"
#include "shell/register_all.h"

class InvariantPrograms : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    static bool registered = false;
    if (!registered) register_all_commands();
    registered = true;
    // The home and our helper programs, for this test only (FreshState puts the paths back).
    ASSERT_TRUE(find_Skeinora_home());
    add_search_paths(SKEINORA_TOOLS_DIR, 'x');
    allocate_beads(40000, 1);
    allocate_components(40, 1);
    capture_output_text = append_captured_text;
  }
  void TearDown() override {
    link_builders::clear_store();
    FreshState::TearDown();
  }
};
