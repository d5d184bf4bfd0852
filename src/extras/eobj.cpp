/*
 * Builds scenery meshes from text or from the current knot, then draws them, writes them out or
 * fills them into a cubic lattice. A mesh is one vertex array plus entities that index into it and
 * carry their own colour, widths and flags. Reading goes in a fixed order: name, vertex count,
 * vertices, then attribute and entity lines; the transform follows, and after it the planes and
 * the box, which depend on the final vertices. Textures are counted across all meshes: parsing an
 * entity adds a use and freeing it takes one away.
 */
#include "extras/eobj.h"

#include <GL/gl.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>

#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/string_utilities.h"
#include "core/utility_helpers.h"
#include "render/materials.h"
#include "render/pam_images.h"

// Multiplies with the scale a file sets for itself. It is applied while reading, so a change
// leaves meshes already in memory as they are.
double eobj_vertex_scale = 1.0;
// Selects which number of each pair on an 'F' line is the vertex: the first normally, the second
// when this is set.
bool eobj_old_fancy_normals = false;
// Either hook may be null: without create a textured face gets texture 0 and is drawn plain,
// without remove nothing is deleted.
EobjTextureHooks eobj_texture_hooks{create_mipmapped_texture, delete_texture};

namespace {

// Shared by meshes read from text and meshes made from the knot, so their default names do not
// collide.
int default_name_counter = 1;
// The texture state outlives every mesh (it is never destroyed): meshes held by the scenery
// list are freed by its destructor at exit, after this file's objects may have gone.
struct TextureState {
  // The last texture loaded, keyed by its whole name: a hash could match a different image.
  std::string cached_name;
  // Has a meaning only while cached_name is not empty.
  unsigned cached = 0;
  // Uses of each live texture by entities, so that a texture shared by several entities (or
  // objects) is deleted once, when its last entity goes.
  std::map<unsigned, int> uses;
};
TextureState& textures() {
  static TextureState* state = new TextureState;
  return *state;
}

constexpr const char* kBlanks = " \t\r\n\v\f";

void report_at_line(const char* message, int line) { complain(format_text("%s (line #%d)", message, line)); }

using Mat3 = std::array<double, 9>;  // row-major

// The result must start zeroed, because the inner loop adds into it.
Mat3 multiply(const Mat3& a, const Mat3& b) {
  Mat3 m{};
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      for (int k = 0; k < 3; ++k) m[3 * r + c] += a[3 * r + k] * b[3 * k + c];
  return m;
}

// Rx(ax) Ry(ay) Rz(az), angles in degrees.
Mat3 rotation_xyz(double ax, double ay, double az) {
  const double d = M_PI / 180.0;
  const double cx = std::cos(ax * d), sx = std::sin(ax * d), cy = std::cos(ay * d), sy = std::sin(ay * d),
               cz = std::cos(az * d), sz = std::sin(az * d);
  const Mat3 rx{1, 0, 0, 0, cx, -sx, 0, sx, cx};
  const Mat3 ry{cy, 0, sy, 0, 1, 0, -sy, 0, cy};
  const Mat3 rz{cz, -sz, 0, sz, cz, 0, 0, 0, 1};
  // Points are columns on the right, so the z rotation acts first. Angles (90, 0, 90) take (1, 0,
  // 0) to (0, 1, 0) and then to (0, 0, 1).
  return multiply(multiply(rx, ry), rz);
}

// The name rule of the first line: the words after the first, when there are at least two.
std::string name_from_first_line(const std::string& line) {
  // "# red ball" gives "red ball"; the first word is dropped whatever it is. A line of three
  // characters or fewer, such as a bare vertex count, gets a numbered default name.
  if (line.size() > 3) {
    std::vector<std::string> pieces = split_string(" ", line);
    if (pieces.size() >= 2) {
      std::string name;
      for (std::size_t k = 1; k < pieces.size(); ++k) name += (k > 1 ? " " : "") + pieces[k];
      return name;
    }
  }
  return format_text("thing %d", default_name_counter++);
}

// Loads (or reuses) the texture of a textured face; false when the image does not load.
bool texture_for(const std::string& name, int alt, unsigned& texture, bool& shared) {
  TextureState& ts = textures();
  // One texture is remembered, so consecutive faces with the same image share it, while two images
  // used in turn are loaded each time.
  if (!ts.cached_name.empty() && name == ts.cached_name) {
    texture = ts.cached;
    shared = true;
    if (par::Debug) std::fputs("reusing texture... ", stderr);
    return true;
  }
  // Found along the read path, else as named; only a regular file is opened (a FIFO or a
  // device could hold the reader forever).
  FILE* f = nullptr;
  // Missing on the read path is not yet an error, since the plain name is tried next; the search
  // is told to stay quiet.
  complain_if_not_found = 0;
  std::string path = name;
  if (open_on_path(name, "rb", &f)) {
    // The search is needed for the path alone; load_pam is given that path rather than the open
    // file.
    std::fclose(f);
    path = last_opened_path();
  } else if (!std::filesystem::is_regular_file(name)) {
    complain_with_string("!can't open image `%s'", name.c_str());
    return false;
  }
  int w = 0, h = 0;
  std::vector<std::uint8_t> pixels = load_pam(path, &w, &h, alt, 1.0);
  // Leaving before the cache is written keeps the previous name and texture paired.
  if (pixels.empty()) return false;
  texture = eobj_texture_hooks.create ? eobj_texture_hooks.create(pixels, w, h) : 0;
  shared = false;
  ts.cached_name = name;
  ts.cached = texture;
  return true;
}

}  // namespace

eOBJ::~eOBJ() { free_entities(*this); }

// Has to follow any deletion of textures: OpenGL may hand out a deleted number again, and a
// remembered name would then bring up a different image. The use counts are left alone.
void forget_eobj_texture_cache() {
  textures().cached_name.clear();
  textures().cached = 0;
}

// Works on a local entity and appends it at the very end, so a refused line leaves the object's
// vertices and entities unchanged. The vertices must already be loaded, because the indices are
// checked against their number.
bool parse_entity_line(eOBJ& object, char letter, const std::string& text_in, bool own_alpha, int cull, double red,
                       double green, double blue, double alpha, double point_size, double line_width) {
  eOBJEntity e;
  std::string text = text_in;
  const bool wire = (object.flags & kEobjWireframe) != 0;
  // The face flag decides lighting when drawing: 'g' is a filled polygon like 'f' but lacks the
  // flag, so it is drawn unlit.
  switch (letter) {
    case 'f': e.primitive = kPrimPolygon; e.flags = kEntityFace; break;
    case 'F': e.primitive = kPrimPolygon; e.flags = kEntityFace | kEntityFancy; break;
    case 'g': e.primitive = kPrimPolygon; break;
    case 'l': e.primitive = kPrimLineLoop; break;
    case 's': e.primitive = kPrimLineStrip; break;
    case 'p': e.primitive = kPrimPoints; break;
    case 'i': case 'I': e.primitive = kPrimPolygon; e.flags = kEntityFace; break;
    default:
      complain(format_text("!unknown entity `%c' found!", letter));
      return false;
  }
  // Clearing the flags also makes the outlines unlit. Textured faces are not in the test and stay
  // filled.
  if (wire && (letter == 'f' || letter == 'F' || letter == 'g')) {
    e.primitive = kPrimLineLoop;
    e.flags = 0;
  }
  const bool fancy = (e.flags & kEntityFancy) != 0;
  if (letter == 'i' || letter == 'I') {
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string::npos) {
      complain("!texture name missing");
      return false;
    }
    const std::size_t end = text.find(' ', start);
    // The name ends at the first space and the rest is the index list: "wood.pam 0 1 2 3" leaves "
    // 0 1 2 3" in text.
    const std::string name = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (name.size() > 221) {
      complain("!texture name too long");
      return false;
    }
    bool shared = false;
    if (!texture_for(name, letter == 'I', e.texture, shared)) return false;
    if (shared) e.flags |= kEntitySharedTexture;
    text = end == std::string::npos ? std::string() : text.substr(end);
  }
  // Signs and decimal points are refused here, so strtol below sees nothing but digits.
  for (char c : text)
    if (!std::isdigit(static_cast<unsigned char>(c)) && c != ' ' && c != '\t' && c != '\n') {
      complain(format_text("!bad character `%c' found", c));
      return false;
    }
  std::vector<std::string> words = split_string(" ", text, true);
  const int n = static_cast<int>(words.size());
  // The minimum applies to filled polygons; loops, strips and points are accepted with any number
  // of vertices.
  if (e.primitive == kPrimPolygon && !fancy && n < 3) {
    complain_with_int("!bad polygon found with too few (%d) vertices!", n);
    return false;
  }
  // A fancy polygon lists a vertex and a normal per corner, so three corners need six numbers and
  // the count must be even.
  if (fancy && (n < 6 || n % 2 != 0)) {
    complain_with_int("!bad fancy polygon found with too few or odd number (%d) vertices!", n);
    return false;
  }
  const int count = static_cast<int>(object.vertices.size());
  std::vector<std::int32_t> values;
  values.reserve(words.size());
  for (const std::string& w : words) {
    // strtol returns the largest long for a number too big to hold, so the range test catches that
    // as well. Valid indices run from 0 to count - 1.
    const long v = std::strtol(w.c_str(), nullptr, 10);
    if (v < 0 || v >= count) {
      complain_with_int("!alarming value of %d found for vertex index", v);
      return false;
    }
    values.push_back(static_cast<std::int32_t>(v));
  }
  if (fancy) {
    // "0 8 1 9 2 10" gives vertices 0, 1, 2 and normals 8, 9, 10; the old order swaps the two
    // lists. Normals are entries of the same vertex array.
    for (std::size_t k = 0; k + 1 < values.size(); k += 2) {
      const bool old = eobj_old_fancy_normals;
      e.indices.push_back(values[old ? k + 1 : k]);
      e.normal_indices.push_back(values[old ? k : k + 1]);
    }
  } else {
    e.indices = std::move(values);
  }
  e.red = red;
  e.green = green;
  e.blue = blue;
  e.alpha = alpha;
  e.point_size = point_size;
  e.line_width = line_width;
  if (cull) e.flags |= kEntityCull;
  if (own_alpha) e.flags |= kEntityOwnAlpha;
  // Counted after the last check, so a refused entity leaves no use behind. free_entities takes
  // off exactly one per textured entity; the two must stay in balance.
  if (e.texture) ++textures().uses[e.texture];
  object.entities.push_back(std::move(e));
  return true;
}

// Returns null after a complaint at the first bad line; the partly built object is freed with its
// pointer. A scenery_alpha of 0 means that no entity is marked as having its own alpha.
std::unique_ptr<eOBJ> read_eobj(const std::string& source, unsigned eobj_flags, double scenery_alpha) {
  auto object = std::make_unique<eOBJ>();
  object->flags = eobj_flags;
  std::istringstream in(source);
  std::string raw;
  // Trimming also removes the carriage return of DOS line ends. At the end of the text the
  // caller's line keeps its old content.
  auto next_line = [&](std::string& out) {
    if (!std::getline(in, raw)) return false;
    out = trim_chars(raw, kBlanks);
    return true;
  };
  std::string line;
  if (!next_line(line)) line.clear();
  object->name = name_from_first_line(line);
  // A first line that is neither blank nor a comment is itself the vertex count. Otherwise lines
  // are skipped up to the count.
  if (line.empty() || line[0] == '#')
    while (next_line(line) && (line.empty() || line[0] == '#')) {
    }
  char* end = nullptr;
  // Text without a leading number gives 0, so a file that ends early or lacks its count is refused
  // by the range test.
  const long count = std::strtol(line.c_str(), &end, 10);
  if (par::verbose >= 2) print_message(format_text("%d vertices\n", static_cast<int>(count)));
  if (count < 1 || count > kMaxEobjVertices) {
    report_at_line(format_text("!Absurd value of %ld for number of vertices!", count).c_str(), 0);
    return nullptr;
  }
  // Counts from the first vertex line, and comments further down do not add to it, so a reported
  // number is not the position in the file.
  int line_number = 0;
  // The array grows with the lines that arrive, so a huge count in a short file costs nothing.
  for (long k = 0; k < count; ++k) {
    ++line_number;
    Vec3 v;
    // Exactly one vertex per line: a comment or blank line inside the block fails here, while text
    // after the third number is ignored.
    if (!next_line(line) || std::sscanf(line.c_str(), "%lf %lf %lf", &v.x, &v.y, &v.z) != 3) {
      report_at_line("!error on input line, expecting three numbers", line_number);
      return nullptr;
    }
    object->vertices.push_back(v);
  }
  // These are running values: an entity copies what is in force when its line is read. The scale,
  // origin and rotation work differently, since their final values apply to every vertex.
  double red = 1, green = 1, blue = 1, alpha = 1, point_size = 1, line_width = 1, scale = 1;
  int cull = 1;
  bool alpha_seen = false, transform_seen = false, rotation_seen = false;
  Vec3 origin;
  Mat3 rotation{1, 0, 0, 0, 1, 0, 0, 0, 1};
  while (next_line(line)) {
    if (!line.empty() && line[0] == '#') continue;
    ++line_number;
    // An empty line yields character 0, which is not a letter, so blank lines are refused once the
    // vertices are done.
    const unsigned char first = line.empty() ? 0 : static_cast<unsigned char>(line[0]);
    if (!std::isalpha(first)) {
      report_at_line(format_text("!inappropriate character `%d' seen", first).c_str(), line_number);
      return nullptr;
    }
    // Attribute numbers may follow the letter directly, but entity text starts at the third
    // character and so needs a separator.
    const char* rest = line.c_str() + 1;
    // sscanf returns -1 when there is nothing to read; the message shows that as 0.
    auto expect = [&](int expected, int found) {
      if (found == expected) return true;
      report_at_line(format_text("!distressing number of data elements (expected %d, found %d)", expected,
                                 std::max(found, 0))
                         .c_str(),
                     line_number);
      return false;
    };
    double a = 0, b = 0, c = 0;
    int ib = 0;
    switch (first) {
      case 'c':
        if (!expect(3, std::sscanf(rest, "%lf %lf %lf", &red, &green, &blue))) return nullptr;
        break;
      case 'a':
        if (!expect(1, std::sscanf(rest, "%lf", &alpha))) return nullptr;
        alpha_seen = true;
        // Translucency switches culling on for the entities that follow; a later "b 0" turns it
        // off again.
        cull = 1;
        object->flags |= kEobjTranslucent;
        break;
      case 'b':
        if (!expect(1, std::sscanf(rest, "%d", &ib))) return nullptr;
        cull = ib != 0;
        break;
      case 'L':
        if (!expect(1, std::sscanf(rest, "%lf", &line_width))) return nullptr;
        break;
      case 'P':
        if (!expect(1, std::sscanf(rest, "%lf", &point_size))) return nullptr;
        break;
      case 'S':
        if (!expect(1, std::sscanf(rest, "%lf", &scale))) return nullptr;
        transform_seen = true;
        break;
      case 'o':
        if (!expect(3, std::sscanf(rest, "%lf %lf %lf", &origin.x, &origin.y, &origin.z))) return nullptr;
        transform_seen = true;
        break;
      case 'r':
        if (!expect(3, std::sscanf(rest, "%lf %lf %lf", &a, &b, &c))) return nullptr;
        // Rotations accumulate, and the newest stands on the right, so it acts on the points
        // first. A repeated scale or origin simply replaces the earlier one.
        rotation = multiply(rotation, rotation_xyz(a, b, c));
        rotation_seen = transform_seen = true;
        break;
      default: {
        const std::string text = line.size() > 2 ? line.substr(2) : std::string();
        // Marks entities that set_eobj_alpha must leave alone: the file gave an alpha before this
        // line and the scenery has a nonzero one too.
        const bool own = alpha_seen && scenery_alpha != 0.0;
        if (!parse_entity_line(*object, static_cast<char>(first), text, own, cull, red, green, blue, alpha, point_size,
                               line_width)) {
          report_at_line("!bad entity found", line_number);
          return nullptr;
        }
      }
    }
  }
  // Each vertex is moved by the origin, scaled, then rotated. With origin (1, 0, 0), scale 2 and a
  // 90 degree z rotation, (2, 0, 0) becomes (1, 0, 0), then (2, 0, 0), then (0, 2, 0).
  if (transform_seen || eobj_vertex_scale != 1.0) {
    const double s = eobj_vertex_scale * scale;
    for (Vec3& v : object->vertices) {
      Vec3 p{(v.x - origin.x) * s, (v.y - origin.y) * s, (v.z - origin.z) * s};
      if (rotation_seen) {
        const Mat3& m = rotation;
        p = Vec3{m[0] * p.x + m[1] * p.y + m[2] * p.z, m[3] * p.x + m[4] * p.y + m[5] * p.z,
                 m[6] * p.x + m[7] * p.y + m[8] * p.z};
      }
      v = p;
    }
  }
  // Must wait for the transform: planes and box taken from the raw vertices would no longer fit
  // the mesh.
  compute_face_planes(*object);
  compute_eobj_box(*object);
  if (par::verbose >= 3)
    print_message(format_text("EOBJ bounding box: (%f, %f, %f) to (%f, %f, %f)\n", object->box_min.x,
                              object->box_min.y, object->box_min.z, object->box_max.x, object->box_max.y,
                              object->box_max.z));
  // The culling state left by the last line becomes the object's own, which draw_eobj starts from.
  if (cull) object->flags |= kEobjCull;
  return object;
}

bool read_eobj_text(const std::string& path, const std::string& name, std::string& text) {
  std::error_code error;
  // The error_code form reports a missing file as an error instead of throwing, and the size limit
  // is applied before anything is read.
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error) {
    complain_with_string("!couldn't load `%s'", name.c_str());
    return false;
  }
  if (size > kMaxEobjFileBytes) {
    complain_with_string("!`%s' is too large for a scenery object", name.c_str());
    return false;
  }
  std::FILE* in = open_regular_file(path);
  if (!in) {
    complain_with_string("!couldn't load `%s'", name.c_str());
    return false;
  }
  // The caller's string may hold earlier text, and the loop below appends.
  text.clear();
  char buffer[4096];
  for (std::size_t got; (got = std::fread(buffer, 1, sizeof buffer, in)) > 0;) text.append(buffer, got);
  std::fclose(in);
  return true;
}

std::unique_ptr<eOBJ> read_eobj_file(const std::string& path, const std::string& name, unsigned eobj_flags,
                                     double alpha) {
  std::string text;
  if (!read_eobj_text(path, name, text)) return nullptr;
  return read_eobj(text, eobj_flags, alpha);
}

// Meant for several objects in one file: write the vertices of all of them first, then the faces
// of each with the number of vertices that precede its own. With offset 8, index 0 is written as
// 8.
void write_eobj_part(std::FILE* out, const eOBJ& object, int faces, int offset) {
  if (faces == 0) {
    for (const Vec3& v : object.vertices) std::fprintf(out, "%f %f %f\n", v.x, v.y, v.z);
    return;
  }
  print_message(format_text("saving faces with offset %d\n", offset));
  std::fputs(object.flags & kEobjCull ? "b 1\n" : "b 0\n", out);
  bool first = true;
  double r = 0, g = 0, b = 0;
  for (const eOBJEntity& e : object.entities) {
    // Filled polygons are the only entities saved, and they all become plain 'f' lines with a
    // colour.
    if (e.primitive != kPrimPolygon) continue;
    // A colour line is written when the colour changes. The first flag forces one for the first
    // polygon, which would otherwise be missed if it were black like the starting values.
    if (first || e.red != r || e.green != g || e.blue != b) {
      std::fprintf(out, "c %f %f %f\n", e.red, e.green, e.blue);
      r = e.red;
      g = e.green;
      b = e.blue;
      first = false;
    }
    std::fputc('f', out);
    for (std::int32_t i : e.indices) std::fprintf(out, " %d", i + offset);
    std::fputc('\n', out);
  }
}

// Mode 1 makes a filled polygon of each component, mode 4 an outline, and mode 2 a ribbon of quads
// between paired components. Any other mode yields the vertices without entities.
std::unique_ptr<eOBJ> eobj_from_current_link(int mode, unsigned eobj_flags) {
  if (bead_count <= 2) {
    complain("!can't work with that");
    return nullptr;
  }
  auto object = std::make_unique<eOBJ>();
  object->flags = eobj_flags;
  object->name = format_text("thing %d", default_name_counter++);
  // All beads are copied in order, so a bead number serves directly as a vertex index.
  object->vertices.assign(bead_positions.data(), bead_positions.data() + bead_count);
  auto coloured = [](eOBJEntity& e, int c) {
    e.red = component_table[c].colour[0];
    e.green = component_table[c].colour[1];
    e.blue = component_table[c].colour[2];
  };
  if (mode == 1 || mode == 4) {
    for (int c = 0; c < component_count; ++c) {
      eOBJEntity e;
      const ComponentRecord& rec = component_table[c];
      e.primitive = mode == 1 ? kPrimPolygon : (rec.closed ? kPrimLineLoop : kPrimLineStrip);
      e.flags = mode == 1 ? kEntityFace : 0;
      for (int i = rec.first; i <= rec.last; ++i) e.indices.push_back(i);
      coloured(e, c);
      object->entities.push_back(std::move(e));
    }
  } else if (mode == 2) {
    // Components pair up as (0, 1), (2, 3) and so on; with five components the last one is left
    // out.
    for (int k = 0; 2 * k + 1 < component_count; ++k) {
      const ComponentRecord &ca = component_table[2 * k], &cb = component_table[2 * k + 1];
      const int n = ca.last - ca.first + 1;
      // Both sides advance one bead per quad, so unequal lengths cannot be joined.
      if (n != cb.last - cb.first + 1) {
        complain_with_two("!skipping components %d and %d because they differ in number of beads", 2 * k, 2 * k + 1);
        continue;
      }
      print_message(format_text("eobj_flags are %d\n", static_cast<int>(eobj_flags)));
      int a = ca.first, b = cb.first;
      for (int step = 0; step < n; ++step) {
        eOBJEntity e;
        e.primitive = kPrimPolygon;
        e.flags = kEntityFace;
        // The corners go along one component and back along the other, so the quad's outline does
        // not cross itself.
        e.indices = {a, bead_next[a], bead_next[b], b};
        coloured(e, 2 * k);
        object->entities.push_back(std::move(e));
        a = bead_next[a];
        b = bead_next[b];
      }
    }
    if (object->entities.empty()) {
      complain("!no entities created!");
      return nullptr;
    }
  }
  compute_face_planes(*object);
  compute_eobj_box(*object);
  return object;
}

// Entities flagged with their own alpha keep it and their culling; the rest take the new value and
// are culled.
void set_eobj_alpha(eOBJ* object, double alpha) {
  if (!object) return;
  object->flags |= kEobjTranslucent;
  for (eOBJEntity& e : object->entities)
    if (!(e.flags & kEntityOwnAlpha)) {
      e.alpha = alpha;
      e.flags |= kEntityCull;
    }
}

void set_eobj_colour(eOBJ* object, const double colour[3], int low, int high) {
  if (!object) return;
  object->flags |= kEobjTranslucent;
  for (eOBJEntity& e : object->entities) {
    const int n = static_cast<int>(e.indices.size());
    // Both limits are included: low and high of 3 recolour just the entities with three vertices.
    if (n >= low && n <= high) {
      e.red = colour[0];
      e.green = colour[1];
      e.blue = colour[2];
    }
  }
}

// Points on the box surface count as inside, and an object that is not active contains nothing.
bool eobj_box_contains(const eOBJ& object, const Vec3& p) {
  if (!(object.flags & kEobjActive)) return false;
  for (int k = 0; k < 3; ++k)
    if (p[k] < object.box_min[k] || p[k] > object.box_max[k]) return false;
  return true;
}

// The first three vertices fix the normal, which points to the side they run counterclockwise
// from: (0, 0, 0), (1, 0, 0), (1, 1, 0) give (0, 0, 1). Further vertices are not looked at, so
// they should lie in the same plane.
void compute_face_planes(eOBJ& object) {
  for (eOBJEntity& e : object.entities) {
    if (e.primitive != kPrimPolygon || e.indices.size() < 3) continue;
    const Vec3 &p0 = object.vertices[e.indices[0]], &p1 = object.vertices[e.indices[1]],
               &p2 = object.vertices[e.indices[2]];
    Vec3 a, b, n;
    subtract_vector(a, p2, p1);
    subtract_vector(b, p0, p1);
    compute_cross_product(n, a, b);
    // Collinear or coincident vertices give length 0; the normal is then set to zero rather than
    // divided by it.
    const double len = compute_length(n);
    if (len > 0) mult_vector(e.normal, n, 1.0 / len);
    else e.normal = Vec3{};
    compute_plane_through_points(e.plane, p0, p1, p2);
  }
}

void compute_eobj_box(eOBJ& object) {
  if (object.vertices.empty()) return;
  // Starting from a real vertex, not from zero, keeps the origin out of the box of a distant mesh.
  // A mesh without vertices keeps the box it had.
  object.box_min = object.box_max = object.vertices[0];
  for (const Vec3& v : object.vertices)
    for (int k = 0; k < 3; ++k) {
      object.box_min[k] = std::min(object.box_min[k], v[k]);
      object.box_max[k] = std::max(object.box_max[k], v[k]);
    }
}

// True means the object is gone and the pointer must not be used again; false means it was null or
// still has users.
bool release_eobj(eOBJ* object) {
  if (!object) return false;
  if (--object->use_count > 0) return false;
  if (par::Debug) print_message(format_text("del: %s ", object->name.c_str()));
  delete object;
  return true;
}

void free_entities(eOBJ& object) {
  for (const eOBJEntity& e : object.entities) {
    if (!e.texture) continue;
    std::map<unsigned, int>& uses = textures().uses;
    auto it = uses.find(e.texture);
    // With three uses the first two entities lower the count to 2 and 1 and move on; the third
    // brings it to 0 and the texture is deleted. One without an entry is deleted straight away.
    if (it != uses.end() && --it->second > 0) {
      if (par::Debug) std::fputs("not deleting texture instance... ", stderr);
      continue;
    }
    if (it != uses.end()) uses.erase(it);
    if (eobj_texture_hooks.remove) eobj_texture_hooks.remove(e.texture);
  }
  object.entities.clear();
  // The remembered texture may be among those just deleted.
  forget_eobj_texture_cache();
}

// A cell is set when its point is above none of the polygon planes. That describes a convex solid
// with its planes facing outward; hollows are filled in, and without polygons the whole padded box
// is set.
bool rasterise_eobj(const eOBJ& object, int value, std::uint8_t* grid, int n, const IVec3& origin) {
  print_message(format_text("rasterizing scenery object `%s' into cubic lattice with value %d\n", object.name.c_str(),
                            value));
  int lo[3], hi[3];
  for (int k = 0; k < 3; ++k) {
    // In 64 bits: a box far out (or not finite) is outside the lattice, never wrapped into it.
    const long long l = static_cast<long long>(round_to_int(object.box_min[k])) + origin[k] - 2;
    // The box is padded by 2 cells a side: from -10 to 10 with origin 50 gives cells 38 to 62. The
    // padding must also fit, so h may be at most n - 1.
    const long long h = static_cast<long long>(round_to_int(object.box_max[k])) + origin[k] + 2;
    if (!std::isfinite(object.box_min[k]) || !std::isfinite(object.box_max[k]) || l < 0 || h >= n) {
      complain("!bounding box of object doesn't lie within lattice");
      return false;
    }
    lo[k] = static_cast<int>(l);
    hi[k] = static_cast<int>(h);
  }
  print_message(format_text("lattice bbox: (%d, %d, %d) --> (%d, %d, %d)\n", lo[0], lo[1], lo[2], hi[0], hi[1], hi[2]));
  // The index is formed in 64 bits: a side of 2000 already has 8000000000 cells. x runs fastest,
  // then y, then z.
  const std::int64_t side = n;
  for (int z = lo[2]; z <= hi[2]; ++z)
    for (int y = lo[1]; y <= hi[1]; ++y)
      for (int x = lo[0]; x <= hi[0]; ++x) {
        // Taking the origin off again brings the cell back to the object's own coordinates, in
        // which the planes are given.
        const Vec3 p{static_cast<double>(x - origin.x), static_cast<double>(y - origin.y),
                     static_cast<double>(z - origin.z)};
        bool inside = true;
        for (const eOBJEntity& e : object.entities)
          if (e.primitive == kPrimPolygon && is_above_plane(p, e.plane)) {
            inside = false;
            break;
          }
        if (inside) grid[(z * side + y) * side + x] = static_cast<std::uint8_t>(value);
      }
  return true;
}

// ---- drawing ----

namespace {

// Mirrors the OpenGL state last set, so that draw_entity can skip calls that change nothing. It
// holds only while both agree, so draw_eobj sets the two together before the first entity.
struct DrawCache {
  bool lighting = false, culling = false;
  double point_size = 1, line_width = 1;
  double colour[4] = {1, 1, 1, 1};
};
DrawCache cache;

void draw_entity(const eOBJ& object, const eOBJEntity& e) {
  const bool face = (e.flags & kEntityFace) != 0;
  if (face) {
    if (!cache.lighting) glEnable(GL_LIGHTING);
    glNormal3d(e.normal.x, e.normal.y, e.normal.z);
  } else if (cache.lighting) {
    glDisable(GL_LIGHTING);
  }
  cache.lighting = face;
  const bool cull = (e.flags & kEntityCull) != 0;
  if (cull != cache.culling) (cull ? glEnable : glDisable)(GL_CULL_FACE);
  cache.culling = cull;
  // The cache keeps the unscaled size, as the entities do, while OpenGL receives it times the
  // display scale.
  if (e.point_size != cache.point_size) {
    glPointSize(static_cast<float>(e.point_size * par::scale));
    cache.point_size = e.point_size;
  }
  if (e.line_width != cache.line_width) {
    glLineWidth(static_cast<float>(e.line_width * par::scale));
    cache.line_width = e.line_width;
  }
  const double colour[4] = {e.red, e.green, e.blue, e.alpha};
  if (!std::equal(colour, colour + 4, cache.colour)) {
    glColor4dv(colour);
    std::copy(colour, colour + 4, cache.colour);
  }
  if (e.texture) {
    glEnable(GL_TEXTURE_2D);
    glBindTexture(GL_TEXTURE_2D, e.texture);
  }
  // The image corners go to the first four vertices; in a longer polygon the later ones keep the
  // fourth's coordinates.
  static const double kCorners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  // The primitive goes to OpenGL unconverted, so the kPrim constants must equal its own primitive
  // numbers.
  glBegin(static_cast<GLenum>(e.primitive));
  for (std::size_t i = 0; i < e.indices.size(); ++i) {
    // The vertex normal replaces the face normal set above and must come before glVertex3d, which
    // takes the current one.
    if (e.flags & kEntityFancy) {
      const Vec3& nv = object.vertices[e.normal_indices[i]];
      glNormal3d(nv.x, nv.y, nv.z);
    }
    if (e.texture && i < 4) glTexCoord2dv(kCorners[i]);
    const Vec3& v = object.vertices[e.indices[i]];
    glVertex3d(v.x, v.y, v.z);
  }
  glEnd();
  if (e.texture) glDisable(GL_TEXTURE_2D);
}

}  // namespace

void draw_eobj(const eOBJ& object) {
  if (!graphics_on) return;
  // Other drawing may have changed the colour since the last mesh, so cache and OpenGL are both
  // reset to white.
  std::fill(cache.colour, cache.colour + 4, 1.0);
  glColor4dv(cache.colour);
  // Saves the enables and the point and line sizes for the matching pop at the end; the current
  // colour is not among them.
  glPushAttrib(GL_ENABLE_BIT | GL_POINT_BIT | GL_LINE_BIT);
  cache.point_size = cache.line_width = 1;
  glLineWidth(static_cast<float>(par::scale));
  glPointSize(static_cast<float>(par::scale));
  call_material(3);
  glEnable(GL_LIGHTING);
  cache.lighting = true;
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glEnable(GL_COLOR_MATERIAL);
  cache.culling = (object.flags & kEobjCull) != 0;
  (cache.culling ? glEnable : glDisable)(GL_CULL_FACE);
  for (const eOBJEntity& e : object.entities) draw_entity(object, e);
  glPopAttrib();
}

void draw_box(const Vec3& centre, const Vec3& size, const double colour[3]) {
  if (!graphics_on) return;
  call_material(3);
  glColorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
  glPushAttrib(GL_ENABLE_BIT);
  glEnable(GL_COLOR_MATERIAL);
  glEnable(GL_LIGHTING);
  glColor3dv(colour);
  glPushMatrix();
  glTranslated(centre.x, centre.y, centre.z);
  // size holds full edge lengths, so the corners lie half of each away from the centre.
  const double x = size.x / 2, y = size.y / 2, z = size.z / 2;
  // Each row is an outward normal followed by four corners, counterclockwise as seen from outside;
  // reversing a row would make that side vanish when back faces are culled.
  const double faces[6][3 + 12] = {
      {0, 0, 1, -x, -y, z, x, -y, z, x, y, z, -x, y, z},       {0, 0, -1, -x, y, -z, x, y, -z, x, -y, -z, -x, -y, -z},
      {1, 0, 0, x, -y, -z, x, y, -z, x, y, z, x, -y, z},       {-1, 0, 0, -x, -y, z, -x, y, z, -x, y, -z, -x, -y, -z},
      {0, 1, 0, x, y, -z, -x, y, -z, -x, y, z, x, y, z},       {0, -1, 0, x, -y, z, -x, -y, z, -x, -y, -z, x, -y, -z}};
  glBegin(GL_QUADS);
  for (const auto& f : faces) {
    glNormal3d(f[0], f[1], f[2]);
    for (int k = 0; k < 4; ++k) glVertex3d(f[3 + 3 * k], f[4 + 3 * k], f[5 + 3 * k]);
  }
  glEnd();
  glPopMatrix();
  glPopAttrib();
}
