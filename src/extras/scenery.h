// Scenery objects: props beside the knot (meshes, snapshot billboards, component-group
// figures), placed at coordinates or riding on a bead, a component or a text object. This
// file holds the object record, the object list and the operations other features call; the
// loader and the command live in scenery_command.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/vectors.h"
#include "extras/eobj.h"

// Flag bits of an object.
constexpr unsigned kSceneryBillboard = 0x1, kSceneryBcomp = 0x2, kSceneryEcomp = 0x4, kSceneryBead = 0x8,
                   kSceneryTxt = 0x10, kSceneryConstantSize = 0x20, kSceneryOrientation = 0x40,
                   kSceneryYOrientation = 0x80, kSceneryWalk = 0x100, kSceneryTesting = 0x200, kScenery4d = 0x400,
                   kSceneryArclength = 0x800, kSceneryCmcomp = 0x1000, kSceneryMovable = 0x2000,
                   kSceneryDynamic = 0x8000;
constexpr unsigned kSceneryAttachmentMask = 0x181e;
constexpr unsigned kSceneryOrientationMask = 0x3c1;

// Kinds of objects.
constexpr int kSceneryQuad = 1, kSceneryMesh = 2, kSceneryGroup = 3;

struct SceneryEntity {
  unsigned texture = 0;   // kind 1: the snapshot's texture (owned)
  eOBJ* mesh = nullptr;   // kind 2: one use of a shared mesh
  int group_index = 0;
  unsigned flags = 0;
  int kind = 0;
  int index = 0;
  double fraction = 0;
  unsigned id = 0;
  int group = 0;
  int priority = 0;
  bool rolling = false;
  double scale = 1, target_scale = 1;
  double grow_rate = 1, shrink_rate = 1;
  double rotation_rate = 0, rotation_phase = 0;
  double creation_time = 0, last_roll_time = 0;
  Vec3 home, position, drift;
  Vec3 axis{0, 0, 1};
  double point4[4] = {0, 0, 0, 0};
  Vec3 window;
  Vec3 offset;
  ~SceneryEntity();
};

// The object list in drawing order (the depth sort reorders it).
extern std::vector<std::unique_ptr<SceneryEntity>>& scenery_list;

// Settings new objects copy, and the global flags.
struct ScenerySettings {
  int group = 0, priority = 0;
  double default_scale = 1, grow_rate = 1, shrink_rate = 1;
  Vec3 offset;
  unsigned orientation_mode = 0;
  bool dynamics = false, rolling = false, movable = false;
};
extern ScenerySettings scenery_settings;
extern bool scenery_visible;
extern bool scenery_has_active;
extern bool scenery_depth_sort;
// The alpha of meshes read (1 opaque).
extern double scenery_alpha;
extern unsigned scenery_id_counter;

// Features on other floors the scenery reaches through these (the shell installs them).
struct SceneryHooks {
  void (*txt_position)(double out[3], int id) = nullptr;
  void (*project_4d)(Vec3& out, double x, double y, double z, double w) = nullptr;
};
extern SceneryHooks scenery_hooks;

// Where a new object goes, as the loader and the group objects work it out.
struct SceneryPlacement {
  Vec3 position;
  unsigned attachment = 0;
  int index = 0;
  double fraction = 0;
  bool by_coordinates = false, four_d = false;
  double point4[4] = {0, 0, 0, 0};
};
// The attachment index from the parameter t: "arclength" becomes a bead attachment at
// t * bead count; index = floor(t), fraction = the rest. Component attachments need an index
// in 0..component capacity, bead ones in 0..bead capacity; false after the refusal given
// (formats with the index as their one number).
bool settle_scenery_attachment(SceneryPlacement& p, double t, const char* component_refusal,
                               const char* bead_refusal);
// Gives a new object its position, attachment, movability, 4-D point and the orientation mode.
void place_scenery_entity(SceneryEntity& o, const SceneryPlacement& p);

SceneryEntity* new_scenery_entity(int kind, unsigned flags);
void delete_scenery_entity(SceneryEntity* object);
void delete_all_scenery();
// The attachment value of a word (prefix matching); 0 after a complaint.
unsigned attachment_kind_from_word(const std::string& word);
// The same without the complaint (0 for a word that is no attachment word).
unsigned attachment_kind_quietly(const std::string& word);
// Adds a kind-2 object from EOBJ text at the origin; false when the text does not read.
bool add_scenery_object_from_string(const std::string& text, unsigned eobj_flags);
void move_scenery_to_bead(int bead);
void shift_attached_scenery(const Vec3& offset);
bool point_inside_scenery(const Vec3& point);
bool rasterise_scenery_object(unsigned id, int value, std::uint8_t* grid, int n, const IVec3& origin);
void delete_scenery_group(int group);
void scenery_dynamics_step();
bool scenery_attachment_taken(unsigned kind, int index);
// The per-frame position rule: false when the object is attached to something that does not
// exist (it is not drawn this frame). attachment_bead receives the bead for the orientation.
bool update_scenery_position(SceneryEntity& object, double now, int* attachment_bead);
// Depth sort: opaque untextured meshes first, then larger depth, then larger priority.
void scenery_sort();
