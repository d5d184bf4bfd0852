// Shared fixtures of the lattice tests: a small lattice, knots from NEWS words and a
// scripted random source for steering single moves.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "command/line_executor.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "lattice/bfacf_front_end.h"
#include "lattice/bfacf_moves.h"
#include "lattice/lattice_engine.h"
#include "lattice/lattice_random.h"
#include "lattice/news_words.h"

namespace lattice_test {

inline std::vector<double> script;
inline std::size_t script_pos = 0;
// Plays the scripted draws, then falls back on the shared generator.
inline double scripted_uniform() {
  if (script_pos < script.size()) return script[script_pos++];
  return rand_uniform();
}

// The `clk` command on a 256^3 lattice with room for the knots it gives back, freshly
// initialised from the fresh global state.
inline void start_front_end(int verbose) {
  reset_global_state();
  register_bfacf_commands();
  allocate_beads(20000, 1);
  allocate_components(100, 1);
  par::verbose = verbose;
  set_lattice_size(256, 256, 256);
  execute_command_line("clk init");
}

inline std::vector<LatticeIVec3> points_of(const std::string& word, LatticeIVec3 origin = {}) {
  std::vector<LatticeIVec3> pts;
  EXPECT_EQ(news_word_points(word, pts), kNewsPathOk) << word;
  for (auto& p : pts) p = p + origin;
  return pts;
}

inline std::unique_ptr<LatticeKnot> knot_of(const std::string& word, LatticeIVec3 origin = {}, int pool = 4096) {
  auto k = make_lattice_knot({points_of(word, origin)}, pool);
  EXPECT_NE(k, nullptr) << word;
  return k;
}

// The edge whose start is the knot-coordinate point.
inline LatticeEdge* edge_at(LatticeKnot* k, LatticeIVec3 p) {
  LatticeEdge* e = find_edge_at_point(k, p);
  EXPECT_NE(e, nullptr);
  return e;
}

// Every test starts on a 32^3 lattice with the shared generator freshly seeded and no
// energy weighting; what a test changes is put back afterwards.
class LatticeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_lattice_size(32, 32, 32);
    seed_rand(12345);
    lattice_uniform_source = rand_uniform;
    lattice_site_energy = nullptr;
    script.clear();
    script_pos = 0;
  }
  void TearDown() override {
    lattice_uniform_source = rand_uniform;
    lattice_site_energy = nullptr;
    set_lattice_size(256, 256, 256);
  }
  void play(std::vector<double> draws) {
    script = std::move(draws);
    script_pos = 0;
    lattice_uniform_source = scripted_uniform;
  }
};

}  // namespace lattice_test
