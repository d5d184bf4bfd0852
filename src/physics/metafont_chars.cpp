#include "physics/metafont_chars.h"

#include <cctype>
#include <cmath>
#include <vector>

#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "core/vectors.h"

int last_metafont_char = -1;

namespace {

struct BridgeRecord {
  int other = -102;  // the bead whose segment crosses this bead's segment
  short label = 0;   // the crossing-passage number
  signed char type = 0;  // 0 none, 1 over, 2 under, 3 bridge midpoint
  signed char sign = 0;  // 1 or 2
};

// One run of the tracer: the records, the flat copy and the text written so far.
struct Tracer {
  std::vector<BridgeRecord> bridge;
  std::vector<Vec3> flat;
  std::string out;
  bool failed = false;

  int next(int b) const { return bead_next[b]; }
  int prev(int b) const { return bead_prev[b]; }

  double along(int b, const Vec3& p) const {
    const Vec3& s = flat[b];
    const Vec3& e = flat[next(b)];
    const double len = std::hypot(e.x - s.x, e.y - s.y);
    return len > 0 ? std::hypot(p.x - s.x, p.y - s.y) / len : 0.0;
  }
  double height(int b, double t) const { return bead_positions[b].z + t * (bead_positions[next(b)].z - bead_positions[b].z); }

  bool record(int bead, int type, int other, int sign, int error, int i, int j, int itype, int jtype) {
    BridgeRecord& r = bridge[bead];
    if (r.type != 0 && (r.type != type || r.other != other)) {
      complain("!Catastrophic failure of mechanism.");
      print_message(format_text("Error #%d: i = %d, j = %d\n", error, i, j));
      print_message(format_text("bridge [%d].type = %d, bridge [%d].type = %d,   itype = %d, jtype = %d.\n", i,
                                bridge[i].type, j, bridge[j].type, itype, jtype));
      print_message(format_text("bridge [%d].other = %d, bridge [%d].other = %d.\n", i, bridge[i].other, j,
                                bridge[j].other));
      return false;
    }
    r.type = static_cast<signed char>(type);
    r.other = other;
    r.sign = static_cast<signed char>(sign);
    return true;
  }

  bool classify(int i, int j) {
    Vec3 p, q;
    if (compute_closest_approach(flat[i], flat[next(i)], flat[j], flat[next(j)], p, q) > 0.001) return true;
    const double hi = height(i, along(i, p)), hj = height(j, along(j, q));
    const bool i_over = !(hj > hi);
    const double di = std::atan2(bead_positions[next(i)].y - bead_positions[i].y, bead_positions[next(i)].x - bead_positions[i].x);
    const double dj = std::atan2(bead_positions[next(j)].y - bead_positions[j].y, bead_positions[next(j)].x - bead_positions[j].x);
    int sign = std::sin(dj - di) > 0 ? 1 : 2;
    if (i_over) sign = 3 - sign;
    const int itype = i_over ? 1 : 2, jtype = i_over ? 2 : 1;
    return record(i, itype, j, sign, 1, i, j, itype, jtype) && record(j, jtype, i, sign, 2, i, j, itype, jtype);
  }

  void pen_position(int k) {
    for (int b : {k, prev(k), next(k)})
      out += format_text("p%d = (%fw, %fh);\n", b, (bead_positions[b].x + 10) / 20, (bead_positions[b].y + 10) / 20);
    out += format_text("theta%d := angle (p%d - p%d);\n", k, next(k), prev(k));
    out += format_text("skpenpos%d (thin, thick, theta%d + 90);\n", k, k);
    out += format_text("labels (%d, %dl, %dr);\n", k, k, k);
  }

  void string_draw(int mode, int b) {
    int a = b, c = b;
    for (int steps = 0; steps < bead_count && bridge[a].type != 3; ++steps) a = prev(a);
    for (int steps = 0; steps < bead_count && bridge[c].type != 3; ++steps) c = next(c);
    print_message(mode == 1 ? "ERASE: " : "DRAW:  ");
    print_message(format_text("from %d via %d to %d.\n", a, b, c));
    const std::string line = format_text("stringdraw (%d, %d, %d, %d, %d, %d, %d, %d, %d);\n", a, b, c, next(a), prev(a),
                                         next(b), prev(b), next(c), prev(c));
    out += mode == 1 ? "erase" + line + line : line;
  }

  void trace() {
    bridge.assign(static_cast<std::size_t>(bead_count), BridgeRecord{});
    flat.assign(&bead_positions[0], &bead_positions[0] + bead_count);
    for (Vec3& v : flat) v.z = 0;
    print_message("Finding crossings ... ");
    for (int i = 0; i < bead_count && !failed; ++i) {
      const int stop = prev(prev(i));
      int j = next(next(i));
      for (int steps = 0; j != stop && steps < bead_count && !failed; ++steps, j = next(j))
        if (j != i && j != next(i) && j != prev(i) && !classify(i, j)) failed = true;
    }
    if (failed) return;
    print_message("done.\nFinding bridges ");
    int start = 0;
    auto free_of_crossings = [&](int b) {
      return !bridge[b].type && !bridge[prev(b)].type && !bridge[next(b)].type && !bridge[next(next(b))].type;
    };
    while (!free_of_crossings(start)) {
      start = next(start);
      if (start == 0) {
        complain("!Hideous data.  Total failure of computation.");
        break;
      }
    }
    if (par::Debug) {
      print_message("\n");
      for (int k = bead_count - 6; k < bead_count; ++k)
        if (k >= 0) print_message(format_text("%4d:  %d\n", k, bridge[k].type));
      for (int k = 0; k < 6 && k < bead_count; ++k) print_message(format_text("%4d:  %d\n", k, bridge[k].type));
    }
    int labelled = 0;
    const int before_start = prev(start);
    for (int b = start, steps = 0; b != before_start && steps < bead_count; b = next(b), ++steps) {
      if (!bridge[b].type) continue;
      bridge[b].label = static_cast<short>(++labelled);
      print_message(format_text(" %d:%d:%d:", labelled, b, bridge[b].other));
      print_message(bridge[b].type == 1 ? "over " : bridge[b].type == 2 ? "under " : "***?*** ");
    }
    print_message(format_text(" done.\nFound %d crossings.\n", labelled));
    for (int i = 0; i < bead_count; ++i) {
      if (bridge[i].type != 1 && bridge[i].type != 2) continue;
      int d = 1, b = next(i);
      while (b != i && !bridge[b].type) {
        b = next(b);
        ++d;
      }
      int m = i;
      for (int k = 0; k < d / 2; ++k) m = next(m);
      bridge[m].type = 3;
    }
    for (int k = 0; k < bead_count; ++k) {
      const int t = bridge[k].type;
      if (!t) continue;
      print_message(format_text(t == 1 ? "%d:o " : t == 2 ? "%d:u " : t == 3 ? "%d:m " : "%d:****** ", k));
      pen_position(k);
    }
    print_message("\n");
    for (int k = 0; k < bead_count; ++k)
      if (bridge[k].type == 1) {
        string_draw(2, bridge[k].other);
        string_draw(1, k);
      }
  }
};

void mf_command(CommandArgs& a) { write_metafont_char(a.ints[0], a.words[1], a.kinds[0], a.words[2], a.words[3], a.argc); }

}  // namespace

void write_metafont_char(int int1, const std::string& word1, WordKind kind1, const std::string& word2,
                         const std::string& word3, int count) {
  if (bead_count < 7) return;
  const std::string mode = count >= 3 ? word3 : "a";
  // Only appending or a whole new file: any other open mode could read or corrupt the font.
  if (mode != "a" && mode != "w") {
    complain_with_string("!open mode `%s' refused (use a or w)", mode.c_str());
    return;
  }
  int code = 0;
  bool as_char = false;
  if (count == 0) {
    code = last_metafont_char + 1;
    as_char = code >= 32 && code <= 126 && code != 34;
  } else if (!is_number_kind(kind1) && !word1.empty()) {
    code = static_cast<unsigned char>(word1[0]);
    as_char = true;
  } else {
    code = int1;
  }
  const std::string name = (count >= 2 ? word2 : std::string("knotchar")) + ".mf";
  std::string head;
  if (as_char) {
    head = format_text("\nbeginknotchar (\"%c\");  ", code);
    const int c = code;
    if (std::isalpha(c)) head += format_text("\"The letter %c\";\n", c);
    else if (std::isdigit(c)) head += format_text("\"The numeral %c\";\n", c);
    else if (c == '"') head += "\n";
    else if (std::ispunct(c)) head += format_text("\"The punctuation %c\";\n", c);
    else head += "\n";
  } else {
    head = format_text("\nbeginknotchar (%d);  \n", code);
  }
  // The file is checked before the work, so a folder that cannot be written costs nothing.
  FILE* probe = nullptr;
  if (mode == "a") {
    if (!open_on_path(name, "a", &probe)) return;
    std::fclose(probe);
  }
  Tracer tracer;
  tracer.out = head;
  tracer.trace();
  tracer.out += "endchar;\n\n";
  if (!write_whole_file_on_path(name, tracer.out, mode == "a")) return;
  print_message(format_text("Data written to file `%s' as character [%d].\n", name.c_str(), code));
  last_metafont_char = code;
}

void register_metafont_commands() { register_command("mf", mf_command); }
