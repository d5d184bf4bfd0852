// OBJ export: `export` writes the mesh tubes of the link as a Wavefront OBJ file, optionally
// with an MTL file that gives each component its colour, sized in a chosen unit and turned so
// that the link's z axis becomes the file's up axis. The mesh comes from the mesh-tube
// generator through callbacks of this file, which keep one ring per band of quads.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "core/vectors.h"

// The sticky settings of `export` (untouched by `reset`).
struct ObjExportSettings {
  int up_axis = 2;  // the file axis that receives the link's z axis: 0 x, 1 y, 2 z
  bool materials = false;
  int size_unit = 0;  // 0 no sizing; 1 m, 2 cm, 3 mm, 4 ft, 5 in
  double target_size = 0;
  std::string mtl_file_name;
};
extern ObjExportSettings obj_export_settings;

// One collected component: its vertex block is its first ring followed by the new ring of
// every band, nseg + quads points.
struct ObjComponentInfo {
  std::string name;
  int closed = 0;
  int bead_count = 0;
  int nseg = 0;
  int ncur = 0;
  double twist = 0;
  std::uint32_t offset = 0;
  std::uint32_t quads = 0;
  std::vector<std::uint32_t> cap_triangles;  // ring-point indices, three per triangle
};

// "none" switches sizing off; otherwise NUMBER UNIT (such as "10cm"). False after a complaint,
// leaving the earlier sizing.
bool parse_export_size(const std::string& word);
// Collects every component's mesh tube; false (after "nothing to export") without components.
bool collect_obj_mesh(std::vector<Vec3>& points, std::vector<ObjComponentInfo>& components);
// The collected mesh as OBJ text (raw: zero-based indices, no "v", "g" or "usemtl" words, the
// point count first), scaled by `scale`, with the MTL blocks to `mtl` when it is given.
void write_obj_mesh(std::FILE* out, std::FILE* mtl, bool raw, double scale, const std::vector<Vec3>& points,
                    const std::vector<ObjComponentInfo>& components);
// The whole export of `export FILE`: both files are complete or neither is written.
void export_obj_file(const std::string& name);

void register_export_commands();
