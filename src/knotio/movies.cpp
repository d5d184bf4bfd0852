/*
 * Keeps named movies in a map, edits them through the "movie" command and plays them from the
 * display's idle callback. select_movie sets current_movie, the target of show, add, time and the
 * like, while playback follows playing_movie_name, so the two can differ. play_movie sets the
 * clock, the start position and the playback mode, then installs the idle callback; run_movie_idle
 * advances one step a call until end_playback stops it and runs the movie's closing command. The
 * "anout" half is separate: it walks the component table and writes nested stick blocks to an
 * animation file.
 */
#include "knotio/movies.h"

#include <climits>
#include <cmath>
#include <cstdio>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/clock.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/display_requests.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"

std::map<std::string, Movie> movies;
std::string playing_movie_name;
int movie_counter = 0;

namespace {
// Points into a node of movies. Map nodes stay put when other movies are added, so the pointer
// holds until clear_movies empties the map and sets it back to null.
Movie* current_movie = nullptr;
Knot tween_knot;
// Both in seconds. frame_time is fixed when play_movie starts, so a later change of a movie's time
// shows from the next play on.
double last_frame_time = 0, frame_time = 0;
enum class Playback { None, Forward, Reverse, Tween } playback = Playback::None;

void set_idle(void (*fn)()) {
  if (display_hooks.set_idle_callback) display_hooks.set_idle_callback(fn);
}

void movie_idle() { run_movie_idle(); }

// Playback stops: the mode's own idle work comes back (a relaxation that was running goes on).
void stop_playback() {
  playback = Playback::None;
  playing_movie_name.clear();
  if (display_hooks.restore_mode_idle) display_hooks.restore_mode_idle();
  else set_idle(nullptr);
}

void end_playback(const std::string& at_end) {
  // Playback is closed before the command runs, so that a command such as "movie play" can start a
  // new playback without having it stopped afterwards.
  stop_playback();
  if (!at_end.empty()) run_command_line(at_end);
}

// Looks the movie up by name on each call instead of keeping a pointer; a name no longer in the
// map gives null, and run_movie_idle then does nothing.
Movie* playing() {
  auto it = movies.find(playing_movie_name);
  return it == movies.end() ? nullptr : &it->second;
}

void show_knot(Knot& k) {
  // The install works on a copy, so it can't change the stored frame, which may be shown again.
  Knot copy = k;
  Knot::installAsCurrentKnot(copy);
  par::dirty = 1;
  draw_view_now();
}

// Runs from the serial of the first frame to the highest serial in the movie, which need not be
// the last frame's: serials 3, 9, 5 give "3:9".
std::string serial_range(const Movie& m) {
  if (m.frames.size() < 2) return "too few frames";
  std::uint32_t top = 0;
  for (const Knot& k : m.frames) top = std::max(top, k.serial);
  return format_text("%d:%d", static_cast<int>(m.frames.front().serial), static_cast<int>(top));
}
}  // namespace

bool select_movie(const std::string& name) {
  if (movies.empty()) {
    print_message("no movies loaded\n");
    return false;
  }
  // An empty name picks the first movie in name order, not the one selected last.
  if (name.empty()) {
    current_movie = &movies.begin()->second;
    return true;
  }
  auto it = movies.find(name);
  if (it == movies.end()) {
    complain_with_string("!movie `%s' not found", name.c_str());
    return false;
  }
  current_movie = &it->second;
  return true;
}

void clear_movies() {
  if (playback != Playback::None) stop_playback();
  movies.clear();
  current_movie = nullptr;
  tween_knot = Knot{};
  playing_movie_name.clear();
  movie_counter = 0;
}

// The frame indexes need no range check here: play_movie demands at least two frames, new_movie
// stops the playback of a movie it replaces, and load_movie refuses the name that is playing.
void run_movie_idle() {
  Movie* m = playing();
  if (!m || playback == Playback::None) return;
  const double now = seconds_since_start();
  if (playback == Playback::Forward) {
    if (now - last_frame_time < frame_time) return;
    show_knot(m->frames[m->position]);
    // position already points to the next frame to show, so the end is noticed right after the
    // last frame is drawn, without another frame_time of waiting.
    if (++m->position >= m->frames.size()) return end_playback(m->atEnd);
    last_frame_time = now;
  } else if (playback == Playback::Reverse) {
    if (now - last_frame_time < frame_time) return;
    // reversePosition is one past the frame to show: with 3 frames it starts at 3 and the calls
    // show indexes 2, 1 and 0.
    show_knot(m->frames[--m->reversePosition]);
    if (m->reversePosition == 0) return end_playback(m->atEnd);
    last_frame_time = now;
  } else {
    double dt = now - last_frame_time;
    // This pair of frames has had its time. The clock restarts from now, not from the moment the
    // pair was due to end, so a late call slows the movie instead of skipping frames. With 10
    // frames in 5 s, each of the 9 pairs lasts 0.5 s.
    if (dt >= frame_time) {
      ++m->position;
      ++m->next;
      last_frame_time = now;
      if (m->next >= m->frames.size()) return end_playback(m->atEnd);
      dt = 0;
    }
    // The share of the way from frame position to frame next: 0.2 s into a pair of 0.5 s gives
    // 0.4.
    const double p = dt / frame_time;
    if (p < 0 || p > 1) {
      print_message(format_text("bad p of %.2f  %d-->%d\n", p, static_cast<int>(m->frames[m->position].serial),
                                static_cast<int>(m->frames[m->next].serial)));
      return;
    }
    const Knot a = m->frames[m->position], b = m->frames[m->next];
    if (Knot::tween(tween_knot, a, b, p)) {
      show_knot(tween_knot);
    } else {
      complain("!tween failure!!\n");
      // A failed tween ends the movie as if it had run out, closing command included.
      end_playback(m->atEnd);
    }
  }
}

void play_movie(const std::string& name, bool reverse) {
  if (!select_movie(name)) return;
  Movie& m = *current_movie;
  if (m.frames.size() < 2) return complain("!movie needs at least 2 frames");
  // The total time is shared over the number of frames: the default 5 s over 20 frames is 0.25 s a
  // frame.
  frame_time = m.seconds / static_cast<double>(m.frames.size());
  // Tweening divides by frame_time, so zero is refused there. Plain forward and reverse play just
  // compare with it, and zero then means a frame on each idle call. Reverse play takes no account
  // of the tween flag.
  if (!reverse && m.tween && frame_time <= 0) return complain_with_double("!bad value of %f for seconds per frame!", frame_time);
  // A start far in the past makes the first idle call show its frame at once. Tween play sets the
  // clock again below, since its p must start near 0.
  last_frame_time = seconds_since_start() - 999999.99;
  playing_movie_name = m.name;
  if (reverse) {
    m.reversePosition = m.frames.size();
    playback = Playback::Reverse;
  } else {
    m.position = 0;
    if (m.tween) {
      tween_knot = m.frames[0];
      m.next = 1;
      last_frame_time = seconds_since_start();
      playback = Playback::Tween;
    } else {
      playback = Playback::Forward;
    }
  }
  set_idle(movie_idle);
}

void load_movie(const std::string& file, const std::string& name) {
  std::FILE* f = nullptr;
  if (!open_on_path(file, "rb", &f)) return;
  print_message(format_text("loading movie %s\n", file.c_str()));
  Movie m;
  for (;;) {
    Knot k;
    // Reading goes on until readFile fails, and reaching the end of the file is such a failure.
    // silent is raised for the call alone, so that the expected failure stays quiet, and is put
    // back before the messages below.
    const int saved = par::silent;
    par::silent = 1;
    const int ok = Knot::readFile(f, k);
    par::silent = saved;
    if (!ok) break;
    m.frames.push_back(std::move(k));
  }
  std::fclose(f);
  if (m.frames.size() < 2) return complain_with_string("!movie `%s' needs at least two frames", file.c_str());
  print_message(format_text("movie `%s' read with %d frames\n", file.c_str(), static_cast<int>(m.frames.size())));
  if (name == playing_movie_name) return complain_with_string("!a movie named `%s' is currently playing", name.c_str());
  m.name = name;
  // The selection is kept by name across the load: a loaded movie does not become the current one,
  // unless it replaces the current one under the same name.
  const std::string kept = current_movie ? current_movie->name : std::string();
  movies[name] = std::move(m);
  current_movie = kept.empty() ? nullptr : &movies[kept];
}

void show_movie_frame(int n) {
  if (!current_movie) return print_message("no current movie\n");
  // Frames are numbered from 1 for the user and from 0 in the vector: "movie show 1" is frames[0].
  if (n < 1 || n > static_cast<int>(current_movie->frames.size()))
    return complain_with_int("!invalid frame number %d", n);
  Knot copy = current_movie->frames[static_cast<std::size_t>(n - 1)];
  Knot::installAsCurrentKnot(copy);
  par::dirty = 1;
}

void add_movie_frame() {
  if (!current_movie) return print_message("no current movie\n");
  if (component_count < 1) return complain("!nothing to add");
  Knot k;
  Knot::copyFromCurrentKnot(k);
  current_movie->frames.push_back(std::move(k));
}

void save_movie(const std::string& file, const std::string& name) {
  if (!select_movie(name)) return;
  AtomicOutput out;
  if (!out.open(file)) return;
  bool ok = true;
  // After the first failed write ok stays false and no more frames are written; the output is then
  // abandoned instead of committed.
  for (Knot& k : current_movie->frames) ok = ok && Knot::writeFile(out.file(), k, 0) == 1;
  if (!ok) {
    out.abandon();
    return complain_with_string("!error writing file `%s'", file.c_str());
  }
  out.commit();
}

void list_movies(bool compact) {
  if (compact) {
    if (movies.empty()) return print_message("none\n");
    std::string names;
    for (const auto& [name, m] : movies) names += (names.empty() ? "" : " ") + name;
    print_message(names + "\n");
    return;
  }
  for (const auto& [name, m] : movies)
    print_message(format_text("%s:   %s  %lu  %d  %.1f\n", name.c_str(), serial_range(m).c_str(),
                              static_cast<unsigned long>(m.frames.size()), m.tween ? 1 : 0, m.seconds));
}

namespace {
void new_movie(CommandArgs& a) {
  std::string name;
  if (a.argc < 2) {
    name = format_text("m%d", movie_counter++);
  } else {
    name = a.words[2];
  }
  // The playing movie is about to be replaced: its playback ends first.
  if (name == playing_movie_name) stop_playback();
  Movie m;
  m.name = name;
  if (a.argc >= 3) m.seconds = a.doubles[2];
  if (a.argc >= 4) m.tween = a.ints[3] != 0;
  movies[name] = std::move(m);
  current_movie = &movies[name];
}

// Axes of the stick written last, in scene coordinates; the next stick's axes are given relative
// to them. The identity serves the first stick of a component.
struct AnimFrame {
  Vec3 u{1, 0, 0}, v{0, 1, 0}, w{0, 0, 1};
};

// Writes one stick inside the still open block of the stick before it, so its place and axes are
// relative to that stick, and leaves frame and offset ready for the next call. The calls must
// follow the beads in order.
void write_anim_stick(std::FILE* f, int b, const ComponentRecord& r, AnimFrame& frame, Vec3& offset) {
  std::fprintf(f, "begin\nstick %f %f %f\n%f %f %f\n", r.colour[0], r.colour[1], r.colour[2], offset.x, offset.y,
               offset.z);
  Vec3 d, t, n, m;
  subtract_vector(d, bead_positions[bead_next[b]], bead_positions[b]);
  normalize_vector(t, d);
  // The cross product needs an axis not parallel to t. z serves unless t lies within about 1.3
  // degrees of it (tangent squared under 1/2000), where x takes its place.
  const Vec3 axis = t.z * t.z > 2000.0 * (t.x * t.x + t.y * t.y) ? kAxisX : kAxisZ;
  compute_cross_product(n, t, axis);
  normalize_vector(n, n);
  compute_cross_product(m, t, n);
  for (const Vec3* e : {&n, &m, &t})
    std::fprintf(f, "%f %f %f ", compute_dot_product(*e, frame.u), compute_dot_product(*e, frame.v),
                 compute_dot_product(*e, frame.w));
  std::fprintf(f, "\n1 1 1\n");
  // n and m are perpendicular to d, so this comes to (0, 0, length) up to rounding: the next stick
  // starts at the far end of this one.
  offset = Vec3{compute_dot_product(d, n), compute_dot_product(d, m), compute_dot_product(d, t)};
  frame = AnimFrame{n, m, t};
}
}  // namespace

void write_anim_file(const std::string& word, int count) {
  std::string name = count >= 1 ? word : std::string("test");
  ensure_extension(".anim", name);
  AtomicOutput out;
  if (!out.open(name)) return;
  std::FILE* f = out.file();
  std::fprintf(f, "1\n");
  // Several components need one enclosing block, here an empty object with no shift and identity
  // axes; a single component is its own root.
  if (component_count > 1) std::fprintf(f, "begin\nempty 0 0 0\n0 0 0\n1 0 0 0 1 0 0 0 1\n1 1 1\n");
  for (int c = 0; c < component_count; ++c) {
    const ComponentRecord& r = component_table[c];
    AnimFrame frame;
    Vec3 offset = bead_positions[r.first];
    const int last = last_edge_of_component(c);
    for (int b = r.first; b <= last; ++b) write_anim_stick(f, b, r, frame, offset);
    // The sticks are nested, so their blocks close together after the last one, one "end" for each
    // "begin".
    for (int b = r.first; b <= last; ++b) std::fprintf(f, "end\n");
  }
  if (component_count > 1) std::fprintf(f, "end\n");
  if (out.commit()) print_message(format_text("Data written to file `%s'.\n", name.c_str()));
}

namespace {
// What each option of movie takes after it: the most words, and which of them are numbers (1 a
// whole number, 2 any number, by place from the first word after the option).
struct MovieOption {
  const char* name;
  int most;
  int numbers[3];
};
constexpr MovieOption kMovieOptions[] = {
    {"load", 2, {0, 0, 0}},  {"show", 1, {1, 0, 0}},  {"play", 1, {0, 0, 0}},  {"rplay", 1, {0, 0, 0}},
    {"list", 0, {0, 0, 0}},  {"clist", 0, {0, 0, 0}}, {"atend", 2, {0, 0, 0}}, {"time", 2, {0, 2, 0}},
    {"ftime", 2, {0, 2, 0}}, {"tween", 2, {0, 1, 0}}, {"init", 0, {0, 0, 0}},  {"stop", 0, {0, 0, 0}},
    {"new", 3, {0, 2, 1}},   {"add", 0, {0, 0, 0}},   {"save", 2, {0, 0, 0}}};

// The words of an option are read before anything is done: a word for a number used to read as 0
// (frame 0, a time of 0), and words past an option were dropped.
bool movie_arguments_valid(const CommandArgs& a) {
  const char* const usage = "movie load FILE [NAME], show N, play|rplay [NAME], list, clist, atend NAME CMD, "
                            "time|ftime NAME S, tween NAME 0|1, init, stop, new [NAME [S [0|1]]], add, save FILE [NAME]";
  int whole = 0;
  double real = 0.0;
  for (const MovieOption& o : kMovieOptions) {
    if (a.words[1] != o.name) continue;
    if (!no_more_arguments(a, 1 + o.most, usage)) return false;
    // Numbers sit one place lower than words in CommandArgs: in "movie time m0 2.5" the name is
    // words[2] and the number is doubles[2], with argc 3. Here k is the number's place.
    for (int k = 1; k < a.argc && k <= 3; ++k) {
      const int kind = o.numbers[k - 1];
      if (kind == 1 && !integer_argument(a, k, INT_MIN, INT_MAX, k == 1 ? "a frame number" : "0 or 1", &whole))
        return false;
      if (kind == 2 && !real_within(a, k, 0.0, INFINITY, "a time in seconds", &real)) return false;
    }
    return true;
  }
  return true;  // the unknown option is answered below
}

void movie_command(CommandArgs& a) {
  if (!movie_arguments_valid(a)) return;
  const std::string& w = a.words[1];
  if (w == "load") {
    if (a.argc < 2) return complain("!movie load needs a file name");
    load_movie(a.words[2], a.argc == 3 ? a.words[3] : std::string("movie"));
  } else if (w == "show") {
    show_movie_frame(a.ints[1]);
  } else if (w == "play" || w == "rplay") {
    if (!graphics_on) return complain_with_string("!movie %s needs graphics", w.c_str());
    play_movie(a.argc >= 2 ? a.words[2] : std::string(), w == "rplay");
  } else if (w == "list" || w == "clist") {
    list_movies(w == "clist");
  } else if (w == "atend") {
    if (!select_movie(a.words[2])) return;
    current_movie->atEnd = a.words[3];
    if (par::verbose >= 2) print_message(format_text("set atend to `%s'\n", current_movie->atEnd.c_str()));
  } else if (w == "time" || w == "ftime") {
    // Naming a movie here also selects it, so a later show or add works on it too.
    if (!select_movie(a.words[2])) return;
    Movie& m = *current_movie;
    const double n = static_cast<double>(m.frames.size());
    // ftime gives seconds for one frame and is stored as a total: 0.1 with 20 frames gives 2.0.
    // Frames added later shorten the frame time, since the total is what is kept.
    m.seconds = w == "time" ? a.doubles[2] : a.doubles[2] * n;
    print_message(format_text("time set to %.1fs (frame time %.1fs)\n", m.seconds, n > 0 ? m.seconds / n : 0.0));
  } else if (w == "tween") {
    if (!select_movie(a.words[2])) return;
    current_movie->tween = a.doubles[2] != 0;
  } else if (w == "init") {
    clear_movies();
  } else if (w == "stop") {
    if (playback != Playback::None) stop_playback();
  } else if (w == "new") {
    new_movie(a);
  } else if (w == "add") {
    add_movie_frame();
  } else if (w == "save") {
    if (a.argc < 2) return complain("!movie save needs a file name");
    save_movie(a.words[2], a.words[3]);
  } else {
    complain_with_string("!unknown option `%s'", w.c_str());
  }
}

void anout_command(CommandArgs& a) {
  if (no_more_arguments(a, 1, "anout [FILE]")) write_anim_file(a.words[1], a.argc);
}
}  // namespace

void register_movie_commands() {
  register_command("movie", movie_command);
  register_command("anout", anout_command);
  add_reset_step(ResetPlace::kShapes, clear_movies);
}
