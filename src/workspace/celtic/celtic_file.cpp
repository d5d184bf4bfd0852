// The CELT section of the native knot file: the designer's grid in one of four layouts (rows
// and columns, with a shape, with six affine numbers kept, or free cells). The section is read
// and checked whole before anything changes; the grid is replaced only when the file loads.
#include <cstdint>
#include <cstring>
#include <memory>

#include "core/display_requests.h"
#include "core/complain.h"
#include "core/messages.h"
#include "knotio/knot_bytes.h"
#include "knotio/native_knot_file.h"
#include "workspace/celtic/celtic.h"

namespace {

// Converts between the grid and a byte layout with the high byte first. Reading a section goes
// from read_CELT through the length checks into a PendingGrid, and a queued step later hands that
// to install_pending, which is where the global grid changes. read_celtic_mesh takes the shorter
// way and installs a mesh at once. Writing runs the other way, and celtic_cell_byte and
// apply_cell_byte must agree on the meaning of each bit.
constexpr std::size_t kMeshRecordBytes = 69;

// Built by shifts, so the result does not depend on the byte order of the machine: bytes 0, 0, 1,
// 2 give 258.
std::uint32_t get_u32(const std::uint8_t* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}
float get_f32(const std::uint8_t* p) {
  const std::uint32_t u = get_u32(p);
  float f = 0;
  // Copying the bits through memcpy reinterprets them without breaking the aliasing rules; float
  // must be 32 bits wide.
  std::memcpy(&f, &u, 4);
  return f;
}
void put_u32(std::vector<std::uint8_t>& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<std::uint8_t>(v >> s));
}
void put_f32(std::vector<std::uint8_t>& out, double v) {
  // Coordinates are narrowed to float here, so a saved grid can differ from the one in memory in
  // the last digits.
  const float f = static_cast<float>(v);
  std::uint32_t u = 0;
  std::memcpy(&u, &f, 4);
  put_u32(out, u);
}

// The low four bits are secondary breaks and the high four primary ones: 33 is 1 + 32, which sets
// sbreak[0] and pbreak[1]. Bits only ever set breaks, so the cell must start without them. A
// primary break is also copied to the neighbour, while a secondary one is set on this cell alone.
void apply_cell_byte(int cell, std::uint8_t byte) {
  CelticCell& c = celtic_cells[cell];
  if (byte == 255) {
    c.active = 0;
    return;
  }
  for (int k = 0; k < 4; ++k) {
    if (byte & (1 << k)) c.sbreak[k] = 1;
    if (byte & (16 << k)) {
      c.pbreak[k] = 1;
      if (c.neighbour[k] >= 0) {
        // iden is about to index the neighbour's four sides, so a value outside 0 to 3 must stop
        // here.
        if (c.iden[k] < 0 || c.iden[k] > 3) {
          complain(format_text("!bad value p->iden [%d] = %d", k, c.iden[k]));
          return;
        }
        celtic_cells[c.neighbour[k]].pbreak[c.iden[k]] = 1;
      }
    }
  }
}

// The cells of a "Mesh" body, checked whole: false (after a complaint) leaves out untouched.
bool parse_celtic_mesh(const std::uint8_t* data, std::size_t size, std::vector<CelticCell>& out,
                       std::vector<std::uint8_t>& bytes) {
  if (size < 4) {
    complain("!error reading CELT section");
    return false;
  }
  const std::int32_t n = static_cast<std::int32_t>(get_u32(data));
  if (n < 1) {
    complain(format_text("!bad value of %d for number of cells\n", n));
    return false;
  }
  // The count is limited before it is multiplied by the record size. Extra bytes after the last
  // record pass here; read_CELT has already demanded an exact length.
  if (n > kMaxCelticCells || size - 4 < static_cast<std::size_t>(n) * kMeshRecordBytes) {
    complain("!error reading CELT section");
    return false;
  }
  std::vector<CelticCell> cells(static_cast<std::size_t>(n));
  // Unlike out, bytes is overwritten even if a later cell is refused, so callers may use it only
  // after success.
  bytes.assign(static_cast<std::size_t>(n), 0);
  const std::uint8_t* p = data + 4;
  for (int i = 0; i < n; ++i, p += kMeshRecordBytes) {
    CelticCell& c = cells[i];
    for (int k = 0; k < 4; ++k) {
      // Each corner takes 16 bytes, three floats and the neighbour across side k. Four of these,
      // four iden bytes at 64 to 67 and the cell byte at 68 make the 69 bytes of a record.
      const std::uint8_t* q = p + 16 * k;
      set_vector(c.corner[k], get_f32(q), get_f32(q + 4), get_f32(q + 8));
      const std::int32_t nb = static_cast<std::int32_t>(get_u32(q + 12));
      const std::int8_t id = static_cast<std::int8_t>(p[64 + k]);
      // Links that point outside the mesh or to no side would send the tracing nowhere.
      if (nb < -1 || nb >= n || id < 0 || id > 3) {
        complain(format_text("!bad neighbour of cell %d in CELT mesh", i));
        return false;
      }
      c.neighbour[k] = nb;
      c.iden[k] = id;
    }
    compute_celtic_cell_geometry(c);
    c.active = 1;
    bytes[i] = p[68];
  }
  out.swap(cells);
  return true;
}

// Everything one section yields, held apart from the global grid. The defaults stand for fields
// that a layout does not carry: a rectangle, no inner radius and the identity for the affine
// numbers.
struct PendingGrid {
  std::uint32_t type = 0;
  std::int32_t rows = 0, cols = 0;
  std::uint32_t shape = kCelticRect;
  double inner = 0.0;
  std::array<double, 6> affine{1, 0, 0, 0, 1, 0};
  std::vector<std::uint8_t> bytes;
  std::vector<CelticCell> mesh;
  // Set for a mesh whose count is below one; installing it then changes the grid type but keeps
  // the cells.
  bool mesh_refused = false;
};

void install_mesh(std::vector<CelticCell>& cells, const std::vector<std::uint8_t>& bytes) {
  clear_celtic_paths();
  // The old paths are cleared before the swap and the hover and tracing position after it, because
  // all of them hold numbers of old cells. Afterwards the caller's vector holds the old grid.
  celtic_cells.swap(cells);
  celtic_grid_type = kCelticMesh;
  celtic_grid_present = 1;
  clear_celtic_hover();
  forget_celtic_tracing_position();
  link_celtic_cell_list();
  for (std::size_t i = 0; i < bytes.size(); ++i) apply_cell_byte(static_cast<int>(i), bytes[i]);
  request_view_redisplay();
}

void install_pending(PendingGrid& g) {
  clear_celtic_paths();
  if (g.type == kCelticMesh) {
    if (g.mesh_refused) {
      celtic_grid_type = kCelticMesh;
      return;
    }
    install_mesh(g.mesh, g.bytes);
    return;
  }
  celtic_affine = g.affine;
  // Four arguments leave the radius increment as it is. The build picks the grid type from the
  // shape alone, so the type read from the file has to be put back afterwards.
  if (build_celtic_grid(g.cols, g.rows, g.shape, 4, g.inner, -1.0))
    for (std::size_t i = 0; i < g.bytes.size() && i < celtic_cells.size(); ++i)
      apply_cell_byte(static_cast<int>(i), g.bytes[i]);
  // The bytes of a refused size belong to no cell and are dropped with it.
  celtic_grid_type = g.type;
  request_view_redisplay();
}

// Returns 0 when the section itself cannot be read, and 1 when reading may go on, even if this
// grid was refused.
int read_CELT(KnotFileInput& in) {
  std::uint32_t length = 0;
  // The length is compared with what remains in the file before memory is taken for it, and it
  // must at least hold the type.
  if (!read_u32_be(in.in, &length) || static_cast<long long>(length) > in.remaining() || length < 4) {
    complain("!error reading CELT section");
    return 0;
  }
  std::vector<std::uint8_t> body(length);
  if (std::fread(body.data(), 1, length, in.in) != length) {
    complain("!error reading CELT section");
    return 0;
  }
  std::uint32_t type = get_u32(body.data());
  if (type == 1) type = kCelticGrid;
  // Shared ownership keeps the data alive for the queued step, which runs after this function has
  // returned.
  auto g = std::make_shared<PendingGrid>();
  g->type = type;
  const std::uint8_t* p = body.data() + 4;
  const long long rest = static_cast<long long>(length) - 4;
  auto refuse = [&] {
    complain("!bad CELT section: its length does not match its grid");
    return 1;  // the rest of the file is sound; only the grid is left as it was
  };
  if (type == kCelticMesh) {
    if (rest < 4) return refuse();
    const long long n = static_cast<std::int32_t>(get_u32(p));
    // Type and count take 8 bytes, so two cells need 2 * 69 + 8 = 146. A count below one must come
    // with no records at all.
    if (n >= 1 && 69 * n + 8 != static_cast<long long>(length)) return refuse();
    if (n < 1 && length != 8) return refuse();
    if (!parse_celtic_mesh(p, static_cast<std::size_t>(rest), g->mesh, g->bytes)) {
      if (n >= 1) return 1;  // malformed links: the grid stays as it was
      g->mesh_refused = true;
    }
  } else if (type == kCelticGrid || type == kCelticShapedGrid || type == kCelticAffineGrid) {
    // Bytes before the cell bytes, without the type: rows and columns take 8, shape and inner
    // radius 8 more, the six affine floats another 24. A plain grid of 12 by 12 is thus 4 + 8 +
    // 144 = 156 bytes long.
    const std::uint64_t head = type == kCelticGrid ? 8 : type == kCelticShapedGrid ? 16 : 40;
    if (rest < 8) return refuse();
    // Unsigned 64 bits hold the product of any two counts, so that a damaged pair is refused
    // by the length instead of overflowing.
    const std::uint64_t rows = get_u32(p), cols = get_u32(p + 4), n = rows * cols;
    if (rows > INT32_MAX || cols > INT32_MAX || n + head + 4 != length) return refuse();
    g->rows = static_cast<std::int32_t>(rows);
    g->cols = static_cast<std::int32_t>(cols);
    const std::uint8_t* q = p + 8;
    // The affine numbers come before the shape in the file, so q must pass them first.
    if (type == kCelticAffineGrid) {
      for (double& a : g->affine) a = get_f32(q), q += 4;
    }
    if (type != kCelticGrid) {
      g->shape = get_u32(q);
      g->inner = get_f32(q + 4);
      q += 8;
    }
    g->bytes.assign(q, q + n);
  } else {
    complain(format_text("!Unknown file format in CELT section, skipping %d bytes.\n", static_cast<int>(length) - 4));
    return 1;
  }
  in.knot->install_steps.push_back([g] { install_pending(*g); });
  return 1;
}

int write_CELT(std::FILE* out, int) {
  if (!celtic_grid_present || celtic_cells.empty()) return 1;
  std::vector<std::uint8_t> body;
  const std::uint32_t t = celtic_grid_type;
  put_u32(body, t);
  if (t == kCelticGrid || t == kCelticShapedGrid || t == kCelticAffineGrid) {
    put_u32(body, static_cast<std::uint32_t>(celtic_rows));
    put_u32(body, static_cast<std::uint32_t>(celtic_cols));
    if (t == kCelticAffineGrid)
      for (double a : celtic_affine) put_f32(body, a);
    if (t != kCelticGrid) {
      put_u32(body, celtic_shape);
      put_f32(body, celtic_inner_radius);
    }
    for (const CelticCell& c : celtic_cells) body.push_back(celtic_cell_byte(c));
  } else if (t == kCelticMesh) {
    // Brings index, prev and next into line with the vector, whose positions are what the
    // neighbour numbers refer to.
    link_celtic_cell_list();
    put_u32(body, static_cast<std::uint32_t>(celtic_cells.size()));
    for (const CelticCell& c : celtic_cells) {
      Vec3 corner[4];
      int nb[4];
      std::uint8_t id[4];
      for (int k = 0; k < 4; ++k) {
        corner[k] = c.corner[k];
        nb[k] = c.neighbour[k];
        id[k] = static_cast<std::uint8_t>(c.iden[k]);
      }
      append_celtic_mesh_record(body, corner, nb, id, celtic_cell_byte(c));
    }
  } else {
    // An unknown type leaves the section out but reports success, so the rest of the file can
    // still be written.
    complain("unknown grid type");
    return 1;
  }
  // The stored length counts the type and the body, but neither the tag nor the length itself.
  return std::fputs("CELT", out) >= 0 && write_u32_be(out, static_cast<std::uint32_t>(body.size())) &&
                 std::fwrite(body.data(), 1, body.size(), out) == body.size()
             ? 1
             : 0;
}

}  // namespace

std::uint8_t celtic_cell_byte(const CelticCell& c) {
  // A cut-out cell is saved without its breaklines, since 255 takes the place of all eight bits.
  // An active cell with both kinds on all four sides would give the same byte.
  if (!c.active) return 255;
  std::uint8_t b = 0;
  for (int k = 0; k < 4; ++k) {
    if (c.sbreak[k]) b |= static_cast<std::uint8_t>(1 << k);
    if (c.pbreak[k]) b |= static_cast<std::uint8_t>(16 << k);
  }
  return b;
}

void append_celtic_mesh_record(std::vector<std::uint8_t>& out, const Vec3 (&corner)[4], const int (&neighbour)[4],
                               const std::uint8_t (&iden)[4], std::uint8_t cell_byte) {
  for (int k = 0; k < 4; ++k) {
    for (int i = 0; i < 3; ++i) put_f32(out, corner[k][i]);
    put_u32(out, static_cast<std::uint32_t>(neighbour[k]));
  }
  for (int k = 0; k < 4; ++k) out.push_back(iden[k]);
  out.push_back(cell_byte);
}

bool read_celtic_mesh(const std::uint8_t* data, std::size_t size) {
  std::vector<CelticCell> cells;
  std::vector<std::uint8_t> bytes;
  if (!parse_celtic_mesh(data, size, cells, bytes)) {
    celtic_grid_type = kCelticMesh;
    return false;
  }
  install_mesh(cells, bytes);
  return true;
}

void register_celtic_file_sections() {
  // Once only: a second writer would put the grid in the file twice.
  static bool done = false;
  if (done) return;
  done = true;
  add_knot_section_reader("CELT", read_CELT);
  add_knot_section_writer(KnotSectionPlace::AfterComponents, 10, write_CELT);
  // Uses the same condition as the early return in write_CELT, so the grid counts as content
  // exactly when there is something to write.
  add_knot_section_content([] { return celtic_grid_present && !celtic_cells.empty(); });
}
