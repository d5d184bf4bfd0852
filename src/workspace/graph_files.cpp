/*
 * Saves graph-mode graphs to binary files, reads them back and lists their vertices. A binary file
 * is a 32-bit vertex count, the edges as a matrix or as lists, then the positions; it carries no
 * mark of which edge form it holds, so reading goes by graph_representation at that moment. Saving
 * builds the whole file in a string before writing. Loading reads and checks everything into local
 * vectors first and only then changes the shared bead store and adjacency structure.
 */
#include "workspace/graph_files.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "construct/homeomorphisms.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "knotio/knot_saving.h"
#include "knotio/link_reports.h"
#include "physics/knot_placement.h"
#include "workspace/graph.h"

namespace {

template <class T>
void append_raw(std::string& out, const T& value) {
  // The bytes go out as they lie in memory, so the file has the machine's own byte order and T
  // must be a plain value without pointers.
  out.append(reinterpret_cast<const char*>(&value), sizeof(T));
}

// Reads little pieces of a file as it goes (never the file whole); every read is checked
// against the file's length, known before the first.
class ByteReader {
 public:
  ByteReader(std::FILE* f, long long size) : f_(f), left_(size < 0 ? 0 : static_cast<std::size_t>(size)) {}
  template <class T>
  bool read(T& out) {
    if (left_ < sizeof(T)) return false;
    if (std::fread(&out, sizeof(T), 1, f_) != 1) {
      // A file that got shorter after its length was taken ends here: with nothing left, every
      // later read fails too.
      left_ = 0;
      return false;
    }
    left_ -= sizeof(T);
    return true;
  }
  std::size_t left() const { return left_; }

 private:
  std::FILE* f_;
  std::size_t left_;
};

bool damaged(const std::string& path, const char* why) {
  complain(format_text("!graph file `%s' is damaged (%s), graph kept", path.c_str(), why));
  return false;
}

// Opens the file when it is a regular file, with its length; null after the complaint.
std::unique_ptr<std::FILE, int (*)(std::FILE*)> open_graph_file(const std::string& path, long long& size) {
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> f(open_regular_file(path), std::fclose);
  struct stat st {};
  if (!f || fstat(fileno(f.get()), &st) != 0) {
    complain_with_string("can't open file `%s'", path.c_str());
    return {nullptr, std::fclose};
  }
  size = static_cast<long long>(st.st_size);
  return f;
}

bool matrix_ready() { return graph_matrix_vertices >= bead_count; }

}  // namespace

int save_graph_file(const std::string& name) {
  const int n = bead_count;
  const bool lists = graph_representation == kListRepresentation;
  if (lists ? graph_adjacency_lists.size() < static_cast<std::size_t>(n) : !matrix_ready()) {
    complain("Memory not allocated.");
    return 0;
  }
  std::string out;
  if (par::sformat == 3) {
    for (int v = 0; v < n; ++v) {
      const Vec3& p = bead_positions[v];
      out += format_text("%f %f %f\n", p.x, p.y, p.z);
    }
    return write_file_replacing(name, out) ? 1 : 0;
  }
  append_raw(out, static_cast<std::int32_t>(n));
  if (!lists) {
    print_message("saving as adjacency maxtrix...\n");
    // The packed triangle, then zeros up to the N x N words of the format.
    const std::size_t words = static_cast<std::size_t>(n) * static_cast<std::size_t>(n);
    out.reserve(out.size() + 2 * words + 24 * static_cast<std::size_t>(n));
    // The indices use the matrix's own vertex count as stride, while the file is packed for n.
    // With n = 3 in a matrix for 5 vertices, pair (1, 2) is read from word 4 but written as the
    // file's third word.
    for (int i = 0; i + 1 < n; ++i)
      for (int j = i + 1; j < n; ++j)
        append_raw(out, graph_adjacency_matrix[packed_pair_index(i, j, graph_matrix_vertices)]);
    out.append(2 * (words - packed_pair_count(n)), '\0');
  } else {
    print_message("saving as adjacency list...\n");
    for (int v = 0; v < n; ++v) {
      const int c = list_length(v);
      // The count, at most 10, comes before the slots, so a vertex takes only 2 + 2c bytes; the
      // slots keep their edge class bits.
      append_raw(out, static_cast<std::uint16_t>(c));
      for (int s = 0; s < c; ++s) append_raw(out, graph_adjacency_lists[static_cast<std::size_t>(v)].slots[static_cast<std::size_t>(s)]);
    }
  }
  for (int v = 0; v < n; ++v) append_raw(out, bead_positions[v]);
  if (!write_file_replacing(name, out)) return 0;
  print_message(format_text("Graph saved to file `%s'.\n", name.c_str()));
  return 1;
}

int load_graph_file(const std::string& path) {
  if (!graph_mode) {
    complain("!Must be in graph mode.");
    return 0;
  }
  long long size = 0;
  const auto file = open_graph_file(path, size);
  if (!file) return 0;
  ByteReader in(file.get(), size);
  std::int32_t n32 = 0;
  if (!in.read(n32)) return damaged(path, "no vertex count");
  if (n32 < 0) return damaged(path, "negative vertex count");
  const std::size_t n = static_cast<std::size_t>(n32);
  const bool lists = graph_representation == kListRepresentation;
  std::vector<std::uint16_t> matrix;
  std::vector<AdjacencyListRecord> records;
  if (!lists) {
    // The size must be known good before anything of N x N is allocated.
    const std::size_t expected = 2 * n * n + 24 * n;
    // For 4 vertices this is 2 * 16 + 24 * 4 = 128 bytes after the count; one byte more or less is
    // refused.
    if (in.left() != expected) return damaged(path, "size does not match the vertex count");
    matrix.resize(packed_pair_count(n32));
    std::size_t at = 0;
    // All n * n words are consumed so that the positions come next, but only the first n(n-1)/2
    // are kept; for n = 4 that is 6 of 16.
    for (std::size_t w = 0; w < n * n; ++w) {
      std::uint16_t word = 0;
      if (!in.read(word)) return damaged(path, "short matrix");
      if (at < matrix.size()) matrix[at++] = word;
    }
  } else {
    if (n > static_cast<std::size_t>(kListVertexLimit)) return damaged(path, "too many vertices for lists");
    // Even a vertex without neighbours needs 2 bytes of count and 24 of position, so this bounds n
    // by the file's length before the records are allocated.
    if (in.left() < 26 * n) return damaged(path, "size does not match the vertex count");
    AdjacencyListRecord empty;
    empty.slots.fill(kEmptySlot);
    records.assign(n, empty);
    for (std::size_t v = 0; v < n; ++v) {
      std::int16_t c = 0;
      if (!in.read(c)) return damaged(path, "short neighbour list");
      if (c > kListSlots) return damaged(path, "more than ten neighbours");
      for (int s = 0; s < c; ++s) {
        std::uint16_t slot = 0;
        if (!in.read(slot)) return damaged(path, "short neighbour list");
        // Only the low 12 bits name the neighbour; the class above them is stored as read.
        if ((slot & 0x0FFF) >= n) return damaged(path, "neighbour out of range");
        records[v].slots[static_cast<std::size_t>(s)] = slot;
      }
    }
    if (in.left() != 24 * n) return damaged(path, "size does not match the vertex count");
  }
  std::vector<Vec3> points(n);
  for (Vec3& p : points)
    if (!in.read(p)) return damaged(path, "short positions");
  if (!check_storable_points(points.data(), points.size(), "graph file")) return 0;
  if (n32 > bead_capacity && !allocate_beads(n32, 1)) return 0;
  // The lists are sized for the store, so this has to follow any growth by allocate_beads.
  // Clearing then empties the records beyond n as well.
  if (lists) {
    if (!prepare_graph_lists()) return 0;
    clear_graph_lists();
    for (std::size_t v = 0; v < n; ++v) graph_adjacency_lists[v] = records[v];
  } else {
    // The new matrix is packed for exactly n32 vertices, so both must change together; a stale
    // graph_matrix_vertices would make packed_pair_index find the wrong pairs.
    graph_adjacency_matrix.swap(matrix);
    graph_matrix_vertices = n32;
  }
  for (std::size_t v = 0; v < n; ++v) bead_positions[v] = points[v];
  component_count = 0;
  bead_count = n32;
  alloc_reload_pending = 0;
  print_message(format_text("Graph loaded from `%s'.\n", path.c_str()));
  knot_changed();
  if (par::afflag) fit_knot_to_size(true, par::afsize);
  if (par::afcentre) centre_knot();
  return 1;
}

// The console line shows neighbours only in the list representation; with the matrix it ends after
// the coordinates. The file gets bare coordinates in either case.
int write_graph_dump(const std::string& name, int to_file) {
  const bool lists = graph_representation == kListRepresentation;
  const int n = bead_count;
  std::string file_text;
  for (int v = 0; v < n; ++v) {
    const Vec3& p = bead_positions[v];
    std::string line = format_text("%4d: %4g %4g %4g : ", v, p.x, p.y, p.z);
    if (lists && static_cast<std::size_t>(v) < graph_adjacency_lists.size()) {
      const AdjacencyListRecord& r = graph_adjacency_lists[static_cast<std::size_t>(v)];
      // Masking drops the edge class: slot 0x1005, a join edge to vertex 5, prints as 5.
      for (int s = 0; s < list_length(v); ++s) line += format_text("%d ", r.slots[static_cast<std::size_t>(s)] & 0x0FFF);
    }
    print_message(line + "\n");
    if (to_file) file_text += format_text("%4g %4g %4g\n", p.x, p.y, p.z);
  }
  if (!to_file) return 1;
  if (!write_file_replacing(name, file_text)) return 0;
  print_message(format_text("Data written to file `%s'.\n", name.c_str()));
  return 1;
}

void install_graph_file_hooks() {
  save_graph_file_hook = save_graph_file;
  write_graph_dump_hook = write_graph_dump;
}
