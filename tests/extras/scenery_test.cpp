// Scenery objects: the position rule, the depth sort, obstacles, the loader's cache and
// checks, and the morph of a component group.
#include "extras/scenery.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

#include <unistd.h>

#include "../link_builders.h"
#include "scenery_fixtures.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/component_commands.h"
#include "core/home_paths.h"
#include "core/parameters.h"
#include "physics/force_terms.h"
#include "physics/relaxation_step.h"
#include "extras/groups.h"
#include "extras/scenery_command.h"
#include "extras/scenery_drawing.h"

namespace {
using scenery_fixtures::captured;
using scenery_fixtures::kCube;

class Scenery : public ::testing::Test {
 protected:
  void SetUp() override {
    captured([] { scenery_init(); });
    dir_ = std::filesystem::temp_directory_path() / ("scenery_test." + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    std::ofstream(dir_ / "cube.eobj") << kCube;
    temporary_search_location = dir_.string();
  }
  void TearDown() override {
    captured([] { scenery_init(); });
    temporary_search_location.reset();
    std::filesystem::remove_all(dir_);
    link_builders::clear_link();
  }
  int load(const std::string& name, const std::string& option = "", int count = 2, double x = 0, double y = 0,
           double z = 0, double w = 0) {
    int r = 0;
    last_ = captured([&] { r = load_scenery_object("object", name, option, static_cast<int>(x), count, x, y, z, w, x, y); });
    return r;
  }
  std::filesystem::path dir_;
  std::string last_;
};

TEST_F(Scenery, ASecondLoadSharesTheMeshAndDeletingBothFreesIt) {
  ASSERT_EQ(load("cube"), 1);
  ASSERT_EQ(load("cube"), 1);
  ASSERT_EQ(scenery_list.size(), 2u);
  EXPECT_EQ(scenery_list[0]->mesh, scenery_list[1]->mesh);
  EXPECT_EQ(scenery_list[0]->mesh->use_count, 2);
  EXPECT_EQ(scenery_list[1]->id, 1u);
  std::string out = captured(list_scenery);
  EXPECT_NE(out.find("#0, object: cube  loc 0.000000 0.000000 0.000000  scale 1.000000"), std::string::npos) << out;
  EXPECT_NE(out.find("2 scenery objects\n"), std::string::npos);
  // Once a mesh object goes the cache is forgotten: the next load reads the file again.
  delete_scenery_entity(scenery_list[0].get());
  EXPECT_EQ(scenery_list[0]->mesh->use_count, 1);
  ASSERT_EQ(load("cube"), 1);
  EXPECT_NE(scenery_list[0]->mesh, scenery_list[1]->mesh);
  // A missing file or a mesh that does not read leaves no object.
  EXPECT_EQ(load("nosuch"), 0);
  std::ofstream(dir_ / "bad.eobj") << "# bad\n3\n0 0 0\n";
  EXPECT_EQ(load("bad"), 0);
  EXPECT_EQ(scenery_list.size(), 2u);
}

TEST_F(Scenery, SiteMarkersUseTheShippedMeshUnlessOneIsMadeResident) {
  std::filesystem::copy_file(std::filesystem::path(SKEINORA_TEST_DATA) / "../resources/basic" / kSiteMarkerMesh,
                             dir_ / kSiteMarkerMesh);
  // A typed "|" name still needs a resident mesh; a marker brings the shipped one.
  EXPECT_EQ(load("|1", "", 5), 0);
  ASSERT_EQ(captured([] { add_site_marker_at_point("|1", Vec3{1.5, 0.5, 0}); }), "");
  ASSERT_EQ(captured([] { add_site_marker_at_point("|0", Vec3{2.5, 0.5, 0}); }), "");
  ASSERT_EQ(scenery_list.size(), 2u);
  EXPECT_EQ(scenery_list[0]->mesh->name, "site marker");
  EXPECT_EQ(scenery_list[0]->mesh, scenery_list[1]->mesh);
  EXPECT_EQ(scenery_list[1]->position.x, 2.5);
  // A mesh the user made resident marks the sites from then on.
  ASSERT_EQ(load("cube", "resident", 3), 1);
  captured([] { add_site_marker_at_point("|1", Vec3{}); });
  ASSERT_EQ(scenery_list.size(), 4u);
  EXPECT_EQ(scenery_list[3]->mesh->name, "cube");
}

// "resident" makes the mesh the one a "|" name stands for, whether the file is read for it or
// its mesh comes from the cache of the load before.
TEST_F(Scenery, AResidentMeshServesTheBarNameWhetherReadOrCached) {
  for (const bool cached_first : {false, true}) {
    SCOPED_TRACE(cached_first ? "from the cache" : "read afresh");
    captured([] { scenery_init(); });
    if (cached_first) {
      ASSERT_EQ(load("cube"), 1);
    }
    ASSERT_EQ(load("cube", "resident", 3), 1);
    EXPECT_EQ(last_, "making scenery resident\n");
    eOBJ* resident = scenery_list.back()->mesh;
    ASSERT_EQ(load("|"), 1) << last_;
    EXPECT_EQ(scenery_list.back()->mesh, resident);
    // Every object gone, the resident mesh still serves.
    while (!scenery_list.empty()) delete_scenery_entity(scenery_list.back().get());
    ASSERT_EQ(load("|"), 1) << last_;
    EXPECT_EQ(scenery_list.back()->mesh->name, "cube");
  }
}

TEST_F(Scenery, AttachmentsAreCheckedAndPlacedByTheRule) {
  using namespace link_builders;
  build_link({{circle(200, 5.0), true}, {circle(10, 1.0), true}});
  ASSERT_EQ(load("cube", "arclength", 4, 0.5), 1);
  EXPECT_EQ(scenery_list.back()->flags & kSceneryAttachmentMask, kSceneryBead);
  EXPECT_EQ(scenery_list.back()->index, 105);
  EXPECT_DOUBLE_EQ(scenery_list.back()->fraction, 0.0);
  ASSERT_EQ(load("cube", "bead", 4, 10.25), 1);
  SceneryEntity& on_bead = *scenery_list.back();
  int bead = -1;
  ASSERT_TRUE(update_scenery_position(on_bead, 0, &bead));
  EXPECT_EQ(bead, 10);
  EXPECT_NEAR(on_bead.position.x, 0.75 * bead_positions[10].x + 0.25 * bead_positions[11].x, 1e-12);
  // The ring successor of a component's last bead is its first.
  on_bead.index = 209;
  ASSERT_TRUE(update_scenery_position(on_bead, 0, &bead));
  EXPECT_NEAR(on_bead.position.x, 0.75 * bead_positions[209].x + 0.25 * bead_positions[200].x, 1e-12);
  ASSERT_EQ(load("cube", "cmcomp", 4, 1), 1);
  SceneryEntity& centre = *scenery_list.back();
  ASSERT_TRUE(update_scenery_position(centre, 0, &bead));
  EXPECT_NEAR(centre.position.x, 0.0, 1e-12);
  // Out-of-range indices are refused by the loader, and an attachment that no longer fits the
  // link only keeps the object from being drawn.
  EXPECT_EQ(load("cube", "bead", 4, -1), 0);
  EXPECT_NE(last_.find("absurd value of -1 for bead number"), std::string::npos);
  EXPECT_EQ(load("cube", "bcomp", 4, 1e6), 0);
  EXPECT_NE(last_.find("ridiculous value"), std::string::npos);
  EXPECT_EQ(load("cube", "nosuch", 4, 1), 0);
  ASSERT_EQ(load("cube", "", 5, 1, 2, 3), 1);
  SceneryEntity& free_one = *scenery_list.back();
  clear_link();
  EXPECT_FALSE(update_scenery_position(on_bead, 0, &bead));
  EXPECT_FALSE(update_scenery_position(centre, 0, &bead));
  EXPECT_TRUE(update_scenery_position(free_one, 0, &bead));
  EXPECT_DOUBLE_EQ(free_one.position.z, 3);
}

TEST_F(Scenery, AvoidanceRefusesATakenAttachment) {
  using namespace link_builders;
  build_link({{circle(50, 5.0), true}});
  scenery_loader.avoidance = true;
  ASSERT_EQ(load("cube", "bead", 4, 10.5), 1);
  EXPECT_EQ(load("cube", "bead", 4, 10.5), 0);
  EXPECT_NE(last_.find("something already attached bead 10.500000, ignoring"), std::string::npos) << last_;
  // The point form works with avoidance on and no option word, without a complaint.
  int r = 0;
  const long long before = complaint_count;
  captured([&] { r = add_scenery_at_point("cube", Vec3{1, 2, 3}); });
  EXPECT_EQ(r, 1);
  EXPECT_EQ(complaint_count, before);
}

TEST_F(Scenery, DepthSortPutsOpaqueMeshesFirstThenDepthThenPriority) {
  ASSERT_EQ(add_scenery_object_from_string("# glass\n3\n0 0 0\n1 0 0\n0 1 0\na 0.5\nf 0 1 2\n", 0), true);
  scenery_settings.priority = 1;
  captured([&] { add_scenery_object_from_string("# glass2\n3\n0 0 0\n1 0 0\n0 1 0\na 0.5\nf 0 1 2\n", 0); });
  scenery_settings.priority = 0;
  ASSERT_EQ(load("cube", "", 5, 0, 0, -50), 1);
  scenery_sort();
  ASSERT_EQ(scenery_list.size(), 3u);
  EXPECT_EQ(scenery_list[0]->mesh->name, "cube");
  // Equal depth: the larger priority first.
  EXPECT_EQ(scenery_list[1]->mesh->name, "glass2");
  EXPECT_EQ(scenery_list[2]->mesh->name, "glass");
  // Only active meshes are obstacles.
  EXPECT_FALSE(point_inside_scenery(Vec3{0, 0, -50}));
  scenery_list[0]->mesh->flags |= kEobjActive;
  EXPECT_TRUE(point_inside_scenery(Vec3{0.5, 0.5, 0.5}));
}

TEST_F(Scenery, RasterisingNeedsAMeshObject) {
  std::vector<std::uint8_t> grid(8 * 8 * 8, 0);
  new_scenery_entity(kSceneryQuad, 0);
  std::string out = captured([&] { rasterise_scenery_object(0, 1, grid.data(), 8, IVec3{4, 4, 4}); });
  EXPECT_NE(out.find("scenery object #0 is not of the right kind"), std::string::npos);
  out = captured([&] { rasterise_scenery_object(7, 1, grid.data(), 8, IVec3{4, 4, 4}); });
  EXPECT_NE(out.find("no scenery with ID number 7"), std::string::npos);
}

TEST_F(Scenery, CentringMovesObjectsPlacedByCoordinatesWhenMovable) {
  scenery_settings.movable = true;
  ASSERT_EQ(load("cube", "", 5, 1, 2, 3), 1);
  scenery_settings.movable = false;
  ASSERT_EQ(load("cube", "", 5, 1, 2, 3), 1);
  shift_attached_scenery(Vec3{1, 1, 1});
  EXPECT_DOUBLE_EQ(scenery_list[0]->position.y, 1);
  EXPECT_DOUBLE_EQ(scenery_list[1]->position.y, 2);
}

TEST(SceneryMotion, SizeAndAutoRotation) {
  double s = 1;
  s = approach_scale(s, 3, 1.0, 1, 1);
  EXPECT_DOUBLE_EQ(s, 2);
  s = approach_scale(s, 3, 1.0, 1, 1);
  s = approach_scale(s, 3, 1.0, 1, 1);
  EXPECT_DOUBLE_EQ(s, 3);
  EXPECT_DOUBLE_EQ(approach_scale(3, 1, 0.5, 1, 2), 2);
  EXPECT_DOUBLE_EQ(auto_rotation_angle(45, 90, 1), 135);
  EXPECT_DOUBLE_EQ(auto_rotation_angle(45, 90, 5), 135);
  EXPECT_DOUBLE_EQ(auto_rotation_angle(45, 90, 4), 45);
  EXPECT_DOUBLE_EQ(auto_rotation_angle(0, -90, 1), 270);
}

TEST(ComponentGroups, TwoStatesMorphOverTheTransformAndTurnAtTheRate) {
  using namespace link_builders;
  if (!command_is_registered("delete")) register_component_commands();
  build_link({{circle(50, 1.0), true}, {circle(50, 3.0), true}});
  group_table.clear();
  group_table_allocated = false;
  ASSERT_TRUE(add_group("g", 2));
  EXPECT_EQ(bead_count, 0);
  const int g = find_group("g");
  ASSERT_EQ(g, 0);
  ComponentGroup& group = group_table[g];
  EXPECT_EQ(group.beads_per_state, 50);
  const double t0 = 1000;
  group.last_update_time = t0;
  group.transition_start = t0;
  group.transition_width = 10;
  group.rotation_rate = 90;
  // The morph is drawn with the state of the frame before.
  update_group(g, t0 + 5);
  EXPECT_DOUBLE_EQ(group.state, 0.5);
  EXPECT_NEAR(compute_length(group.current_positions[0]), 1.0, 1e-12);
  EXPECT_DOUBLE_EQ(group.rotation_angle, 450);
  update_group(g, t0 + 10);
  EXPECT_DOUBLE_EQ(group.state, 1.0);
  EXPECT_NEAR(compute_length(group.current_positions[7]), 2.0, 1e-12);
  update_group(g, t0 + 20);
  EXPECT_DOUBLE_EQ(group.state, 1.0);
  EXPECT_NEAR(compute_length(group.current_positions[7]), 3.0, 1e-12);
  EXPECT_DOUBLE_EQ(group.rotation_angle, 450 + 450 + 900);
  group_table.clear();
  group_table_allocated = false;
  group_count = 0;
  clear_link();
}

}  // namespace

namespace {
using scenery_fixtures::captured;
using scenery_fixtures::kCube;

// The relaxation step reaches the scenery through its hooks, which the scenery fills when its
// command is registered.
TEST(SceneryInRelaxation, BeadsBounceOffActiveMeshesOnlyAndStillDynamicsMoveNothing) {
  using namespace link_builders;
  if (!command_is_registered("scenery")) register_scenery_commands();
  captured([] { scenery_init(); });
  build_link({{circle(8, 0.5), true}, {circle(8, 5.0), true}});
  for (int i = 0; i < bead_count; ++i) bead_velocities[i] = Vec3{1, 0, 0};
  ASSERT_TRUE(add_scenery_object_from_string(kCube, 0));
  ASSERT_TRUE(relax_hooks.scenery_bounce_on);
  EXPECT_FALSE(relax_hooks.scenery_bounce_on());
  apply_scenery_bounce();
  EXPECT_EQ(bead_velocities[0].x, 1);
  ASSERT_TRUE(add_scenery_object_from_string(kCube, kEobjActive));
  EXPECT_TRUE(relax_hooks.scenery_bounce_on());
  apply_scenery_bounce();
  EXPECT_EQ(bead_velocities[0].x, -1);  // inside the active cube
  EXPECT_EQ(bead_velocities[8].x, 1);   // outside it
  // Dynamic objects with par0 and par1 at 0 stay where they are.
  scenery_settings.dynamics = true;
  SceneryEntity* o = new_scenery_entity(kSceneryGroup, 0);
  o->position = Vec3{1, 2, 3};
  const double p0 = par::par0, p1 = par::par1;
  par::par0 = par::par1 = 0;
  ASSERT_TRUE(relax_hooks.scenery_motion_on && relax_hooks.scenery_motion_on());
  relax_hooks.move_scenery();
  EXPECT_EQ(o->position.x, 1);
  EXPECT_EQ(o->position.z, 3);
  par::par0 = p0;
  par::par1 = p1;
  captured([] { scenery_init(); });
  EXPECT_FALSE(relax_hooks.scenery_bounce_on());
  clear_link();
}

}  // namespace
