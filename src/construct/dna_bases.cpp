/*
 * Two tables run beside the knot store: a frame (u, v, w) with a shape index for each bead, and a
 * string of base letters for each component. The command fills them from a direction, along the
 * curve, at random or from a repeated word, after dna_tables_follow_store has fitted them to the
 * store's capacities. Knot files carry them in TRIA and ATGC sections, which are checked while the
 * file is read and copied into the tables by steps run at installation. Separate lists of atoms
 * and of drawing steps describe user-made base shapes.
 */
#include "construct/dna_bases.h"

#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <strings.h>
#include <memory>

#include "command/command_files.h"
#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_exit.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/utility_helpers.h"
#include "knotio/knot_bytes.h"
#include "knotio/native_knot_file.h"

std::vector<BasePairTriad> base_pair_triads;
// The table is as long as the bead capacity; this count tells how many of its leading entries are
// in use, and 0 means there are no triads to save.
int base_pair_triad_count = 0;
std::vector<std::string> base_sequences;
int base_sequence_count = 0;
Vec3 base_pair_dimensions{0.9, 0.4, 0.1};
double base_pair_scale = 5.0 / 17.0;
bool fancy_base_pairs = false;
int dna_atom_shape = 0;
int dna_voice = 0;
std::vector<DnaAtom> dna_atoms;
std::vector<std::vector<DnaBaseStep>> dna_bases;

namespace {
// The place of a letter is its shape index: A is 0, T is 1, G is 2 and C is 3. Sequences given as
// digits rely on this order.
constexpr const char* kBaseLetters = "ATGC";
constexpr int kMaxDnaLists = 108;

// The speech program's voices for the five names.
struct Voice {
  const char* name;
  const char* speaker;
};
constexpr Voice kVoices[5] = {
    {"Pipe Organ", "en+m7"}, {"Good News", "en+f3"}, {"Bad News", "en+m2"}, {"Cellos", "en+m4"}, {"Bells", "en+f5"}};

void mark_dirty() { par::dirty = 1; }

bool has_sequences() { return base_sequence_count > 0 && !base_sequences.empty(); }

// Gives every bead the same frame. With three numbers w points along them and u and v are built
// around it; with any other count the coordinate axes are used.
void set_world_triads(int words, double x, double y, double z) {
  Vec3 u{1, 0, 0}, v{0, 1, 0}, w{0, 0, 1};
  if (words == 3) {
    normalize_vector(w, Vec3{x, y, z});
    make_frame_from_direction(u, v, w);
  }
  for (int b = 0; b < bead_count && b < static_cast<int>(base_pair_triads.size()); ++b) {
    base_pair_triads[b].u = u;
    base_pair_triads[b].v = v;
    base_pair_triads[b].w = w;
  }
  base_pair_triad_count = bead_count;
  mark_dirty();
}

void set_base_pair_triad(const CommandArgs& a) {
  // The count leaves out the option word: 1 means an index alone, which prints the triad, and 7
  // means an index and two vectors.
  const int words = a.argc - 1;
  const int index = a.ints[1];
  if (words < 1 || index < 0 || index >= base_pair_triad_count || index >= static_cast<int>(base_pair_triads.size())) {
    complain_with_int("!absurd value of %d for index", index);
    return;
  }
  BasePairTriad& t = base_pair_triads[static_cast<std::size_t>(index)];
  if (words == 1) {
    print_labelled_vector("u = (", t.u);
    print_labelled_vector("), v = (", t.v);
    print_labelled_vector("), w = (", t.w);
    print_message(")\n");
  } else if (words == 7) {
    const Vec3 p{a.doubles[2], a.doubles[3], a.doubles[4]}, q{a.doubles[5], a.doubles[6], a.doubles[7]};
    Vec3 c;
    // The limit is on the length of the cross product, not on the angle, so very short vectors are
    // refused too: (0.001,0,0) and (0,0.001,0) give 1e-6. The triad is still untouched at this
    // point.
    if (compute_length(compute_cross_product(c, p, q)) < 1e-5) {
      complain("!vectors are either (anti-)parallel or one is null!");
      return;
    }
    // u follows the first vector, w is perpendicular to both, and v completes the frame on the
    // side of the second. From (2,0,0) and (1,1,0) come u = (1,0,0), w = (0,0,1) and v = (0,1,0).
    normalize_vector(t.u, p);
    compute_cross_product(c, t.u, q);
    normalize_vector(t.w, c);
    compute_cross_product(t.v, t.w, t.u);
    mark_dirty();
  } else {
    complain("!usage: bptriad set INDEX x1 y1 z1 x2 y2 z2");
  }
}

void define_dna_atom(const CommandArgs& a) {
  const int words = a.argc;
  if (words >= 2 && match_option(a.words[2], "shape")) {
    // The shape is a setting for atoms defined from now on: a definition copies it, so atoms
    // already in the list keep theirs.
    if (words >= 3) dna_atom_shape = round_to_int(a.doubles[2]);
    print_message(format_text("using shape %d\n", dna_atom_shape));
  } else if (words == 2) {
    const int n = a.ints[1];
    if (n < 1 || n > kMaxDnaLists) {
      complain_with_int("!absurd number (%d) of atoms requested", n);
      return;
    }
    // Asking for a number of atoms discards the old list; labels then run from 0 to n - 1.
    dna_atoms.assign(static_cast<std::size_t>(n), DnaAtom{});
  } else if (words == 6) {
    const int label = a.ints[1];
    if (label < 0 || label >= static_cast<int>(dna_atoms.size())) {
      complain_with_int("!foolishly specified value (%d) for label", label);
      return;
    }
    // The words after the label are the radius and then x, y and z, so the radius is in doubles[2]
    // and the position in doubles[3] to doubles[5].
    dna_atoms[static_cast<std::size_t>(label)] =
        DnaAtom{true, Vec3{a.doubles[3], a.doubles[4], a.doubles[5]}, dna_atom_shape, a.doubles[2]};
  } else {
    complain("ridiculous usage of this command");
  }
}

DnaBaseStep step(DnaBaseStep::Kind kind, int atom = 0, double a0 = 0, double a1 = 0, double a2 = 0, double a3 = 0) {
  DnaBaseStep s;
  s.kind = kind;
  s.atom = atom;
  s.a[0] = a0;
  s.a[1] = a1;
  s.a[2] = a2;
  s.a[3] = a3;
  return s;
}

// The lines of a base file: P and p save and restore, a draws an atom, r rotates, s scales,
// t translates; blank lines and "%" comments are skipped.
void read_base_file(std::FILE* f, std::vector<DnaBaseStep>& steps) {
  char line[102];
  while (std::fgets(line, sizeof line, f)) {
    const char c = line[0];
    int atom = 0;
    double v[4] = {0, 0, 0, 0};
    switch (c) {
      case 'P': steps.push_back(step(DnaBaseStep::kPush)); break;
      case 'p': steps.push_back(step(DnaBaseStep::kPop)); break;
      case 'a':
        // `a 3 1 2 0.5' places atom 3 at (1, 2, 0.5). The formats need no blanks between the
        // conversions, since numeric ones skip white space.
        if (std::sscanf(line, "a %d%lf%lf%lf", &atom, &v[0], &v[1], &v[2]) == 4)
          steps.push_back(step(DnaBaseStep::kAtom, atom, v[0], v[1], v[2]));
        break;
      case 'r':
        if (std::sscanf(line, "r %lf%lf%lf%lf", &v[0], &v[1], &v[2], &v[3]) == 4)
          steps.push_back(step(DnaBaseStep::kRotate, 0, v[0], v[1], v[2], v[3]));
        break;
      case 's':
        if (std::sscanf(line, "s %lf", &v[0]) == 1) steps.push_back(step(DnaBaseStep::kScale, 0, v[0]));
        break;
      case 't':
        if (std::sscanf(line, "t %lf%lf%lf", &v[0], &v[1], &v[2]) == 3)
          steps.push_back(step(DnaBaseStep::kTranslate, 0, v[0], v[1], v[2]));
        break;
      case '\n':
      // A line that begins with a blank is skipped whole, even when a command follows the blank.
      case ' ':
      case '%': break;
      default: complain_with_int("!unrecognized command `%c'", static_cast<unsigned char>(c)); break;
    }
    // The rest of an overlong line belongs to the same line.
    while (!std::strchr(line, '\n') && std::fgets(line, sizeof line, f)) {
    }
  }
}

// With a number alone the list is replaced by that many empty bases; with a label and a file the
// steps of one base are replaced. The steps are gathered in a local list and moved in at the end.
void define_dna_base(const CommandArgs& a) {
  const int words = a.argc;
  if (words == 2) {
    const int n = a.ints[1];
    if (n < 1 || n > kMaxDnaLists) {
      complain_with_int("!detestable number (%d) of bases requested", n);
      return;
    }
    dna_bases.assign(static_cast<std::size_t>(n), {});
  } else if (words == 3) {
    const int label = a.ints[1];
    if (label < 0 || label >= static_cast<int>(dna_bases.size())) {
      complain_with_int("!foolishly specified value (%d) for label", label);
      return;
    }
    if (dna_atoms.empty()) {
      complain("!must have some atoms first!");
      return;
    }
    std::vector<DnaBaseStep> steps;
    const std::string& file = a.words[3];
    // The name `-' takes the current knot as the base: each bead becomes an atom step at its
    // position, with the component's number as the atom label.
    if (file == "-") {
      for (int c = 0; c < component_count; ++c) {
        const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
        for (int b = r.first; b <= r.last; ++b) {
          const Vec3& p = bead_positions[b];
          steps.push_back(step(DnaBaseStep::kAtom, c, p.x, p.y, p.z));
        }
      }
    } else {
      std::FILE* f = nullptr;
      if (open_on_path(file, "r", &f)) {
        read_base_file(f, steps);
        std::fclose(f);
      }
    }
    dna_bases[static_cast<std::size_t>(label)] = std::move(steps);
  } else {
    complain("!odius usage");
  }
}

void show_sequence_text() {
  if (!has_sequences()) return;
  run_own_script("bp-txt.sks");
  for (int c = 0; c < base_sequence_count && c < static_cast<int>(base_sequences.size()); ++c) {
    const std::string& t = base_sequences[static_cast<std::size_t>(c)];
    // Components without a sequence, and those of 156 letters or more, get no line of text.
    if (t.empty() || t.size() >= 156) continue;
    // The sequence is data: it reaches the text object as one value, never inside a line.
    run_command_with_values("txt", {"10", "a", format_text("%d: ", c) + t});
  }
  execute_command_line("txt pop");
}

// Children of the speech program are reaped on the next song and at exit.
std::vector<pid_t> singers;
void reap_singers() {
  // With WNOHANG waitpid returns 0 while the child still runs, so that one stays in the list. An
  // ended child gives its pid and an error gives -1; both are dropped, and the call never blocks.
  std::erase_if(singers, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
}

// Looks for signs of sound output in turn: the ALSA device directory, a PulseAudio server named in
// the environment, then the PulseAudio socket in the user's runtime directory. It tests that they
// exist, not that they play.
bool audio_device_present() {
  struct stat st{};
  if (stat("/dev/snd", &st) == 0) return true;
  if (std::getenv("PULSE_SERVER")) return true;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  return runtime && stat((std::string(runtime) + "/pulse/native").c_str(), &st) == 0;
}

void sing_sequence(const CommandArgs& a) {
  if (!has_sequences()) return;
  const int c = a.argc >= 2 ? a.ints[1] : 0;
  if (c < 0 || c >= base_sequence_count || c >= static_cast<int>(base_sequences.size()) ||
      base_sequences[static_cast<std::size_t>(c)].empty()) {
    complain_with_int("!component #%d has no sequence", c);
    return;
  }
  // The voice is the third word, or the one set by `dna voice'. One of the five names, in any case
  // of letters, is replaced by its speaker; another word goes to the speech program as it stands.
  std::string voice = a.argc >= 3 ? a.words[3] : std::string(kVoices[dna_voice].name);
  for (const Voice& v : kVoices)
    if (strcasecmp(voice.c_str(), v.name) == 0) voice = v.speaker;
  std::vector<std::string> argv{"espeak-ng", "-v", voice};
  const std::string& text = base_sequences[static_cast<std::size_t>(c)];
  // At most the first 108 characters are looked at, and each capital becomes an argument of its
  // own: ATG adds A, T and G.
  for (std::size_t i = 0; i < text.size() && i < 108; ++i)
    if (std::isupper(static_cast<unsigned char>(text[i]))) argv.emplace_back(1, text[i]);
  if (!audio_device_present()) {
    complain("!no audio device to sing on");
    return;
  }
  // Ended children are collected before a new one is started, so they do not pile up as zombies
  // from song to song.
  reap_singers();
  const pid_t pid = start_program_in_background(argv);
  if (pid > 0) singers.push_back(pid);
}

// A word that matches neither fancy nor toggle turns the fancy drawing off.
void set_fancy_base_pairs(const std::string& word) {
  if (match_option(word, "fancy"))
    fancy_base_pairs = true;
  else if (match_option(word, "toggle"))
    fancy_base_pairs = !fancy_base_pairs;
  else
    fancy_base_pairs = false;
  request_view_redisplay();
}

constexpr const char* kDnaForms =
    "dna dimensions [X Y Z], atom N | atom shape [S] | atom LABEL RADIUS X Y Z, base N | base LABEL FILE, randomize, "
    "world [X Y Z], set INDEX [UX UY UZ VX VY VZ], scale [S], standard|twist [ANGLE], txt, sing [COMP [VOICE]], "
    "voice N, draw [WORD], sequence [TEXT]";

// The numbers of an option are read before anything is set: a word used to read as 0 (voice 0, a
// scale of 0, triads from zero vectors), and words past a form were dropped.
bool dna_arguments_valid(const CommandArgs& a) {
  const std::string& w = a.words[1];
  int whole = 0;
  double real = 0.0;
  // Words from index `first' to the end are numbers; at most `most' words follow the option.
  auto numbers = [&](int first, int most) {
    return no_more_arguments(a, most + 1, kDnaForms) && reals_given(a, first, a.argc - 1, "a number");
  };
  auto whole_at = [&](int k, const char* what) { return k >= a.argc || integer_argument(a, k, INT_MIN, INT_MAX, what, &whole); };
  if (a.argc == 0) return true;
  if (match_option(w, "dimensions")) {
    // Either no numbers, which prints the dimensions, or all three: one or two would leave part of
    // the vector unset.
    if (a.argc != 1 && a.argc != 4) {
      complain("!dna dimensions needs three numbers: X Y Z");
      return false;
    }
    return numbers(1, 3);
  }
  if (match_option(w, "atom")) {
    if (a.argc >= 2 && match_option(a.words[2], "shape")) return numbers(2, 2);
    return whole_at(1, a.argc == 2 ? "a number of atoms" : "a label") && numbers(2, 5);
  }
  if (match_option(w, "base")) return whole_at(1, a.argc == 2 ? "a number of bases" : "a label");
  if (match_option(w, "world")) return numbers(1, 3);
  if (match_option(w, "set")) return whole_at(1, "an index") && numbers(2, 7);
  if (match_option(w, "scale"))
    return no_more_arguments(a, 2, kDnaForms) && (a.argc < 2 || positive_real(a, 1, "a scale", &real));
  if (match_option(w, "standard") || match_option(w, "twist")) return numbers(1, 1);
  if (match_option(w, "sing")) return no_more_arguments(a, 3, kDnaForms) && whole_at(1, "a component");
  if (match_option(w, "voice"))
    return no_more_arguments(a, 2, kDnaForms) && integer_argument(a, 1, INT_MIN, INT_MAX, "a voice", &whole);
  if (match_option(w, "randomize") || match_option(w, "txt")) return no_more_arguments(a, 1, kDnaForms);
  if (match_option(w, "draw") || match_option(w, "sequence")) return no_more_arguments(a, 2, kDnaForms);
  return true;  // the unknown option is answered below
}

void dna_command(CommandArgs& a) {
  if (!dna_arguments_valid(a)) return;
  // The tables are fitted before any option runs, because the options index them by bead and by
  // component.
  dna_tables_follow_store();
  const int argc = a.argc;
  const std::string w = argc >= 1 ? a.words[1] : std::string();
  if (argc >= 1 && match_option(w, "dimensions")) {
    if (argc == 4) {
      base_pair_dimensions = Vec3{a.doubles[1], a.doubles[2], a.doubles[3]};
      }
    print_message(format_text("dimensions are (%f, %f, %f)\n", base_pair_dimensions.x, base_pair_dimensions.y,
                              base_pair_dimensions.z));
  } else if (argc >= 1 && match_option(w, "atom")) {
    define_dna_atom(a);
  } else if (argc >= 1 && match_option(w, "base")) {
    define_dna_base(a);
  } else if (argc >= 1 && match_option(w, "randomize")) {
    set_base_sequences(true, std::string());
  } else if (argc >= 1 && match_option(w, "world")) {
    set_world_triads(argc - 1, a.doubles[1], a.doubles[2], a.doubles[3]);
  } else if (argc >= 1 && match_option(w, "set")) {
    set_base_pair_triad(a);
  } else if (argc >= 1 && match_option(w, "scale")) {
    if (argc >= 2) {
      base_pair_scale = a.doubles[1];
      mark_dirty();
    }
    print_message(format_text("scale is %f\n", base_pair_scale));
  } else if (argc >= 1 && (match_option(w, "standard") || match_option(w, "twist"))) {
    set_standard_triads(argc >= 2 ? a.doubles[1] : 0.0);
  } else if (argc >= 1 && match_option(w, "txt")) {
    show_sequence_text();
  } else if (argc >= 1 && match_option(w, "sing")) {
    sing_sequence(a);
  } else if (argc >= 1 && match_option(w, "voice")) {
    // Numbers out of range go to the nearest voice: 9 selects entry 4 and -3 selects entry 0, so
    // dna_voice can always index kVoices.
    dna_voice = std::clamp(a.ints[1], 0, 4);
    print_message(format_text("voice set to %s\n", kVoices[dna_voice].name));
  } else if (argc >= 1 && match_option(w, "draw")) {
    set_fancy_base_pairs(argc >= 2 ? a.words[2] : std::string());
  } else if (argc >= 1 && match_option(w, "sequence")) {
    set_base_sequences(false, argc >= 2 ? a.words[2] : std::string());
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
  }
}

// ---- The TRIA and ATGC sections ----
// The component a TRIA or ATGC section belongs to (the last one begun), with the section's
// length checked against the bytes left; null after a complaint.
LoadedComponent* begin_component_section(KnotFileInput& in, const char* tag, std::uint32_t* length) {
  if (in.knot->components.empty()) {
    complain_with_string("!`%s' section before the first component", tag);
    return nullptr;
  }
  if (!read_u32_be(in.in, length) || static_cast<long long>(*length) > in.remaining()) {
    complain("!read failed");
    return nullptr;
  }
  return &in.knot->components.back();
}

// A component's triads or text, read with the file and installed with it.
struct LoadedDna {
  std::vector<BasePairTriad> triads;  // one per bead of the component
  std::string text;
};

int read_tria_section(KnotFileInput& in) {
  std::uint32_t length = 0;
  LoadedComponent* c = begin_component_section(in, "TRIA", &length);
  if (!c) return 0;
  // A component's triads are its beads' frames: a count that differs would hand frames to
  // beads of other components.
  const long long count = length / 24;
  if (count != static_cast<long long>(c->points.size())) {
    complain(format_text("!TRIA section of %lld triads for a component of %zu beads", count, c->points.size()));
    return 0;
  }
  const std::size_t component = in.knot->components.size() - 1;
  auto triads = std::make_shared<std::vector<BasePairTriad>>(static_cast<std::size_t>(count));
  for (BasePairTriad& t : *triads) {
    if (!read_vec3_f32_be(in.in, &t.u) || !read_vec3_f32_be(in.in, &t.v)) {
      complain("!read failed");
      return 0;
    }
    // u is made a unit vector, w is built from u and v, and v is then rebuilt from w and u. The
    // frame comes out orthonormal even when the stored vectors were rounded or not quite
    // perpendicular.
    normalize_vector(t.u, t.u);
    Vec3 w;
    compute_cross_product(w, t.u, t.v);
    normalize_vector(t.w, w);
    compute_cross_product(t.v, t.w, t.u);
  }
  // Up to 23 bytes can be left after the last whole triad; they are skipped so that the next
  // section starts at the right place.
  skip_bytes(in.in, length - 24 * count);
  // The live table is not touched while the file is being read, so a file that fails later on has
  // not changed it. The step holds the component's number and a shared pointer because it runs
  // after this function has returned.
  in.knot->install_steps.push_back([triads, component] {
    dna_tables_follow_store();
    // The file's numbering is moved to where its components land in the store: component 1 of a
    // file installed from component 2 on becomes 3.
    const int c = installing_first_component + static_cast<int>(component);
    if (c >= component_count) return;
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    for (std::size_t k = 0; k < triads->size() && r.first + static_cast<int>(k) < bead_capacity; ++k)
      base_pair_triads[static_cast<std::size_t>(r.first) + k] = (*triads)[k];
    // The count is only raised, so installing components one after another does not cut off those
    // already done.
    base_pair_triad_count = std::max(base_pair_triad_count, r.last + 1);
  });
  return 1;
}

int read_atgc_section(KnotFileInput& in) {
  std::uint32_t length = 0;
  LoadedComponent* c = begin_component_section(in, "ATGC", &length);
  if (!c) return 0;
  const std::size_t component = in.knot->components.size() - 1;
  // There is one letter for each bead, so a section of another length cannot belong to this
  // component.
  if (length != c->points.size()) {
    complain(format_text("!length mismatch (%u != %zu) for component #%zu", length, c->points.size(), component));
    return 0;
  }
  auto text = std::make_shared<std::string>(length, '\0');
  if (length && std::fread(text->data(), 1, length, in.in) != length) {
    complain("!read failed");
    return 0;
  }
  in.knot->install_steps.push_back([text, component] {
    dna_tables_follow_store();
    const int c = installing_first_component + static_cast<int>(component);
    if (c >= component_count || c >= static_cast<int>(base_sequences.size())) return;
    base_sequences[static_cast<std::size_t>(c)] = *text;
    // The count reaches past the highest component with a sequence; components below it may have
    // an empty string.
    base_sequence_count = std::max(base_sequence_count, c + 1);
  });
  return 1;
}

// Returns 1 when the file can go on, also when there was nothing to write, and 0 only when writing
// failed.
int write_tria_section(std::FILE* out, int c) {
  if (base_pair_triad_count < 1 || base_pair_triads.empty()) return 1;
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  const int n = r.last - r.first + 1;
  bool ok = write_bytes(out, "TRIA", 4) && write_u32_be(out, static_cast<std::uint32_t>(24 * n));
  for (int b = r.first; ok && b <= r.last; ++b) {
    // A bead beyond the table gets a default triad, because the length written above promises 24
    // bytes for every bead.
    const BasePairTriad& t = b < static_cast<int>(base_pair_triads.size()) ? base_pair_triads[b] : BasePairTriad{};
    ok = write_vec3_f32_be(out, t.u) && write_vec3_f32_be(out, t.v);
  }
  return ok ? 1 : 0;
}

int write_atgc_section(std::FILE* out, int c) {
  if (base_sequence_count < 1 || base_sequences.empty() || c >= base_sequence_count ||
      c >= static_cast<int>(base_sequences.size()))
    return 1;
  const std::string& t = base_sequences[static_cast<std::size_t>(c)];
  if (t.empty()) return 1;
  const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
  const int n = r.last - r.first + 1;
  if (static_cast<int>(t.size()) != n) {
    complain(format_text("!length mismatch (%d != %d) for component #%d", static_cast<int>(t.size()), n, c));
    // A sequence that no longer fits its component is reported and left out, and returning 1 lets
    // the rest of the knot be saved.
    return 1;
  }
  return write_bytes(out, "ATGC", 4) && write_u32_be(out, static_cast<std::uint32_t>(n)) &&
                 write_bytes(out, t.data(), t.size())
             ? 1
             : 0;
}
}  // namespace

const char* dna_voice_name(int voice) { return kVoices[std::clamp(voice, 0, 4)].name; }

// Must run before the tables are indexed by bead or component, since the store's capacities may
// have changed. A change of capacity discards the contents: triads go back to defaults, sequences
// to empty strings.
void dna_tables_follow_store() {
  if (base_pair_triads.size() != static_cast<std::size_t>(std::max(bead_capacity, 0))) {
    base_pair_triads.assign(static_cast<std::size_t>(std::max(bead_capacity, 0)), BasePairTriad{});
    base_pair_triad_count = std::min(base_pair_triad_count, bead_capacity);
  }
  if (base_sequences.size() != static_cast<std::size_t>(std::max(component_capacity, 0))) {
    base_sequences.assign(static_cast<std::size_t>(std::max(component_capacity, 0)), std::string());
    base_sequence_count = 0;
  }
}

// Carries a frame along each component. At every bead after the first, w is the direction of the
// edge and v is the previous v with its part along that edge removed, so the frame turns no more
// than the curve forces it to. The angle in degrees is added on top.
void set_standard_triads(double angle_degrees) {
  dna_tables_follow_store();
  if (component_count < 1) {
    base_pair_triad_count = bead_count;
    mark_dirty();
    return;
  }
  const double angle = angle_degrees * M_PI / 180.0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    const int f = r.first, l = r.last;
    Frame3 frame;
    // The first bead has no earlier frame to follow, so w is taken from its edge and the other two
    // vectors are filled in around it.
    normalize_vector(frame.w, subtract_vector(frame.w, bead_positions[bead_next[f]], bead_positions[f]));
    complete_frame(frame);
    base_pair_triads[f].u = frame.u;
    base_pair_triads[f].v = frame.v;
    base_pair_triads[f].w = frame.w;
    for (int b = f + 1; b <= l; ++b) {
      Vec3 d;
      // The last bead uses the edge arriving at it, since an open component has none leaving it.
      // This holds for closed components too, so the last two beads share a direction.
      if (b == l)
        subtract_vector(d, bead_positions[l], bead_positions[bead_prev[l]]);
      else
        subtract_vector(d, bead_positions[bead_next[b]], bead_positions[b]);
      normalize_vector(d, d);
      Frame3 t;
      // u is perpendicular to the edge and to the previous v, so v = d x u is what remains of that
      // v across the edge, and u x v gives back d.
      compute_cross_product(t.u, base_pair_triads[b - 1].v, d);
      normalize_vector(t.u, t.u);
      compute_cross_product(t.v, d, t.u);
      compute_cross_product(t.w, t.u, t.v);
      // The next bead starts from this turned v, so the turns add up: with 36 degrees, the tenth
      // bead after the first has had ten of them, 360 degrees in all.
      if (angle != 0.0) rotate_frame(t, angle);
      base_pair_triads[b].u = t.u;
      base_pair_triads[b].v = t.v;
      base_pair_triads[b].w = t.w;
    }
  }
  base_pair_triad_count = bead_count;
  mark_dirty();
}

// Gives every bead a letter, and a random frame as well in the random form. A word is checked to
// its end before any table is written, so a bad letter leaves the sequences as they were.
void set_base_sequences(bool random, std::string word) {
  dna_tables_follow_store();
  if (!random) {
    if (word.empty()) {
      complain("!specify a word");
      return;
    }
    std::string digits = word;
    for (char& ch : digits) {
      if (ch >= '0' && ch <= '3') continue;
      const char up = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
      // strchr would find the terminator when asked for a zero character, so that case is ruled
      // out first.
      const char* at = up ? std::strchr(kBaseLetters, up) : nullptr;
      if (!at) {
        complain_with_string("!a sequence holds only A, C, G, T and 0 to 3, not `%s'", word.c_str());
        return;
      }
      // The word is kept as digits, which index kBaseLetters later: `GAt3' becomes 2013, written
      // out as GATC.
      ch = static_cast<char>('0' + (at - kBaseLetters));
    }
    word = digits;
  }
  base_pair_triad_count = bead_count;
  // g runs on over all components, so the word is not restarted at each one: ATG over components
  // of 4 and 3 beads gives ATGA and TGA. It also indexes the triads, which relies on the
  // components lying one after another from bead 0.
  long long g = 0;
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
    std::string text;
    for (int b = r.first; b <= r.last; ++b, ++g) {
      int index = 0;
      if (random) {
        index = rand_integer(0, 4);
        BasePairTriad& t = base_pair_triads[static_cast<std::size_t>(g)];
        random_frame(t.u, t.v, t.w);
      } else {
        index = word[static_cast<std::size_t>(g % static_cast<long long>(word.size()))] - '0';
      }
      text += kBaseLetters[index];
      // The shape holds the same index as the letter, so the table of triads and the text agree.
      base_pair_triads[static_cast<std::size_t>(g)].shape = index;
    }
    base_sequences[static_cast<std::size_t>(c)] = text;
    if (r.last - r.first + 1 <= 199) print_message(format_text("#%d: %s\n", c, text.c_str()));
  }
  base_sequence_count = component_count;
  mark_dirty();
}

// Puts back the atom shape and the scale alone; sequences, triads, dimensions, voice and the atom
// and base lists stay.
void reset_dna_bases() {
  dna_atom_shape = 0;
  base_pair_scale = 5.0 / 17.0;
}

void register_dna_base_commands() {
  add_knot_section_reader("TRIA", read_tria_section);
  add_knot_section_reader("ATGC", read_atgc_section);
  add_knot_section_writer(KnotSectionPlace::InComponent, 10, write_tria_section);
  add_knot_section_writer(KnotSectionPlace::InComponent, 20, write_atgc_section);
  // A load replaces the triads and sequences by the file's own.
  add_knot_install_hook([](bool) {
    // Setting the counts to 0 is enough to retire the old triads, since readers go by the count;
    // the strings are cleared because a count raised later would bring them back.
    base_pair_triad_count = 0;
    base_sequence_count = 0;
    for (std::string& t : base_sequences) t.clear();
  });
  // At exit this collects the singers that have ended and does not wait for one still singing.
  add_exit_routine(reap_singers);
  add_reset_step(ResetPlace::kShapes, [] {
    if (graphics_on) reset_dna_bases();
  });
  // Both names run the same handler, so every option works under either.
  register_command("dna,bptriad", dna_command);
}
