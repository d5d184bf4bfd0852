// DXF surface output: `pfdxf` writes every quad of the tubes as a 3DFACE entity, `pgdxf` as a
// closed 3-D polyline; both straighten the closed tubes' twist first (with `smart` on), so the
// exported surface has no seam.
#pragma once
#include <string>

// FILE ("knot" when argc is 0) gets ".dxf" unless it ends so; a prefix of "broken" as option
// (or a broken draw method in use) writes the broken surface.
void write_3dface_dxf_file(const std::string& name, const std::string& option, int argc);
// FILE gets ".dxf" appended in every case ("knot.dxf" when argc is 0); the header comes from
// the resource file "PolygonDXF".
void write_polyline_dxf_file(const std::string& name, const std::string& option, int argc);
// One 3DFACE of surface_quad into geometry_output_file (the 4-D surface writer calls it too).
void write_dxf_3dface();

void register_dxf_commands();
