/*
 * Hashes lattice points through a shuffled index table to gradient vectors, blends them into
 * noise, and samples that into a byte volume for OpenGL. Setting a new table size only marks the
 * tables stale; the next noise3 call rebuilds them. The volume builder uses this to give each
 * channel its own period, and leaves the size at 32, that of its last octave.
 */
#include "render/noise_texture.h"

#include <GL/freeglut.h>

#include <cmath>
#include <cstdlib>
#include <utility>

#include "core/program_mode.h"

namespace {
constexpr int kMaxTable = 256;
int table_size = 32;
bool rebuild = true;
int p[2 * kMaxTable + 2];
double g1[2 * kMaxTable + 2];
double g2[2 * kMaxTable + 2][2];
double g3[2 * kMaxTable + 2][3];

void normalise(double* v, int n) {
  double s = 0;
  for (int k = 0; k < n; ++k) s += v[k] * v[k];
  s = std::sqrt(s);
  // A zero vector stays zero rather than being divided by its length.
  if (s > 0)
    for (int k = 0; k < n; ++k) v[k] /= s;
}

double fade(double t) { return t * t * (3.0 - 2.0 * t); }
double lerp(double w, double a, double b) { return a + w * (b - a); }
}  // namespace

void set_noise_table_size(int size) {
  // A power of two shares no bit with the number below it: 8 & 7 is 0 and passes, 12 & 11 is 8 and
  // is refused. noise3 needs this because it wraps with a mask. A refused size leaves the tables
  // as they are.
  if (size < 2 || size > kMaxTable || (size & (size - 1))) return;
  if (size != table_size) rebuild = true;
  table_size = size;
}

void init_noise_tables() {
  const int b = table_size;
  // The C library's generator: the tables are those of the system's rand after this seed.
  std::srand(30757);
  // With b = 4 the draws are multiples of 0.25 from -1 to 0.75. Each one advances the generator,
  // so adding, dropping or moving a draw changes the tables that follow.
  auto draw = [b] { return static_cast<double>(std::rand() % (2 * b) - b) / b; };
  for (int i = 0; i < b; ++i) {
    p[i] = i;
    g1[i] = draw();
    for (double& v : g2[i]) v = draw();
    normalise(g2[i], 2);
    for (double& v : g3[i]) v = draw();
    normalise(g3[i], 3);
  }
  for (int i = b - 1; i > 0; --i) std::swap(p[i], p[std::rand() % b]);
  // Repeating the entries past b lets noise3 add a permuted index and a lattice coordinate, both
  // below b, without wrapping the sum.
  for (int i = 0; i < b + 2; ++i) {
    p[b + i] = p[i];
    g1[b + i] = g1[i];
    for (int k = 0; k < 2; ++k) g2[b + i][k] = g2[i][k];
    for (int k = 0; k < 3; ++k) g3[b + i][k] = g3[i][k];
  }
  rebuild = false;
}

double noise3(const double point[3]) {
  if (rebuild) init_noise_tables();
  const int mask = table_size - 1;
  int b0[3], b1[3];
  double r0[3], r1[3];
  for (int k = 0; k < 3; ++k) {
    // Above -4096 the offset makes the value positive, so the cast rounds down: -0.25 becomes
    // 4095.75, cell 4095 and fraction 0.75. Being a multiple of every permitted size, it leaves
    // the lattice unshifted.
    const double t = point[k] + 4096.0;
    const int whole = static_cast<int>(t);
    b0[k] = whole & mask;
    b1[k] = (b0[k] + 1) & mask;
    r0[k] = t - whole;
    r1[k] = r0[k] - 1.0;
  }
  const int i = p[b0[0]], j = p[b1[0]];
  const int b00 = p[i + b0[1]], b10 = p[j + b0[1]], b01 = p[i + b1[1]], b11 = p[j + b1[1]];
  const double sx = fade(r0[0]), sy = fade(r0[1]), sz = fade(r0[2]);
  auto at = [](int index, double x, double y, double z) {
    const double* g = g3[index];
    return x * g[0] + y * g[1] + z * g[2];
  };
  auto plane = [&](int bz, double rz) {
    const double a = lerp(sx, at(b00 + bz, r0[0], r0[1], rz), at(b10 + bz, r1[0], r0[1], rz));
    const double b = lerp(sx, at(b01 + bz, r0[0], r1[1], rz), at(b11 + bz, r1[0], r1[1], rz));
    return lerp(sy, a, b);
  };
  return lerp(sz, plane(b0[2], r0[2]), plane(b1[2], r1[2]));
}

std::vector<std::uint8_t> make_noise_texture_data() {
  constexpr int s = kNoiseTextureSize;
  std::vector<std::uint8_t> volume(static_cast<std::size_t>(s) * s * s * 4);
  double amplitude = 0.5;
  int frequency = 4;
  for (int channel = 0; channel < 4; ++channel, frequency *= 2, amplitude *= 0.5) {
    set_noise_table_size(frequency);
    // At frequency 4 the step is 1/16, so 64 texels cover 4 cells, exactly one table period.
    const double step = 1.0 / (s / frequency);
    std::size_t texel = 0;
    for (int i = 0; i < s; ++i)
      for (int j = 0; j < s; ++j)
        for (int k = 0; k < s; ++k, ++texel) {
          const double q[3] = {i * step, j * step, k * step};
          // Noise 0 gives 64 in the first channel and 8 in the last.
          volume[4 * texel + static_cast<std::size_t>(channel)] =
              static_cast<std::uint8_t>((noise3(q) + 1.0) * amplitude * 128.0);
        }
  }
  return volume;
}

void upload_noise_texture() {
  if (!graphics_on) return;
  std::vector<std::uint8_t> volume = make_noise_texture_data();
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_S, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_T, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_WRAP_R, GL_REPEAT);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_3D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexImage3D(GL_TEXTURE_3D, 0, GL_RGBA8, kNoiseTextureSize, kNoiseTextureSize, kNoiseTextureSize, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, volume.data());
}
