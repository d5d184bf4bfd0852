/*
 * Runs one stored command line for every number of a range and keeps the settings for it in a
 * stack of records, the top one being current. A typed command first has its numbers checked, then
 * is sorted by word count into setting changes, stack operations or a run. A run executes the
 * begin line, then for each number fills in the command, executes it and looks for the abort file,
 * and finally executes the end line. Those lines may themselves change the stack or reset it, so
 * the top record is fetched again after they run.
 */
#include "command/frame_loops.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "command/line_executor.h"
#include "core/argument_values.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"

std::vector<FrameSettings> frame_stack;
bool frame_loop_running = false;
int current_frame = 0;

namespace {
constexpr std::size_t kFrameLineSize = 300;  // the expanded line, its terminator included
constexpr int kMaxPercents = 4;

// Makes the first record on demand, so callers need no set-up step. The reference lasts only until
// the stack grows, is popped or is cleared; don't hold it across a command line that may do so.
FrameSettings& top_settings() {
  if (frame_stack.empty()) frame_stack.emplace_back();
  return frame_stack.back();
}

int count_percents(const std::string& s) {
  int n = 0;
  for (char c : s) n += c == '%';
  return n;
}

// Fills every conversion of the template with the frame number. Only integer conversions
// (with flags, width and precision) and "%%" are accepted: anything else would read an
// argument that is not there. False, after a complaint, for a template that is refused.
bool expand_frame_command(const std::string& tmpl, int frame, std::string* out) {
  std::string line;
  for (std::size_t i = 0; i < tmpl.size(); ++i) {
    if (tmpl[i] != '%') {
      line += tmpl[i];
      continue;
    }
    if (i + 1 < tmpl.size() && tmpl[i + 1] == '%') {
      line += '%';
      ++i;
      continue;
    }
    // Steps over flags, width and precision to reach the conversion letter. For "%03d" at i = 0, j
    // passes '0' and '3' and stops on 'd' at 3; the specifier is those 4 characters, and frame 7
    // gives "007".
    std::size_t j = i + 1;
    while (j < tmpl.size() && std::string("-+ 0#").find(tmpl[j]) != std::string::npos) ++j;
    while (j < tmpl.size() && std::isdigit(static_cast<unsigned char>(tmpl[j]))) ++j;
    if (j < tmpl.size() && tmpl[j] == '.') {
      ++j;
      while (j < tmpl.size() && std::isdigit(static_cast<unsigned char>(tmpl[j]))) ++j;
    }
    // A "*" width ends up here too, since it is neither a flag nor a digit. The distance test
    // keeps a whole specifier to 13 characters at most.
    if (j >= tmpl.size() || std::string("dioxXu").find(tmpl[j]) == std::string::npos || j - i > 12) {
      complain_with_string("!only integer conversions can take the frame number: `%s'", tmpl.c_str());
      return false;
    }
    std::string spec = tmpl.substr(i, j + 1 - i);
    char buf[64];
    std::snprintf(buf, sizeof buf, spec.c_str(), frame);
    line += buf;
    i = j;
  }
  if (line.size() >= kFrameLineSize) {
    complain_with_int("!expanded frame command longer than %d characters", static_cast<long long>(kFrameLineSize - 1));
    return false;
  }
  *out = line;
  return true;
}

void run_frame_command(const FrameSettings& record, int frame) {
  if (record.command == "-") return;
  // Each '%' sign counts, so a literal "%%" uses up two of the four. A line with "%d %d %%" just
  // fits.
  if (record.percent_count > kMaxPercents) {
    complain("!too many percents in command line");
    return;
  }
  if (record.percent_count == 0) {
    execute_command_line(record.command);
    return;
  }
  std::string line;
  if (expand_frame_command(record.command, frame, &line)) execute_command_line(line);
}

bool abort_file_present(const FrameSettings& record) {
  if (record.abort_file == "-") return false;
  FILE* f = nullptr;
  // Being able to open the file for reading is the whole test; its contents are not read, and it
  // is left in place, so it will stop later runs as well.
  if (!open_on_path_quietly(record.abort_file, "r", &f)) return false;
  print_message("\n\naborting...\n");
  std::fclose(f);
  return true;
}

void begin_frames() {
  FrameSettings& r = top_settings();
  r.percent_count = count_percents(r.command);
  // Passes a copy, because the line may pop or replace the very record that holds its text.
  if (r.begin_command != "-") execute_command_line(std::string(r.begin_command));
}

void end_frames() {
  const FrameSettings& r = top_settings();
  if (r.end_command != "-") execute_command_line(std::string(r.end_command));
}

void print_labelled(const char* label, const std::string& text) {
  print_message(format_text("%s: ", label));
  print_message_string(text == "-" ? std::string("<< none >>\n") : text + "\n");
}
}  // namespace

void print_frame_settings(const FrameSettings& r) {
  print_message(std::string("verbose: ") + (r.verbose ? " on\n" : " off\n"));
  print_labelled("abort", r.abort_file);
  print_labelled("begin", r.begin_command);
  print_labelled("command", r.command);
  print_labelled("end", r.end_command);
}

void list_frame_settings() {
  top_settings();
  // Goes from the top of the stack down, so the current settings are printed first. The test
  // decrements k before the body uses it, which lets an unsigned index reach 0 without wrapping.
  for (std::size_t k = frame_stack.size(); k-- > 0;) {
    print_frame_settings(frame_stack[k]);
    if (k > 0) print_message("\n");
  }
}

void push_frame_settings() {
  top_settings();
  frame_stack.emplace_back();
}

void pop_frame_settings() {
  // The last record has to stay, as it holds the current settings.
  if (frame_stack.size() <= 1) {
    complain("!nothing to pop");
    return;
  }
  frame_stack.pop_back();
}

void reset_frames() {
  // Clearing the flag is what stops a run when one of its own lines resets the frames: the loop
  // tests it before starting the next number.
  frame_loop_running = false;
  current_frame = 0;
  frame_stack.clear();
  frame_stack.emplace_back();
}

void run_frames(int start, int end, int step) {
  if (step == 0) {
    complain("!step size can't be zero");
    return;
  }
  // The loop can only count upwards, so a falling range is mirrored through zero and the sign is
  // put back for each frame. For 5 to 1 with step -2 it counts -5, -3, -1 and the frames are 5, 3,
  // 1. A negative step on a rising range, such as 1 to 5, gives no frames, but the begin and end
  // lines still run.
  int sign = 1;
  if (step > 0 && start > end) {
    start = -start;
    end = -end;
    sign = -1;
  } else if (step < 0) {
    start = -start;
    end = -end;
    step = -step;
    sign = -1;
  }
  frame_loop_running = true;
  if (par::verbose >= 3) print_message(format_text("start = %d, end = %d, step = %d\n", start, end, step));
  begin_frames();
  // long: a range that ends near the largest int must not wrap round.
  for (long i = start; i <= end; i += step) {
    if (!frame_loop_running || !program_running) return;
    current_frame = static_cast<int>(i) * sign;
    // A frame command may push, pop or change settings: look the record up anew each time.
    bool talk = top_settings().verbose && par::verbose != 0;
    if (talk) print_message(format_text("\nFrame #%d: \t\n", current_frame));
    // Works on a copy, since the command line may pop or move the record while it is still being
    // used.
    FrameSettings record = top_settings();
    run_frame_command(record, current_frame);
    if (top_settings().verbose && par::verbose != 0) print_message(format_text("Done frame #%d\t\n", current_frame));
    // Looked for after the frame, so one frame runs even if the file was there from the start.
    // Stopping here skips the end line.
    if (abort_file_present(top_settings())) return;
  }
  end_frames();
}

namespace {
void frame_options(int i1, int i2, int i3, int i5, const std::string& w1, const std::string& w2,
                   const std::string& w4, WordKind kind1, int argc) {
  // Handled before the reference below is taken, because a reset destroys every record.
  if (argc >= 1 && w1 == "reset") {
    reset_frames();
    return;
  }
  FrameSettings& r = top_settings();
  switch (argc) {
    case 1:
      // A leading sign means relative to the current frame: at frame 10, "-3" runs frame 7, and a
      // lone "+" runs 11. A negative frame can therefore not be named by this one-word form.
      if (w1[0] == '+' || w1[0] == '-') {
        int delta = w1.size() == 1 ? (w1[0] == '+' ? 1 : -1) : i1;
        int frame = current_frame + delta;
        run_frames(frame, frame, 1);
      } else if (w1 == "push") {
        push_frame_settings();
      } else if (w1 == "pop") {
        pop_frame_settings();
      } else if (w1 == "list") {
        list_frame_settings();
      } else if (kind1 == kWordInteger) {
        run_frames(i1, i1, 1);
      } else {
        complain("!missing parameter");
      }
      break;
    case 2:
      if (match_option(w1, "command")) {
        r.command = w2;
      } else if (w1 == "begin") {
        r.begin_command = w2;
      } else if (w1 == "end") {
        r.end_command = w2;
      } else if (w1 == "abort") {
        r.abort_file = w2;
      } else if (w1 == "verbose") {
        r.verbose = i2 != 0;
        print_message(std::string("verbose output is ") + (r.verbose ? "on\n" : "off\n"));
      } else {
        complain_with_string("!unknown keyword `%s'", w1.c_str());
      }
      break;
    case 3:
      // "10 number 5" runs 10 to 14, as the first frame is part of the count.
      if (w2 == "to") run_frames(i1, i3, 1);
      else if (match_option(w2, "number")) run_frames(i1, i1 + i3 - 1, 1);
      else complain("!wrong use of this function");
      break;
    case 5:
      // With a step, "10 number 3 step 5" ends at 10 + 2 * 5 = 20 and runs 10, 15, 20.
      if (w4 != "step") complain("!wrong use of this function");
      else if (w2 == "to") run_frames(i1, i3, i5);
      else if (match_option(w2, "number")) run_frames(i1, i1 + (i3 - 1) * i5, i5);
      else complain("!wrong use of this function");
      break;
    default:
      print_frame_settings(r);
      break;
  }
  // Fetches the top record anew, as a push, pop or run above may have left r dangling.
  if (par::verbose >= 3) {
    print_message("\n");
    print_frame_settings(top_settings());
  }
}

constexpr long long kMostFrames = 1000000;
constexpr const char* kFrameForms =
    "frame N, frame +N, frame -N, frame A to B [step S], frame A number K [step S], frame command|begin|end|abort "
    "TEXT, frame verbose on|off, frame push|pop|list|reset";

// The numbers of the running forms: whole, within an int, and a last frame an int holds.
bool frame_numbers_read(const CommandArgs& a) {
  const std::string& w1 = a.words[1];
  int n = 0;
  // Index k counts from the first word after the command name, so whole(0, ...) checks words[1].
  // The value put in n is not used; the sums below read a.ints.
  auto whole = [&](int k, const char* what) { return integer_argument(a, k, INT_MIN, INT_MAX, what, &n); };
  if (a.argc == 1 && w1.size() > 1 && (w1[0] == '+' || w1[0] == '-')) return whole(0, "a frame number");
  if (a.argc == 2 && w1 == "verbose") return whole(1, "on, off or a number");
  if (a.argc == 3 || a.argc == 5) {
    const bool to = a.words[2] == "to", number = match_option(a.words[2], "number");
    if (!to && !number) return true;  // the form's own complaint
    if (!whole(0, "a frame number") || !whole(2, to ? "a frame number" : "a number of frames")) return false;
    long long step = 1;
    if (a.argc == 5) {
      if (a.words[4] != "step") return true;
      if (!whole(4, "a frame step")) return false;
      step = a.ints[4];
    }
    // Worked out in long long, so that a last frame beyond an int is caught here before the same
    // sum is done in int for the run.
    const long long last = to ? a.ints[2] : a.ints[0] + (static_cast<long long>(a.ints[2]) - 1) * step;
    if (last < INT_MIN || last > INT_MAX) {
      complain(format_text("!frames from %d to %lld are more than a run can count", a.ints[0], last));
      return false;
    }
    // Every frame looks for the abort file: a run of billions would not end in a working day.
    const long long frames = step == 0 ? 0 : std::llabs(last - a.ints[0]) / std::llabs(step) + 1;
    // For 1 to 10 with step 4 the count is 9 / 4 + 1 = 3. A zero step counts as 0 frames to avoid
    // dividing by it, and run_frames then refuses it.
    if (frames > kMostFrames) {
      complain(format_text("!frames from %d to %lld are %lld frames: a run takes at most %lld", a.ints[0], last,
                           frames, kMostFrames));
      return false;
    }
  }
  if (a.argc == 4) {
    complain("!wrong use of this function");
    return false;
  }
  return no_more_arguments(a, 5, kFrameForms);
}

void frame_command(CommandArgs& a) {
  // A reset takes no numbers, so it skips the checks.
  if (!(a.argc >= 1 && a.words[1] == "reset") && !frame_numbers_read(a)) return;
  std::string w1 = a.words[1], w2 = a.words[2], w4 = a.words[4];
  frame_options(a.ints[0], a.ints[1], a.ints[2], a.ints[4], w1, w2, w4, a.kinds[0], a.argc);
}
}  // namespace

void register_frame_commands() { register_command("frame", frame_command); }
