// The view's fixed-function lights, the `light' command, and `glop', a handful of global
// GL options (polygon mode, shade model, culling, silhouettes, tessellation rule).
#pragma once
#include <string>
#include <vector>

struct Light {
  float ambient[4];
  float diffuse[4];
  float specular[4];
  float position[4];
  int on;
};

extern std::vector<Light> lights;
extern int light_count;
extern int current_light;
extern int twosided_workaround;
// The winding rule of the filled faces' tessellator (0 to 4), set by `glop tess'.

void init_lights();
void switch_light(int index, int on);
void run_light_command(const std::string& option, const std::string& word2, int int2, int int3, int argc,
                       const double reals[4]);
void set_gl_option(const std::string& option, const std::string& word2, int int2, int argc);
void print_light_definition(int index);
void set_light_model(const std::string& word);
void desaturate_lights();
void brighten_lights(double amount);
void register_light_commands();
