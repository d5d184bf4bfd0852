// The projected spun surface leaving the program: an Alias SDL bicubic patch (`spsdl`, also
// each frame of a spun movie), a DXF mesh of control vertices (`spdxf`) and a DXF file of
// 3DFACEs (`spface`), both kept for debugging, and the depth-sorted wire-frame PostScript
// drawing of draw style 102. All use the corners as the current rotation and projection map them.
#pragma once
#include <string>
#include <vector>

// spsdl [NAME [PATCH [SHADER]]]: 1 when the file was written.
int write_spun_sdl_patch(const std::string& name, const std::string& patch, const std::string& shader, int argc);
// spdxf [NAME [FLAG]] and spface [NAME]: only while Debug is on.
void write_spun_dxf_mesh(const std::string& name, int plain, int argc);
void write_spun_3dface_dxf(const std::string& name, int argc);

// One line of the wire frame: its depth key and its two projected end points.
struct WireFrameLine {
  double key, x1, y1, x2, y2;
};
// Two lines per visible segment (A-B, then B'-B), sorted by ascending key, equal keys in
// segment order, so that lines further back come first and nearer ones cover them.
std::vector<WireFrameLine> spun_wire_frame_lines();
// Writes "spun-knot.ps": the prologue resources, then one "x1 y1 x2 y2   P" line each.
bool write_spun_wire_frame();

void register_spun_surface_export_commands();
