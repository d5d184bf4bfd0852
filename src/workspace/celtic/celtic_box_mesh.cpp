// The Celtic grid on the surface of a box: each face cut into 2 x 2 cells, cells on
// neighbouring faces linked across the box's edges, the whole handed over as a free mesh.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "core/display_requests.h"
#include "core/complain.h"
#include "core/messages.h"
#include "workspace/celtic/celtic.h"

namespace {

struct BoxCell {
  Vec3 corner[4];
  int neighbour[4] = {-1, -1, -1, -1};
  std::uint8_t iden[4] = {0, 0, 0, 0};
};

// Corners within 0.01 of each other in every coordinate are one point. Keys are the corners
// rounded to that grid; a match is looked for in the neighbouring keys too, so points that
// round apart across a grid line are still found.
long long grid_key(long long i, long long j, long long k) { return (i * 73856093LL) ^ (j * 19349663LL) ^ (k * 83492791LL); }

bool same_point(const Vec3& a, const Vec3& b) {
  return std::fabs(a.x - b.x) <= 0.01 && std::fabs(a.y - b.y) <= 0.01 && std::fabs(a.z - b.z) <= 0.01;
}

}  // namespace

void build_celtic_box_mesh(int nargs, int nx, int ny, int nz, int mask) {
  if (nargs != 4) {
    complain(format_text("!%s", "expecting 4 arguments"));
    return;
  }
  if (mask < 1) mask = 63;
  if (nx < 1 || ny < 1 || nz < 1 || static_cast<long long>(nx) * ny + static_cast<long long>(ny) * nz +
                                             static_cast<long long>(nx) * nz > kMaxCelticCells / 2) {
    complain(format_text("!%s", "Hideous values for parameters."));
    return;
  }
  const double X = nx, Y = ny, Z = nz;
  struct Face {
    int bit;
    Vec3 p[4];
    int n, m;
  };
  const Face faces[6] = {
      {16, {{-X, -Y, Z}, {X, -Y, Z}, {X, Y, Z}, {-X, Y, Z}}, ny, nx},
      {32, {{-X, -Y, -Z}, {-X, Y, -Z}, {X, Y, -Z}, {X, -Y, -Z}}, nx, ny},
      {1, {{X, -Y, -Z}, {X, Y, -Z}, {X, Y, Z}, {X, -Y, Z}}, nz, ny},
      {2, {{-X, -Y, -Z}, {-X, -Y, Z}, {-X, Y, Z}, {-X, Y, -Z}}, ny, nz},
      {4, {{-X, Y, -Z}, {-X, Y, Z}, {X, Y, Z}, {X, Y, -Z}}, nx, nz},
      {8, {{-X, -Y, -Z}, {X, -Y, -Z}, {X, -Y, Z}, {-X, -Y, Z}}, nz, nx},
  };
  std::vector<BoxCell> cells;
  for (const Face& f : faces) {
    if (!(mask & f.bit)) continue;
    for (int i = 0; i < f.n; ++i)
      for (int j = 0; j < f.m; ++j) {
        const double u0 = double(i) / f.n, u1 = double(i + 1) / f.n, w0 = double(j) / f.m, w1 = double(j + 1) / f.m;
        Vec3 e0, e1, f0, f1;
        interpolate_vector(e0, f.p[3], f.p[0], u0);
        interpolate_vector(e1, f.p[3], f.p[0], u1);
        interpolate_vector(f0, f.p[2], f.p[1], u0);
        interpolate_vector(f1, f.p[2], f.p[1], u1);
        BoxCell c;
        interpolate_vector(c.corner[0], e1, f1, w0);
        interpolate_vector(c.corner[1], e1, f1, w1);
        interpolate_vector(c.corner[2], e0, f0, w1);
        interpolate_vector(c.corner[3], e0, f0, w0);
        cells.push_back(c);
      }
  }
  // Each side is filed under its rounded start corner; a side of b that runs from a's end
  // corner to a's start corner is the shared side. The pairs are met in the same order as a
  // scan of every pair (a before b, sides in order), so a later match still wins.
  std::unordered_multimap<long long, std::pair<int, int>> by_start;
  auto cell_of = [](double v) { return static_cast<long long>(std::llround(v / 0.01)); };
  for (int b = 0; b < static_cast<int>(cells.size()); ++b)
    for (int s = 0; s < 4; ++s) {
      const Vec3& p = cells[b].corner[(s + 1) % 4];
      by_start.emplace(grid_key(cell_of(p.x), cell_of(p.y), cell_of(p.z)), std::make_pair(b, s));
    }
  for (int a = 0; a < static_cast<int>(cells.size()); ++a)
    for (int k = 0; k < 4; ++k) {
      const Vec3& start = cells[a].corner[k];
      const Vec3& end = cells[a].corner[(k + 1) % 4];
      std::vector<std::pair<int, int>> found;
      const long long ci = cell_of(start.x), cj = cell_of(start.y), ck = cell_of(start.z);
      for (long long di = -1; di <= 1; ++di)
        for (long long dj = -1; dj <= 1; ++dj)
          for (long long dk = -1; dk <= 1; ++dk) {
            auto range = by_start.equal_range(grid_key(ci + di, cj + dj, ck + dk));
            for (auto it = range.first; it != range.second; ++it) {
              const auto [b, s] = it->second;
              if (b <= a) continue;
              if (same_point(start, cells[b].corner[(s + 1) % 4]) && same_point(end, cells[b].corner[s]))
                found.push_back(it->second);
            }
          }
      std::sort(found.begin(), found.end());
      found.erase(std::unique(found.begin(), found.end()), found.end());
      for (const auto& [b, s] : found) {
        cells[a].neighbour[k] = b;
        cells[a].iden[k] = static_cast<std::uint8_t>(s);
        cells[b].neighbour[s] = a;
        cells[b].iden[s] = static_cast<std::uint8_t>(k);
      }
    }
  std::vector<std::uint8_t> record;
  record.reserve(8 + cells.size() * 69);
  record.insert(record.end(), {0, 0, 0, 0, 'M', 'e', 's', 'h'});
  const std::uint32_t n = static_cast<std::uint32_t>(cells.size());
  for (int s = 24; s >= 0; s -= 8) record.push_back(static_cast<std::uint8_t>(n >> s));
  for (const BoxCell& c : cells) append_celtic_mesh_record(record, c.corner, c.neighbour, c.iden, 0);
  print_message(format_text("number of cells is %d\n", static_cast<int>(n)));
  clear_celtic_paths();
  if (std::memcmp(record.data() + 4, "Mesh", 4) != 0) {
    complain("!unknown mesh type");
    return;
  }
  print_message("using new method\n");
  read_celtic_mesh(record.data() + 8, record.size() - 8);
  celtic_grid_type = kCelticMesh;
  request_view_redisplay();
}
