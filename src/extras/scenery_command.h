// The scenery loader (mesh objects from EOBJ files or from the current link, placed at
// coordinates, in 4-D, between beads or attached to the knot, with a cached copy of the last
// file read and one resident mesh) and the `scenery` command that drives every scenery feature.
#pragma once
#include <string>

#include "core/command_args.h"
#include "core/vectors.h"

// Loader settings that are not settings of new objects.
struct SceneryLoaderSettings {
  bool avoidance = false;
  double display_scale = 1;
  unsigned eobj_flags = 0;
  double eobj_colour[3] = {1, 1, 1};
  double test_matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};
extern SceneryLoaderSettings scenery_loader;
// The tube mesh of the one-component link as EOBJ text (zero-based faces); the surface
// writers install it.
extern std::string (*scenery_tube_mesh_text_hook)();

// The loader: 1 when an object was added, 0 when not (after a complaint or notice).
int load_scenery_object(const std::string& lead, const std::string& name, const std::string& option, int option_int,
                        int count, double x, double y, double z, double w, double t1, double t2);
int add_scenery_at_point(const std::string& name, const Vec3& point);
// The mesh shipped for the markers of lattice sites ("site-marker.eobj" on the read path).
extern const char* const kSiteMarkerMesh;
// A marker at a point: a name beginning with "|" stands for the resident mesh, which is the
// shipped marker mesh when the user has made none resident. 1 when an object was added.
int add_site_marker_at_point(const std::string& name, const Vec3& point);
void load_scenery_list_file(const std::string& name);
bool save_scenery_eobj(const std::string& file, const std::string& name, int count);
void list_scenery();
void scenery_init();
// Forgets the mesh of the last file read (its objects keep their uses).
void forget_scenery_cache();
void scenery_command(CommandArgs& a);
void register_scenery_commands();
