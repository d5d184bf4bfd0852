/*
 * Turns a P7 image file into RGBA bytes, and RGBA bytes into a GL texture. load_pam reads the text
 * header line by line, then the samples as one block, and widens one to four channels to four
 * bytes a pixel. Its pixels and size can go straight to create_mipmapped_texture, whose result is
 * given back through delete_texture. Failure shows as an empty vector in the first case and as
 * texture name 0 in the second.
 */
#include "render/pam_images.h"

#include <GL/gl.h>
#include <GL/glu.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/program_mode.h"
#include "render/window_table.h"

namespace {

// One header line of at most 255 characters; false at the end of the file.
bool read_header_line(std::FILE* f, std::string& line) {
  line.clear();
  int c;
  while ((c = std::fgetc(f)) != EOF && c != '\n') {
    if (line.size() > 255) return false;
    line.push_back(static_cast<char>(c));
  }
  // A last line without a newline still counts as a line; the call after it returns false, which
  // ends the header loop in load_pam.
  return c != EOF || !line.empty();
}

}  // namespace

// width and height are written on success alone, so after an empty result they hold what the
// caller put there.
std::vector<std::uint8_t> load_pam(const std::string& path, int* width, int* height, int alt, double factor) {
  std::vector<std::uint8_t> out;
  std::FILE* f = open_regular_file(path);
  if (!f) {
    complain_with_string("!can't open image `%s'", path.c_str());
    return out;
  }
  std::string line;
  long w = -1, h = -1, depth = -1, maxval = -1;
  bool ok = read_header_line(f, line) && line == "P7", ended = false;
  while (ok && !ended && read_header_line(f, line)) {
    if (line.empty() || line[0] == '#') continue;
    char key[32] = {};
    long value = 0;
    if (line == "ENDHDR") {
      ended = true;
    } else if (std::strncmp(line.c_str(), "TUPLTYPE", 8) == 0) {
      // The value of this key is text, which the number parse below would refuse; DEPTH alone
      // decides how the channels are read.
      continue;
    } else if (std::sscanf(line.c_str(), "%31s %ld", key, &value) == 2) {
      if (std::strcmp(key, "WIDTH") == 0) w = value;
      else if (std::strcmp(key, "HEIGHT") == 0) h = value;
      else if (std::strcmp(key, "DEPTH") == 0) depth = value;
      else if (std::strcmp(key, "MAXVAL") == 0) maxval = value;
      else ok = false;
    } else {
      ok = false;
    }
  }
  // The side limits bound the buffer at 8192 * 8192 * 4 samples, and maxval of at least 1 keeps
  // the division in sample defined.
  ok = ok && ended && w >= 1 && w <= kMaxPamSide && h >= 1 && h <= kMaxPamSide && depth >= 1 && depth <= 4 &&
       maxval >= 1 && maxval <= 65535;
  if (!ok) {
    std::fclose(f);
    complain_with_string("!bad PAM image `%s'", path.c_str());
    return out;
  }
  const int bytes = maxval > 255 ? 2 : 1;
  const std::size_t samples = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * static_cast<std::size_t>(depth);
  std::vector<std::uint8_t> raw(samples * bytes);
  const bool complete = std::fread(raw.data(), 1, raw.size(), f) == raw.size();
  std::fclose(f);
  if (!complete) {
    complain_with_string("!PAM image `%s' ends early", path.c_str());
    return out;
  }
  auto sample = [&](std::size_t k) {
    // Two-byte samples are stored high byte first. The range 0..maxval is stretched to 0..255:
    // with maxval 15 a sample of 7 gives 7 * 255 / 15 = 119. A sample above maxval is cut to 255.
    const long v = bytes == 2 ? (raw[2 * k] << 8 | raw[2 * k + 1]) : raw[k];
    return static_cast<int>(std::min(255L, v * 255 / maxval));
  };
  // The fraction is dropped: alpha 255 with factor 0.5 is 127.5 and is stored as 127.
  auto scaled_alpha = [&](int a) { return static_cast<std::uint8_t>(std::clamp(a * factor, 0.0, 255.0)); };
  const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h);
  out.resize(pixels * 4);
  for (std::size_t p = 0; p < pixels; ++p) {
    const std::size_t s = p * static_cast<std::size_t>(depth);
    int r, g, b, a = 255;
    if (depth <= 2) {
      r = g = b = sample(s);
      if (depth == 2) a = sample(s + 1);
      if (depth == 1 && alt) {
        a = r;
        r = g = b = 255;
      }
    } else {
      r = sample(s);
      g = sample(s + 1);
      b = sample(s + 2);
      if (depth == 4) a = sample(s + 3);
    }
    out[4 * p] = static_cast<std::uint8_t>(r);
    out[4 * p + 1] = static_cast<std::uint8_t>(g);
    out[4 * p + 2] = static_cast<std::uint8_t>(b);
    out[4 * p + 3] = scaled_alpha(a);
  }
  *width = static_cast<int>(w);
  *height = static_cast<int>(h);
  return out;
}

unsigned create_mipmapped_texture(const std::vector<std::uint8_t>& rgba, int width, int height) {
  // GL reads width * height * 4 bytes from the bare pointer, so a shorter vector is turned away
  // here.
  if (!graphics_on || width < 1 || height < 1 || rgba.size() < static_cast<std::size_t>(width) * height * 4) return 0;
  ViewContext in_view;
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // Builds the whole chain of levels; with a mipmapping minification filter a texture that lacks
  // levels is incomplete and is not applied.
  gluBuild2DMipmaps(GL_TEXTURE_2D, GL_RGBA, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
  return name;
}

void delete_texture(unsigned texture) {
  // The 0 of a failed creation may be passed in; it ends here before any GL call.
  if (!graphics_on || texture == 0) return;
  ViewContext in_view;
  GLuint name = texture;
  glDeleteTextures(1, &name);
}
