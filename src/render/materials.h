// The fourteen materials of the view: each a record of GL material colours compiled into a
// display list of its own, so a drawing routine switches material with one call_material.
#pragma once
#include <array>
#include <string>

#include "core/command_args.h"

struct Material {
  float specular[3];
  float diffuse[3];
  float ambient[3];
  float shininess;
  float emission[3];
  float alpha;
};

constexpr int kMaterialCount = 14;
extern std::array<Material, kMaterialCount> materials;
extern std::array<unsigned int, kMaterialCount> material_lists;
extern double anaglyph_left_grey, anaglyph_right_grey, anaglyph_saturation;
extern int saved_scmode;

void init_materials();
void build_material_list(int index);
void call_material(int index);
// By the first character of the name; complains and returns false for an unknown one.
bool find_material(const std::string& name, int* index, Material** record);
void set_material_colour(const std::string& which, const std::string& component, int nargs, double r, double g,
                         double b);
void set_material_colour_default(const std::string& which, int nargs, double r, double g, double b);
void set_material_colour_hsv(const std::string& which, int nargs, double hue, double saturation, double value);
void set_material_component_hsv(const std::string& which, const std::string& component, int nargs, double hue,
                                double saturation, double value);
void apply_anaglyph_materials();
void print_material(const std::string& which, int nargs);
void set_material_alpha(const std::string& which, double value);

// Handlers registered with the colour-mode commands.
void matrgb_command(CommandArgs& a);
void mathsv_command(CommandArgs& a);
void material_command(CommandArgs& a);
void smat_command(CommandArgs& a);
void alpha_command(CommandArgs& a);
void lmcolour_command(CommandArgs& a);
