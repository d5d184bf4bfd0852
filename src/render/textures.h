// One 2-D texture over the tubes: its pixels come from a checkerboard, a copy of the view, an
// image file or the painted image of `teximage`; `texture` chooses the source, how it is
// combined with the lit colour, how its coordinates are made and the per-component repeats.
// create_mipmapped_texture is the one way pixel arrays become GL textures.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

extern int texture_on;
extern double texture_alpha;  // scale on the alpha of PAM pixels as they are read
extern int texture_generation_mode;  // 16 environment, 2 normal, 8 eye, 4 object

// The painted image: RGB bytes, row 0 first (it becomes the texture's bottom row).
struct TextureImage {
  std::vector<std::uint8_t> pixels;
  int width = 0;
  int height = 0;
  std::string name = "not set";
  bool filled = false;
};
extern TextureImage texture_image;

// A new texture name, left bound, with every mipmap level built from the pixels (format
// GL_RGB or GL_RGBA); the caller keeps the pixels. 0 without graphics.
unsigned int create_mipmapped_texture(const std::uint8_t* pixels, int width, int height, unsigned int format);
unsigned int create_mipmapped_rgb_texture(const std::uint8_t* pixels, int width, int height);

bool make_checkerboard_texture(int width, int height, int count);
// Pending pixels from a file: ".pix" and ".pam" (any case) by their readers, anything else
// as a raw PNM with ".ppm" added unless present.
bool load_texture_file(std::string& path);
bool set_texture_application_mode(const std::string& word);
bool set_texture_generation_mode(const std::string& word);
void set_texture_repeats(int u, int v, int count);
// The painted image's size: "!one or more bad values!" below 5 a side or above 10,000,000 pixels.
bool set_texture_image_size(TextureImage& image, int width, int height);
// Paints rows first..last (any order); "!a bad value found (%d) for row number" outside.
bool paint_texture_image_rows(TextureImage& image, int row1, int row2, int red, int green, int blue);
// The painted image as a raw PPM (row 0 first) through a temporary file.
bool write_texture_image(const TextureImage& image, const std::string& name);

// The scene's texture switch: 2-D texturing on with the bound texture while texture_on.
void begin_scene_texture();
void end_scene_texture();

void register_texture_commands();
