/*
 * Keeps the list that owns the scenery objects and the operations on it: making, placing, moving,
 * sorting and deleting. A new object first copies the current settings, then placement adds its
 * position and flags. An attached object's position is derived again from the bead, component or
 * text object it rides on whenever update_scenery_position runs, and scenery_sort reads that
 * stored position, so the update has to come before the sort. Meshes are shared through use
 * counts, while a quad's texture belongs to its one object.
 */
#include "extras/scenery.h"

#include <algorithm>
#include <cmath>

#include "core/argument_values.h"
#include "core/clock.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/knot_store.h"
#include "core/parameters.h"
#include "extras/groups.h"
#include "extras/scenery_command.h"
#include "physics/force_terms.h"
#include "render/camera.h"
#include "render/pam_images.h"
#include "render/view_rotation.h"

// Never destroyed: freeing its objects at exit would reach GL and the loader after they ended.
std::vector<std::unique_ptr<SceneryEntity>>& scenery_list = *new std::vector<std::unique_ptr<SceneryEntity>>;
ScenerySettings scenery_settings;
bool scenery_visible = false;
bool scenery_has_active = false;
bool scenery_depth_sort = true;
double scenery_alpha = 1.0;
unsigned scenery_id_counter = 0;
SceneryHooks scenery_hooks;

// The object gives back its one use of the mesh. The loader's cache points at a mesh without
// holding a use, so it is forgotten here as well; otherwise the next load of the same name could
// pick up a freed mesh.
SceneryEntity::~SceneryEntity() {
  if (kind == kSceneryMesh && mesh) {
    release_eobj(mesh);
    forget_scenery_cache();
  }
  if (kind == kSceneryQuad && texture) delete_texture(texture);
}

// The list owns the object; the pointer returned stays valid while the list is reordered, because
// only the owning pointers move, and ends when the object is deleted.
SceneryEntity* new_scenery_entity(int kind, unsigned flags) {
  auto object = std::make_unique<SceneryEntity>();
  const ScenerySettings& s = scenery_settings;
  object->kind = kind;
  object->id = scenery_id_counter++;
  object->group = s.group;
  object->priority = s.priority;
  object->flags = flags | (s.dynamics ? kSceneryDynamic : 0u);
  object->rolling = s.rolling;
  object->scale = object->target_scale = s.default_scale;
  object->grow_rate = s.grow_rate;
  object->shrink_rate = s.shrink_rate;
  object->creation_time = object->last_roll_time = seconds_since_start();
  object->offset = s.offset;
  scenery_list.push_back(std::move(object));
  return scenery_list.back().get();
}

bool settle_scenery_attachment(SceneryPlacement& p, double t, const char* component_refusal,
                               const char* bead_refusal) {
  // With 50 beads an arclength of 0.25 becomes bead parameter 12.5, giving index 12 and fraction
  // 0.5 below. From here on the object counts as bead-attached, so no later step meets the
  // arclength flag.
  if (p.attachment == kSceneryArclength) {
    p.attachment = kSceneryBead;
    t *= bead_count;
  }
  p.index = static_cast<int>(std::floor(t));
  p.fraction = t - p.index;
  if ((p.attachment & (kSceneryBcomp | kSceneryEcomp | kSceneryCmcomp)) &&
      (p.index < 0 || p.index > component_capacity)) {
    complain_with_int(component_refusal, p.index);
    return false;
  }
  if ((p.attachment & kSceneryBead) && (p.index < 0 || p.index > bead_capacity)) {
    complain_with_int(bead_refusal, p.index);
    return false;
  }
  return true;
}

void place_scenery_entity(SceneryEntity& o, const SceneryPlacement& p) {
  o.position = p.position;
  // Flags are only added, never cleared, so this expects an object that has no attachment or
  // orientation bits yet.
  o.flags |= p.attachment;
  if (p.by_coordinates && scenery_settings.movable) o.flags |= kSceneryMovable;
  o.index = p.index;
  o.fraction = p.fraction;
  if (p.four_d) {
    o.flags |= kScenery4d;
    std::copy(p.point4, p.point4 + 4, o.point4);
    if (scenery_hooks.project_4d) scenery_hooks.project_4d(o.position, p.point4[0], p.point4[1], p.point4[2], p.point4[3]);
  }
  o.flags |= scenery_settings.orientation_mode;
}

void delete_scenery_entity(SceneryEntity* object) {
  auto it = std::find_if(scenery_list.begin(), scenery_list.end(), [&](const auto& p) { return p.get() == object; });
  if (it != scenery_list.end()) scenery_list.erase(it);
}

void delete_all_scenery() {
  // Popped one at a time, so that a destructor's hook sees a consistent list.
  while (!scenery_list.empty()) scenery_list.pop_back();
}

unsigned attachment_kind_quietly(const std::string& word) {
  static const struct {
    const char* word;
    unsigned kind;
  } kWords[] = {{"bcomp", kSceneryBcomp}, {"ecomp", kSceneryEcomp},         {"cmcomp", kSceneryCmcomp},
                {"bead", kSceneryBead},   {"arclength", kSceneryArclength}, {"txt", kSceneryTxt}};
  // The first fitting entry wins, so an abbreviation that fits both bcomp and bead means bcomp.
  // Reordering the table changes what short words mean.
  for (const auto& w : kWords)
    if (match_option(word, w.word)) return w.kind;
  return 0;
}

unsigned attachment_kind_from_word(const std::string& word) {
  const unsigned kind = attachment_kind_quietly(word);
  if (!kind) complain("!Unknown option, try one of:  bead  bcomp  ecomp  arclength  txt");
  return kind;
}

bool add_scenery_object_from_string(const std::string& text, unsigned eobj_flags) {
  std::unique_ptr<eOBJ> mesh = read_eobj(text, eobj_flags, scenery_alpha);
  if (!mesh) return false;
  if (mesh->flags & kEobjActive) scenery_has_active = true;
  // Made only after the text has been read, so a failed read leaves the list and the id counter as
  // they were.
  SceneryEntity* object = new_scenery_entity(kSceneryMesh, 0);
  object->mesh = mesh.release();
  object->mesh->use_count = 1;
  return true;
}

void move_scenery_to_bead(int bead) {
  // Only the first bead-attached object in the current list order moves, and it keeps its
  // fraction.
  for (auto& p : scenery_list)
    if (p->flags & kSceneryBead) {
      p->index = bead;
      request_view_redisplay();
      return;
    }
}

// The offset is subtracted: an object at x = 5 goes to x = 3 for an offset of 2. Only objects
// placed by coordinates while the movable setting was on carry the flag.
void shift_attached_scenery(const Vec3& offset) {
  for (auto& p : scenery_list)
    if (p->flags & kSceneryMovable) subtract_vector(p->position, p->position, offset);
}

bool point_inside_scenery(const Vec3& point) {
  for (const auto& p : scenery_list)
    if (p->kind == kSceneryMesh && p->mesh && eobj_box_contains(*p->mesh, point)) return true;
  return false;
}

bool rasterise_scenery_object(unsigned id, int value, std::uint8_t* grid, int n, const IVec3& origin) {
  for (const auto& p : scenery_list) {
    if (p->id != id) continue;
    if (p->kind != kSceneryMesh || !p->mesh) {
      complain_with_int("!scenery object #%d is not of the right kind", id);
      return false;
    }
    return rasterise_eobj(*p->mesh, value, grid, n, origin);
  }
  complain_with_int("!no scenery with ID number %d", id);
  return false;
}

void delete_scenery_group(int group) {
  std::vector<std::unique_ptr<SceneryEntity>> kept;
  std::vector<std::unique_ptr<SceneryEntity>> dropped;
  // During this loop the list holds emptied pointers. The dropped objects are therefore destroyed
  // only after the list has been replaced by the kept ones, which stay in their old order.
  for (auto& p : scenery_list) (p->group == group ? dropped : kept).push_back(std::move(p));
  scenery_list = std::move(kept);
  dropped.clear();
}

void scenery_dynamics_step() {
  double x[3], up[3], z[3];
  get_view_axes(x, up, z);
  for (auto& p : scenery_list) {
    if (!(p->flags & kSceneryDynamic)) continue;
    Vec3 f;
    elec_force_at_point(f, p->position);
    // The drift is the force times par0 and is set afresh at each step, so it does not build up
    // like a velocity.
    mult_vector(p->drift, f, par::par0);
    add_vector(p->position, p->position, p->drift);
    for (int k = 0; k < 3; ++k) p->position[k] += up[k] * par::par1;
  }
}

bool scenery_attachment_taken(unsigned kind, int index) {
  // Compares whole indices without the fraction: parameters 12.0 and 12.9 both count as bead 12.
  for (const auto& p : scenery_list)
    if ((p->flags & kSceneryAttachmentMask) == kind && p->index == index) return true;
  return false;
}

bool update_scenery_position(SceneryEntity& o, double now, int* attachment_bead) {
  *attachment_bead = 0;
  const unsigned attachment = o.flags & kSceneryAttachmentMask;
  // Placement accepts an index up to the table's capacity, so the number of components present now
  // has to be tested on every call. An object whose component is absent stays in the list and can
  // show again later.
  const bool component_ok = o.index >= 0 && o.index < component_count;
  switch (attachment) {
    case kSceneryBcomp:
    case kSceneryEcomp:
      if (!component_ok) return false;
      *attachment_bead = attachment == kSceneryBcomp ? component_table[o.index].first : component_table[o.index].last;
      o.position = bead_positions[*attachment_bead];
      break;
    case kSceneryBead: {
      if (o.index < 0 || o.index >= bead_count) return false;
      const Vec3 &a = bead_positions[o.index], &b = bead_positions[bead_next[o.index]];
      for (int k = 0; k < 3; ++k) o.position[k] = (1 - o.fraction) * a[k] + o.fraction * b[k];
      *attachment_bead = o.index;
      break;
    }
    case kSceneryTxt: {
      double p[3] = {0, 0, 0};
      if (scenery_hooks.txt_position) scenery_hooks.txt_position(p, o.index);
      o.position = Vec3{p[0], p[1], p[2]};
      break;
    }
    case kSceneryCmcomp: {
      if (!component_ok) return false;
      const ComponentRecord& c = component_table[o.index];
      Vec3 sum;
      // The beads of a component lie in one unbroken index range with both ends included: 10 to 14
      // is five beads, hence the + 1 in the divisor.
      for (int i = c.first; i <= c.last; ++i) add_vector(sum, sum, bead_positions[i]);
      mult_vector(o.position, sum, 1.0 / (c.last - c.first + 1));
      break;
    }
    default:
      break;
  }
  if ((o.flags & kScenery4d) && scenery_hooks.project_4d)
    scenery_hooks.project_4d(o.position, o.point4[0], o.point4[1], o.point4[2], o.point4[3]);
  // An unattached object keeps its position between calls, so the drops in y add up. The time of
  // the last roll must advance with each drop, or the same distance would be taken off twice.
  if (o.rolling && group_exists(o.group_index)) {
    o.position.y -= group_roll_distance(o.group_index, o.last_roll_time);
    o.last_roll_time = now;
  }
  return true;
}

void scenery_sort() {
  for (auto& p : scenery_list) {
    double window[3];
    project_to_window(window, p->position.data());
    p->window = Vec3{window[0], window[1], window[2]};
    if (p->kind != kSceneryMesh) continue;
    if (!p->mesh) {
      if (par::Debug) std::fputs("NULL pointer in scenery_sort()!\n", stderr);
      continue;
    }
    if (p->mesh->entities.empty()) {
      if (par::Debug) std::fputs("NULL pointer (first_entity) in scenery_sort()!\n", stderr);
      continue;
    }
    // Larger z sorts first, so this value brings opaque untextured meshes to the front of the
    // drawing order. Only the mesh's first entity is asked for its texture.
    if (p->mesh->entities.front().texture == 0 && !(p->mesh->flags & kEobjTranslucent)) p->window.z = 100000.0;
  }
  if (scenery_list.size() < 2) return;
  // The stable sort leaves objects with equal depth and priority in their present order, so they
  // do not swap places from one call to the next.
  std::stable_sort(scenery_list.begin(), scenery_list.end(), [](const auto& a, const auto& b) {
    if (a->window.z != b->window.z) return a->window.z > b->window.z;
    return a->priority > b->priority;
  });
}
