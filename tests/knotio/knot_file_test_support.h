// Shared set-up of the knot file tests: a fresh store, a private working folder, a sample
// link with every attribute the native file carries, and byte builders for hand-made files.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "../fresh_state.h"
#include "command/knot_metadata.h"
#include "core/component_commands.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_objects.h"
#include "knotio/native_knot_file.h"
#include "render/knot_drawing_mode.h"
#include "render/view_rotation.h"

// Each test runs inside its own temporary working directory, with the read and write search paths
// cut down to "." so that relative file names resolve there. A test typically fills the global
// store with make_sample_link, takes a snapshot, passes the link through a file and compares the
// store with expect_same_link. The byte builders take the other route: they assemble file contents
// as strings, which write_file puts on disk for a reader to be tried on. Paths and directory are
// process-wide state, so TearDown restores them before the base class does its own clean-up.
class KnotFileTest : public FreshState {
 protected:
  void SetUp() override {
    FreshState::SetUp();
    par::verbose = 0;
    allocate_components(50, 1);
    // This must be a writable array, since mkdtemp replaces the X's in place and returns a pointer
    // to the same buffer.
    char pattern[] = "/tmp/knotfile-test-XXXXXX";
    folder_ = mkdtemp(pattern);
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    saved_read_ = read_path_list;
    saved_write_ = write_path_list;
    read_path_list = {{"."}};
    write_path_list = {{"."}};
  }
  void TearDown() override {
    read_path_list = saved_read_;
    write_path_list = saved_write_;
    // Step out before deleting, so that the process is not left in a directory that no longer
    // exists.
    std::filesystem::current_path(old_);
    std::filesystem::remove_all(folder_);
    FreshState::TearDown();
  }

  // Appends a component through the store's own protocol.
  static void add_component(const std::vector<Vec3>& points, bool closed, const char* name = "") {
    // The slot just past the counted components is filled first; last is inclusive, so 9 points
    // added to an empty store give first 0 and last 8.
    ComponentRecord& r = component_table[static_cast<std::size_t>(component_count)];
    r.first = bead_count;
    r.last = bead_count + static_cast<int>(points.size()) - 1;
    r.closed = closed ? 1 : 0;
    set_component_name(r, name);
    for (const Vec3& p : points) bead_positions[bead_count++] = p;
    // The count goes up before linking, so the new component is already part of the store when
    // link_component gets its index.
    ++component_count;
    link_component(component_count - 1);
    knot_changed();
  }

  // Three components (a closed ring, an open string, a closed one-bead ring) on integer
  // lattice points when lattice is set, otherwise on awkward reals.
  static void make_sample_link(bool lattice = false) {
    std::vector<Vec3> ring, line;
    if (lattice) {
      // Neighbouring points differ by one unit along one axis, and so do the last and the first,
      // so the closing edge is a lattice step too.
      const int steps[8][3] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {2, 1, 0}, {2, 1, 1}, {1, 1, 1}, {0, 1, 1}, {0, 0, 1}};
      for (auto& s : steps) ring.push_back(Vec3{double(s[0]) + 3, double(s[1]) - 2, double(s[2]) + 5});
      // Lattice records hold closed polygons: an open string of one unit step closes by one.
      line = {Vec3{0, 7, -3}, Vec3{1, 7, -3}};
    } else {
      for (int k = 0; k < 9; ++k) ring.push_back(Vec3{std::cos(k * 0.7) * 3.1 + 0.123456789, std::sin(k * 0.7) * 2.9, k * 0.31 - 1});
      for (int k = 0; k < 5; ++k) line.push_back(Vec3{k * 1.1, 7.0 + k * k * 0.01, -3.0 - k * 0.5});
    }
    add_component(ring, true, "ring");
    add_component(line, false, "string");
    if (!lattice) add_component({Vec3{10.5, -4.25, 1.0 / 3.0}}, true);
    for (int c = 0; c < component_count; ++c) {
      // Multiples of 1/4 and 1/8 are exact in binary, so colours and radii would survive even
      // single precision unchanged.
      component_table[static_cast<std::size_t>(c)].colour = {0.25 * (c + 1), 0.5, 1.0 - 0.25 * c};
      component_table[static_cast<std::size_t>(c)].radius = 0.5 + 0.125 * c;
    }
    par::scmode = 4;
    knot_drawing_mode = drawing_bits::kSmoothTubes;
    multi_valued_cylinders = 1;
    knot_name = "sample";
    knot_metadata.set("Creator", "tests");
    knot_metadata.set("Note", "two words");
    knot_fraction = KnotFraction{7, 3};
    // The array has to be allocated before its entries are set; beads 1 and 4 lie in the ring in
    // both variants, which has 8 or 9 beads.
    allocate_cluster_array();
    bead_clusters[1] = 2;
    bead_clusters[4] = -2;
    cluster_count = 2;
  }

  struct Snapshot {
    std::vector<Vec3> beads;
    std::vector<ComponentRecord> records;
    std::string name;
  };
  static Snapshot snapshot() {
    Snapshot s;
    s.beads.assign(bead_positions.data(), bead_positions.data() + bead_count);
    s.records.assign(component_table.begin(), component_table.begin() + component_count);
    s.name = knot_name;
    return s;
  }
  // Coordinates must match exactly, with no tolerance. The counts are asserted first because the
  // loops index the snapshot by the store's counts. Of each record only the bead range is
  // compared, not closedness, colour or radius.
  static void expect_same_link(const Snapshot& s) {
    ASSERT_EQ(bead_count, static_cast<int>(s.beads.size()));
    ASSERT_EQ(component_count, static_cast<int>(s.records.size()));
    for (int i = 0; i < bead_count; ++i) {
      EXPECT_EQ(bead_positions[i].x, s.beads[static_cast<std::size_t>(i)].x);
      EXPECT_EQ(bead_positions[i].y, s.beads[static_cast<std::size_t>(i)].y);
      EXPECT_EQ(bead_positions[i].z, s.beads[static_cast<std::size_t>(i)].z);
    }
    for (int c = 0; c < component_count; ++c) {
      EXPECT_EQ(component_table[static_cast<std::size_t>(c)].first, s.records[static_cast<std::size_t>(c)].first);
      EXPECT_EQ(component_table[static_cast<std::size_t>(c)].last, s.records[static_cast<std::size_t>(c)].last);
    }
    EXPECT_EQ(knot_name, s.name);
  }

  // A file that cannot be opened yields an empty string.
  static std::string read_file(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static void write_file(const std::string& name, const std::string& bytes) {
    // The temporary stream is flushed and closed at the end of this statement, so the file can be
    // read back straight away.
    std::ofstream(name, std::ios::binary) << bytes;
  }

  // Byte builders for hand-made files.
  static std::string be32(std::uint32_t v) {
    // Most significant byte first, whatever the host's order: 36 becomes 00 00 00 24 in hex.
    return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
  }
  static std::string be16(std::uint16_t v) { return std::string{char(v >> 8), char(v)}; }
  static std::string f32(float v) {
    std::uint32_t u;
    // Copies the bit pattern rather than converting the value, so 1.0f comes out as 3f 80 00 00.
    std::memcpy(&u, &v, 4);
    return be32(u);
  }
  static std::string header() { return std::string("Skeinora 1.0  \x0c\n", 16); }
  static std::string section(const char* tag, const std::string& payload) {
    // The size counts the payload alone, without the 8 bytes of tag and size; a triangle has 3 *
    // 12 = 36 payload bytes and takes 44 in all.
    return std::string(tag, 4) + be32(static_cast<std::uint32_t>(payload.size())) + payload;
  }
  static std::string locf(const std::vector<Vec3>& pts) {
    std::string p;
    // Coordinates are narrowed to float, so expected values should be ones a float holds exactly,
    // or be narrowed likewise.
    for (const Vec3& v : pts) p += f32(float(v.x)) + f32(float(v.y)) + f32(float(v.z));
    return section("LOCF", p);
  }
  static std::string triangle() { return locf({Vec3{0, 0, 0}, Vec3{1, 0, 0}, Vec3{0, 1, 0}}); }
  // The sections go in unchecked and in the order given, so malformed ones can be passed on
  // purpose. The end mark bypasses section(): four newlines stand where a size would.
  static std::string knot_file(const std::string& sections) { return header() + sections + "endf\n\n\n\n"; }

 private:
  std::string folder_;
  std::filesystem::path old_;
  SearchPathList saved_read_, saved_write_;
};
