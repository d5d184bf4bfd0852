// make_skybox: the six faces of the skybox that `special skybox` loads, made at build time:
//   make_skybox FOLDER
// writes up.ppm, dn.ppm, bk.ppm, ft.ppm, lf.ppm and rt.ppm (raw PPM, kSize x kSize) into
// FOLDER. Every pixel is coloured by the direction it looks in, so the faces meet without a
// seam: a sky from a hazy horizon to a deep zenith with a low sun and a layer of soft clouds,
// above a plain ground that fades into the haze. Seen from inside the box with y up, ft looks
// along -z, bk along +z, lf along -x, rt along +x; up's top edge meets bk and dn's top edge ft.
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;

struct V {
  double x, y, z;
};
V operator+(V a, V b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
V operator*(double s, V a) { return {s * a.x, s * a.y, s * a.z}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
V unit(V a) { return (1.0 / std::sqrt(dot(a, a))) * a; }
V mix(V a, V b, double t) { return (1 - t) * a + t * b; }
double smooth(double t) { return t * t * (3 - 2 * t); }

// Value noise on the integer lattice of the plane, smoothly interpolated, and its sum over
// octaves.
double lattice_value(int i, int j) {
  std::uint32_t h = static_cast<std::uint32_t>(i) * 374761393u + static_cast<std::uint32_t>(j) * 668265263u;
  h = (h ^ (h >> 13)) * 1274126177u;
  return ((h ^ (h >> 16)) & 0xffff) / 65535.0;
}
double value_noise(double x, double y) {
  const double fx = std::floor(x), fy = std::floor(y);
  const int i = static_cast<int>(fx), j = static_cast<int>(fy);
  const double u = smooth(x - fx), v = smooth(y - fy);
  const double a = lattice_value(i, j), b = lattice_value(i + 1, j), c = lattice_value(i, j + 1),
               d = lattice_value(i + 1, j + 1);
  return (a * (1 - u) + b * u) * (1 - v) + (c * (1 - u) + d * u) * v;
}
double clouds(double x, double y) {
  double sum = 0, weight = 0.5;
  for (int octave = 0; octave < 5; ++octave, x *= 2.03, y *= 2.03, weight *= 0.5) sum += weight * value_noise(x, y);
  return sum / (1 - std::pow(0.5, 5));
}

V sky_colour(V d) {
  const V zenith{0.16, 0.36, 0.74}, horizon{0.78, 0.85, 0.92}, ground{0.30, 0.35, 0.27}, deep{0.20, 0.23, 0.19};
  const V sun_direction = unit({0.55, 0.32, -0.77});
  if (d.y < 0) {
    // The ground, lost in the haze towards the horizon.
    const V floor = mix(ground, deep, std::min(1.0, -d.y * 1.6));
    return mix(horizon, floor, smooth(std::min(1.0, -d.y * 9)));
  }
  V c = mix(horizon, zenith, std::pow(d.y, 0.55));
  // The cloud layer: a plane above the viewer, thinning towards the horizon.
  const double lift = d.y + 0.08;
  const double density = clouds(2.2 * d.x / lift + 11.0, 2.2 * d.z / lift + 5.0);
  const double cover = smooth(std::clamp((density - 0.50) / 0.22, 0.0, 1.0)) * smooth(std::min(1.0, d.y * 6));
  const double lit = 0.82 + 0.18 * std::max(0.0, dot(d, sun_direction));
  c = mix(c, V{lit, lit, lit * 0.98}, 0.85 * cover);
  // The sun and its glow.
  const double toward = std::max(0.0, dot(d, sun_direction));
  c = c + (0.35 * std::pow(toward, 24) + 1.2 * std::pow(toward, 900)) * V{1.0, 0.9, 0.7};
  return c;
}

V face_direction(int face, double u, double v) {
  switch (face) {
    case 0: return {u, 1, v};     // up
    case 1: return {u, -1, -v};   // dn
    case 2: return {-u, v, 1};    // bk
    case 3: return {u, v, -1};    // ft
    case 4: return {-1, v, -u};   // lf
    default: return {1, v, u};    // rt
  }
}

bool write_face(const std::string& path, int face) {
  std::string bytes = "P6\n" + std::to_string(kSize) + " " + std::to_string(kSize) + "\n255\n";
  for (int row = 0; row < kSize; ++row)
    for (int col = 0; col < kSize; ++col) {
      const double u = (2.0 * col + 1) / kSize - 1, v = 1 - (2.0 * row + 1) / kSize;
      const V c = sky_colour(unit(face_direction(face, u, v)));
      for (double channel : {c.x, c.y, c.z})
        bytes += static_cast<char>(static_cast<unsigned char>(std::lround(255 * std::clamp(channel, 0.0, 1.0))));
    }
  const std::string temporary = path + ".tmp" + std::to_string(::getpid());
  std::ofstream out(temporary, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  out.close();
  return out && std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: make_skybox FOLDER\n";
    return 2;
  }
  static const std::array<const char*, 6> kFaces = {"up.ppm", "dn.ppm", "bk.ppm", "ft.ppm", "lf.ppm", "rt.ppm"};
  for (int face = 0; face < 6; ++face)
    if (!write_face(std::string(argv[1]) + "/" + kFaces[static_cast<std::size_t>(face)], face)) {
      std::cerr << "make_skybox: can't write " << argv[1] << "/" << kFaces[static_cast<std::size_t>(face)] << "\n";
      return 1;
    }
  return 0;
}
