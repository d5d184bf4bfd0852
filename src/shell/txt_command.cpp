// `txt`: the one command that makes, places, changes, lists and deletes the texts and buttons
// over the view, and sets what new texts copy. Its option words are compared on their first
// four characters (so colo, color and colour are one option); the rows are tried in a fixed
// order and a row whose word count does not fit lets the line go on to the later ones and at
// last to the creation forms.
#include "shell/txt_command.h"

#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "command/line_executor.h"
#include "command/reset.h"
#include "core/argument_values.h"
#include "core/clock.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/display_requests.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/program_mode.h"
#include "core/random_numbers.h"
#include "core/time_specs.h"
#include "core/utility_helpers.h"
#include "core/version.h"
#include "knotio/knot_loading.h"
#include "knotio/knot_memory.h"
#include "knotio/knot_objects.h"
#include "physics/linking_number.h"
#include "shell/text_drawing.h"
#include "shell/txt_objects.h"

namespace {
// The private memory name under which "hack" keeps the link while it measures.
constexpr const char* kHackMemoryName = "|.txt-hack-link";

// A keyword shorter than four letters must match whole. A longer one needs a word of at least four
// letters and looks at nothing past the fourth, so `colo` matches "colour" but `col` does not. Two
// keywords that share their first four letters cannot be told apart here, so a new row with such a
// keyword depends on its place in txt_option.
bool opt(const std::string& word, const char* keyword) {
  const std::size_t n = std::strlen(keyword);
  if (n < 4) return word == keyword;
  return word.size() >= 4 && word.compare(0, 4, keyword, 4) == 0;
}

// A word that is none of the three leaves the flag as it was, without a complaint.
void set_flag(bool& flag, const std::string& word) {
  if (word == "on") flag = true;
  else if (word == "off") flag = false;
  else if (match_option(word, "toggle")) flag = !flag;
}

// Under anaglyph stereo the three channels are replaced by their mean, so (0.9, 0.3, 0) becomes
// 0.4 in each; alpha is kept.
TxtColour colour_average(TxtColour c) {
  if (anaglyph_on) c.r = c.g = c.b = (c.r + c.g + c.b) / 3;
  return c;
}

// One colour option: COLOUR, COLOUR A, R G B or R G B A after the option word.
void colour_option(const CommandArgs& a) {
  // argc counts the option word too, so n is the number of words after it. The number arrays run
  // one behind the words: doubles[1] is the value of words[2].
  const int n = a.argc - 1;
  TxtColour c;
  // The default alpha holds for the forms without an alpha; the longer forms overwrite it below.
  c.a = txt_settings.default_alpha;
  if (n == 1 || n == 2) {
    if (!parse_colour_rgb(a.words[2], nullptr, nullptr, nullptr, &c.r, &c.g, &c.b)) return;
    // With `txt colour red 0.5` the name is words[2] and the alpha words[3], hence doubles[2].
    if (n == 2) c.a = a.doubles[2];
  } else if (n == 3 || n == 4) {
    // For `txt colour 1 0 0 0.5` n is 4, and doubles[1] to doubles[4] are 1, 0, 0 and 0.5.
    c.r = a.doubles[1];
    c.g = a.doubles[2];
    c.b = a.doubles[3];
    if (n == 4) c.a = a.doubles[4];
  } else {
    complain("!wrong number of arguments");
    return;
  }
  c = colour_average(c);
  const std::string& w = a.words[1];
  TxtSettings& s = txt_settings;
  // The first letter is enough to choose the target because txt_option passes on just the five
  // colour words. Two of them begin with s, and the second letter tells `sfcolour` from `scolour`.
  // The new colour goes into the settings, so texts already made keep theirs.
  if (w[0] == 'b') s.border_colour = c;
  else if (w[0] == 'c') s.colour = c;
  else if (w[0] == 'f') s.fill_colour = c;
  else if (w.size() > 1 && w[1] == 'f') s.selected_fill_colour = c;
  else s.selected_colour = c;
}

// Looks for the exact text and takes the oldest match, since new objects are appended to the list;
// end() means there is none.
std::list<TxtObject>::iterator find_text(const std::string& text) {
  for (auto it = txt_objects.begin(); it != txt_objects.end(); ++it)
    if (it->text == text) return it;
  return txt_objects.end();
}

// Runs the first button whose text is the label, within the group if one is given and otherwise in
// any group. The label is taken by value because it is rewritten: each backslash and underscore
// pair becomes a blank, so a label with blanks can be typed as one word.
void txt_click_button(std::string label, const std::string* group) {
  for (std::size_t at = label.find("\\_"); at != std::string::npos; at = label.find("\\_", at))
    label.replace(at, 2, " ");
  if (group && par::verbose >= 3) std::printf(">>%s<< is the group! \n", group->c_str());
  for (TxtObject& o : txt_objects) {
    if (o.text != label || (group && o.group != *group)) continue;
    // With a group named, its whole selection is cleared first, even if the button does not carry
    // TXT_SELECT. run_txt_button then marks the button itself only when it does.
    if (group)
      for (TxtObject& other : txt_objects)
        if (other.group == *group) other.mode &= ~TXT_SELECTED;
    // The command may add or delete texts, so the loop must not go on after it; the return keeps
    // the iterators and the reference from being used again.
    run_txt_button(o);
    return;
  }
  complain(format_text("!no button with label `%s' in group %s", label.c_str(), group ? group->c_str() : ""));
}

void list_txt_objects() {
  for (const TxtObject& o : txt_objects) {
    print_message_string(format_text("%d/%s: >%s< (%f, %f, %f) %d %d %.2f ", o.id, o.group.c_str(), o.text.c_str(),
                                     o.position.x, o.position.y, o.position.z, static_cast<int>(o.mode), o.width,
                                     o.anchor_y));
    print_message_string(format_text(">%s<\n", o.command.c_str()));
  }
}

void set_last_object(const CommandArgs& a) {
  const std::string& w = a.words[2];
  // The object changed is the newest one, at the back of the list; o is null when there are no
  // texts, and the rows that use it test for that.
  TxtObject* o = txt_objects.empty() ? nullptr : &txt_objects.back();
  // The width is stored in the object, so a new text has to be measured again before the redraw,
  // or the fill box and the click area would keep the old size.
  auto retext = [&](const std::string& text) {
    o->text = text;
    txt_measure(*o);
    txt_redisplay();
  };
  if (match_option(w, "name")) {
    if (!o) return;
    if (knot_name.empty()) complain("!knot is not named");
    else retext(knot_name);
  } else if (match_option(w, "lastloaded")) {
    if (!o) return;
    if (last_loaded_file.empty()) complain("!knot is not named");
    else retext(last_loaded_file);
  } else if (match_option(w, "xinginfo") || match_option(w, "dowker")) {
    if (!o) {
      complain("!no txt objects to set");
      return;
    }
    // The text is the object's own string, filled while a display of the code runs.
    o->text.clear();
    txt_measure(*o);
    if (match_option(w, "dowker")) o->mode |= TXT_CODE_TEXT;
  } else if (match_option(w, "ypos")) {
    // Changes no object: the height is kept for the next text placed with the word `a`, and used
    // once.
    txt_set_pending_y(a.doubles[2]);
  } else if (match_option(w, "selected")) {
    if (o) o->mode |= TXT_SELECTED;
  } else if (match_option(w, "SKbuild")) {
    if (o)
      retext(format_text("Skeinora Version %.4f (build %d%s)", static_cast<double>(version_number), build_number,
                         build_suffix.c_str()));
  }
}

void linking_text() {
  std::string text = "must have two components";
  if (component_count == 2) {
    // The linking number is copied before the link is touched. The link is then stored, cut down
    // by `keep 0`, measured and recalled, so the recall has to come after the last measurement,
    // and the name is forgotten only once the link is back.
    execute_silently("lnknum");
    const int lk = last_linking_number;
    store_knot(kHackMemoryName);
    execute_silently("keep 0");
    const int wr = compute_linking_numbers(0, 1, 0, 0, "", "", 0);
    recall_knot(kHackMemoryName, 0, 0, 0);
    forget_knot(kHackMemoryName);
    text = format_text("Lk = %d, Tw = ?, Wr = %d", lk, wr);
  }
  // Goes back through the command line as an ordinary creation: `c` centres the text across the
  // view and 60 is its height in pixels. `c` is too short to match an option keyword, so the line
  // falls through to window_text.
  execute_command_line("txt c 60 \"" + text + "\"");
}

// Takes `txt X Y file NAME` and makes one window text of each line read. If the file does not
// open, no text is made.
void text_from_file(const CommandArgs& a) {
  FILE* f = nullptr;
  if (!open_on_path(a.words[4], "r", &f)) return;
  // fgets takes at most 107 characters here, so a longer line in the file is spread over several
  // texts, one below the other.
  char line[108];
  bool first = true;
  // A copy, because it changes after the first line: that line goes to the Y given, and the later
  // ones use `a`, which puts each a line skip below the text before it.
  std::string yword = a.words[2];
  double y = a.doubles[1];
  while (std::fgets(line, sizeof line, f)) {
    std::string text = line;
    flatten_newlines(text);
    create_txt_object(TXT_WINDOW, 0, text, "", &a.words[1], &yword, 0, a.doubles[0], y, txt_settings.depth);
    if (first) {
      first = false;
      yword = "a";
    }
  }
  std::fclose(f);
}

void window_text(const CommandArgs& a) {
  std::string text = a.words[3];
  // A text wrapped in single quotes loses every single quote in it, not just the outer pair:
  // 'it's' becomes its. A text under three characters is left as typed.
  if (text.size() >= 3 && text.front() == '\'' && text.back() == '\'') std::erase(text, '\'');
  create_txt_object(TXT_WINDOW, 0, text, a.argc >= 4 ? a.words[4] : std::string(), &a.words[1], &a.words[2], 0,
                    a.doubles[0], a.doubles[1], txt_settings.depth);
}

// The options; false when no row took the line.
bool txt_option(CommandArgs& a) {
  // c counts the option word, so c == 1 means the option stands alone and words[2] is its first
  // argument. Rows are tested from the top, and the first that fits takes the line, so a narrower
  // row has to stand above a wider one with the same letters.
  const int c = a.argc;
  const std::string& w = a.words[1];
  const std::string& w2 = a.words[2];
  TxtSettings& s = txt_settings;
  const double now = seconds_since_start();
  if (opt(w, "init") && c == 1) {
    txt_init();
  } else if ((opt(w, "bcomp") || opt(w, "ecomp")) && c >= 3) {
    create_txt_object(w[0] == 'b' ? TXT_COMP_FIRST : TXT_COMP_LAST, a.ints[1], a.words[3], c >= 4 ? a.words[4] : "",
                      nullptr, nullptr, 0, 0, 0, 0);
  } else if (opt(w, "bead") && c >= 3) {
    // The place may have a fraction: 3.25 anchors the text a quarter of the way from bead 3 to the
    // next one.
    create_txt_object(TXT_BEAD, 0, a.words[3], c >= 4 ? a.words[4] : "", nullptr, nullptr, a.doubles[1], 0, 0, 0);
  } else if (opt(w, "colour") || opt(w, "bcolour") || opt(w, "fcolour") || opt(w, "scolour") ||
             opt(w, "sfcolour")) {
    colour_option(a);
  } else if (opt(w, "recolour") && c >= 2) {
    TxtColour col;
    // An unreadable colour still returns true: the line was meant for this option and must not go
    // on to the creation forms.
    if (!parse_colour_rgb(w2, nullptr, nullptr, nullptr, &col.r, &col.g, &col.b)) return true;
    col = colour_average(col);
    col.a = 1;
    // Reaches the texts that exist and leaves the settings alone, the reverse of `colour`.
    for (TxtObject& o : txt_objects) o.colour = col;
  } else if (opt(w, "replace") && c == 4) {
    if (par::verbose >= 2)
      print_message_string(format_text("replacing `%s' button with `%s' with action `%s'\n", w2.c_str(),
                                       a.words[3].c_str(), a.words[4].c_str()));
    auto it = find_text(w2);
    if (it == txt_objects.end()) {
      print_message_string(format_text("no button found with label `%s'\n", w2.c_str()));
    } else {
      // Text and action change in place, so the object keeps its id, position, group and colours.
      // An empty action turns a button into a plain text.
      it->text = a.words[3];
      it->command = a.words[4];
      txt_measure(*it);
      // Mouse handling is skipped while this flag is false, so a plain text that gains an action
      // has to raise it.
      if (!it->command.empty()) txt_buttons_exist = true;
    }
  } else if (opt(w, "border") || opt(w, "fill") || opt(w, "select") || opt(w, "subwindows") ||
             opt(w, "autohide")) {
    if (opt(w, "subwindows")) {
      // The panel switch is an int and set_flag works on a bool, hence the copy there and back.
      bool on = cpanel_in_view != 0;
      set_flag(on, w2);
      cpanel_in_view = on ? 1 : 0;
      request_view_redisplay();
    } else {
      set_flag(opt(w, "border") ? s.border : opt(w, "fill") ? s.fill : opt(w, "select") ? s.select : s.autohide, w2);
      if (opt(w, "autohide")) apply_txt_autohide();
    }
    // Runs after each option of this row, not just `autohide`: while autohide is on, the idle time
    // starts again and the cursor takes the same delay as the texts.
    if (s.autohide) {
      txt_last_mouse_activity = now;
      s.cursor_hide_delay = s.hide_delay;
    }
  } else if (w == "hideall") {
    // Without numbers both bounds are 5.2, and with one number they are equal, so all texts go
    // together. `txt hideall 2 6` draws a separate delay between 2 and 6 seconds for each text, so
    // that they vanish one after another. This row must stay above `hide`, which matches the same
    // four letters.
    const double lo = c >= 2 ? a.doubles[1] : 5.2, hi = c >= 3 ? a.doubles[2] : lo;
    for (TxtObject& o : txt_objects) o.hide_delay = rand_real(lo, hi);
    txt_last_mouse_activity = now;
  } else if (opt(w, "hide")) {
    // The delay is copied into texts made from now on; those on the view keep their own.
    if (c >= 2 && is_number_kind(a.kinds[1])) s.hide_delay = a.doubles[1];
    txt_last_mouse_activity = now;
  } else if (opt(w, "awake")) {
    // A word that starts with a letter chooses the moment the delay counts from, and a number sets
    // the delay itself, so setting both takes two commands.
    if (c >= 2 && std::isalpha(static_cast<unsigned char>(w2[0]))) {
      if (match_option(w2, "timer")) s.awake_from_timer = true;
      else if (match_option(w2, "create")) s.awake_from_timer = false;
      else {
        complain_with_string("!unknown option `%s'", w2.c_str());
        return true;
      }
    } else if (c >= 2) {
      s.awake_delay = a.doubles[1];
    }
    if (par::verbose)
      print_message_string(format_text("awake time is %.1f seconds after %s\n", s.awake_delay,
                                       s.awake_from_timer ? "timer" : "create"));
  } else if (opt(w, "hspace")) {
    if (c >= 2 && is_number_kind(a.kinds[1])) s.hspace = a.doubles[1];
    print_formatted_double("hspace is %f\n", s.hspace);
  } else if (opt(w, "voffset")) {
    s.view_offset = Vec3{a.doubles[1], a.doubles[2], a.doubles[3]};
    // The bit is ORed into the mode of each text created later, which makes the drawing apply the
    // offset; texts made before are not moved.
    s.extra_mode |= TXT_VIEW_OFFSET;
  } else if (opt(w, "hack") && c == 1) {
    linking_text();
  } else if (opt(w, "expire")) {
    if (c >= 2 && is_number_kind(a.kinds[1])) s.lifetime = a.doubles[1];
    if (par::verbose >= 2)
      print_message_string(format_text("txt objects expire %s after creation\n", format_duration(s.lifetime).c_str()));
  } else if (w == "on" || w == "off" || opt(w, "toggle")) {
    s.overlay_on = w == "on" ? true : w == "off" ? false : !s.overlay_on;
  } else if (opt(w, "right") || opt(w, "left") || opt(w, "centre")) {
    // 0 is left, 1 right and 2 centre, as apply_alignment reads them. The placement letters r, l
    // and c have one character and so cannot land in this row.
    s.alignment = opt(w, "right") ? 1 : opt(w, "left") ? 0 : 2;
  } else if (opt(w, "depth")) {
    s.depth = a.doubles[1];
  } else if (opt(w, "list")) {
    list_txt_objects();
  } else if (opt(w, "buttons")) {
    for (const TxtObject& o : txt_objects)
      if (!o.command.empty()) print_message_string(format_text("%s|%s\n", o.text.c_str(), o.command.c_str()));
  } else if (opt(w, "push") || w == "pop") {
    txt_push_or_pop_state(w != "pop");
  } else if (opt(w, "delete") && c == 2 &&
             (match_option(w2, "first") || match_option(w2, "last") || match_option(w2, "all"))) {
    // Each pass takes the front anew, because deleting an object ends its iterator.
    if (match_option(w2, "all")) {
      while (!txt_objects.empty()) delete_txt_object(txt_objects.begin());
    } else if (!txt_objects.empty()) {
      delete_txt_object(match_option(w2, "first") ? txt_objects.begin() : std::prev(txt_objects.end()));
    }
  } else if (opt(w, "click") && (c == 2 || c == 3)) {
    txt_click_button(w2, c == 3 ? &a.words[3] : nullptr);
  } else if (opt(w, "delete") && (c == 2 || (c == 3 && match_option(w2, "match")))) {
    // The words first, last and all were taken by the row above. To delete a text that begins with
    // one of them, put `match` before it: `txt delete match all` removes the oldest text starting
    // with "all".
    const std::string& prefix = c == 2 ? w2 : a.words[3];
    for (auto it = txt_objects.begin(); it != txt_objects.end(); ++it)
      if (it->text.compare(0, prefix.size(), prefix) == 0) {
        // One text goes per command. The break is needed as well, since the iterator is no longer
        // valid after the deletion.
        delete_txt_object(it);
        break;
      }
  } else if (opt(w, "delete") && c == 3 && match_option(w2, "group")) {
    txt_delete_group_named(a.words[3]);
    // The group deletion does not ask for a redraw itself.
    txt_redisplay();
  } else if (opt(w, "unselect") && c == 3 && match_option(w2, "group")) {
    for (TxtObject& o : txt_objects)
      if (o.group == a.words[3]) o.mode &= ~TXT_SELECTED;
    txt_redisplay();
  } else if ((opt(w, "enable") || opt(w, "disable")) && c == 2) {
    // Works on the mode bits of existing texts, while the `fill` and `select` options above set
    // what new texts copy.
    unsigned bit = 0;
    if (match_option(w2, "fill")) bit = TXT_FILL;
    else if (match_option(w2, "select")) bit = TXT_SELECT;
    else {
      complain_with_string("!unknown option `%s'", w2.c_str());
      return true;
    }
    for (TxtObject& o : txt_objects) o.mode = opt(w, "enable") ? (o.mode | bit) : (o.mode & ~bit);
    txt_redisplay();
  } else if (opt(w, "font")) {
    if (c < 2) return true;
    // The number is checked before it is stored, so an invalid one leaves the current font in use.
    if (a.ints[1] < 0 || a.ints[1] >= kBitmapFontCount) complain("!invalid number, use from 0 to 6");
    else s.font_number = a.ints[1];
  } else if (opt(w, "space") && c == 2) {
    // After `txt space _` a text typed as a_b is made as "a b". Texts made earlier do not change.
    s.space_char = w2[0];
  } else if (opt(w, "lineskip") && c == 2) {
    s.lineskip = a.doubles[1];
  } else if (opt(w, "group") && c <= 3) {
    if (c == 1) {
      print_formatted_string("group %s\n", s.group.c_str());
    } else if (c == 2) {
      s.group = w2;
    } else {
      // Three words show or hide a group, or every text with `all`. `on` shows, `toggle` flips,
      // and any other word hides. The objects stay in the list, with just TXT_HIDDEN changed.
      const bool all = match_option(w2, "all");
      for (TxtObject& o : txt_objects) {
        if (!all && o.group != w2) continue;
        if (match_option(a.words[3], "on")) o.mode &= ~TXT_HIDDEN;
        else if (match_option(a.words[3], "toggle")) o.mode ^= TXT_HIDDEN;
        else o.mode |= TXT_HIDDEN;
      }
      txt_redisplay();
    }
  } else if (w == "set" && c >= 2) {
    set_last_object(a);
  } else if (opt(w, "clobber")) {
    s.clobber = a.ints[1] != 0;
  } else if (opt(w, "silent")) {
    s.silent = a.ints[1] != 0;
  } else if (opt(w, "xing")) {
    s.xing_labels = (c >= 2 && match_option(w2, "toggle")) ? !s.xing_labels : a.ints[1] != 0;
    // Switching the labels off also removes those already on the view, which are recognised by
    // their group name.
    if (!s.xing_labels) {
      txt_delete_group_named(CROSSING_LABEL_GROUP);
      txt_redisplay();
    }
  } else if (opt(w, "alpha")) {
    s.default_alpha = a.doubles[1];
  } else if (c == 4 && a.words[3] == "file") {
    // The first two words are the placement here, not an option.
    text_from_file(a);
  } else if (opt(w, "exec")) {
    if (c < 2) {
      complain("!wrong number of arguments");
      return true;
    }
    // Without a group this looks only among texts whose group is empty, unlike `click`, which then
    // searches all groups.
    const std::string group = c >= 3 ? a.words[3] : std::string();
    for (TxtObject& o : txt_objects)
      if (o.text == w2 && o.group == group) {
        run_txt_button(o);
        // The command just run may have changed the list, so the search stops here.
        break;
      }
  } else if (opt(w, "phantom")) {
    if (c == 3 && a.words[3] == "?") {
      print_formatted_double("%f\n", bitmap_string_width(bitmap_font_by_number(s.font_number), w2.c_str()));
    } else {
      // Stores the width of a sample text, which later texts take as their box width, so that
      // buttons with different labels come out equally wide. The negative value turns this off,
      // since txt_measure uses a fixed width only above zero.
      s.fixed_width = (c < 2 || w2.empty()) ? -1.08 : bitmap_string_width(bitmap_font_by_number(s.font_number), w2.c_str());
    }
  } else {
    return false;
  }
  return true;
}

// The numbers of the settings that take them, read before any setting changes; an option word
// is matched on its first four characters as txt_option matches it.
bool txt_numbers_read(const CommandArgs& a) {
  // Only checks: v and n are thrown away, and txt_option reads the same numbers again from the
  // arguments. A false result stops the command before a setting has changed. An option that gains
  // a number needs a row here as well.
  const std::string& w = a.words[1];
  const int c = a.argc;
  double v = 0;
  int n = 0;
  // A number left out passes, because k >= c means the line has no such word; the index k is that
  // of doubles, one less than that of words.
  auto real = [&](int k, const char* what) { return k >= c || real_argument(a, k, what, &v); };
  auto whole = [&](int k, const char* what) { return k >= c || integer_argument(a, k, INT_MIN, INT_MAX, what, &n); };
  // Has to come before the next row, which would match `hideall` as `hide` and check one number
  // instead of two.
  if (w == "hideall") return real(1, "a delay in seconds") && real(2, "a delay in seconds");
  if (opt(w, "hide") || opt(w, "expire")) return real(1, "a time in seconds");
  if (opt(w, "hspace")) return real(1, "a space");
  if (opt(w, "depth") || opt(w, "alpha") || (opt(w, "lineskip") && c == 2))
    return argument_given(a, 1, "a number") && real(1, "a number");
  if (opt(w, "awake") && c >= 2 && !std::isalpha(static_cast<unsigned char>(a.words[2][0])))
    return real(1, "a delay in seconds");
  if (opt(w, "voffset")) {
    Vec3 p;
    return point_argument(a, 1, "a coordinate", &p);
  }
  if (opt(w, "font") || opt(w, "clobber") || opt(w, "silent")) return whole(1, "a number");
  // `toggle` is a word and would fail as a number, so it is let through unread.
  if (opt(w, "xing") && !(c >= 2 && match_option(a.words[2], "toggle"))) return whole(1, "an on or off switch (1 or 0)");
  if ((opt(w, "bcomp") || opt(w, "ecomp")) && c >= 3) return component_argument(a, 1, &n);
  // A bead's place along the link, which may lie between two beads.
  if (opt(w, "bead") && c >= 3) return real(1, "a place along the link (a bead number)");
  return true;
}

void txt_command(CommandArgs& a) {
  if (!windows_needed("txt") || vj_mode || !txt_numbers_read(a)) return;
  // The switch is compared before and after, so the redraw follows however the option changed it,
  // and a line that leaves it alone costs none here.
  const bool overlay_before = txt_settings.overlay_on;
  if (!txt_option(a)) {
    const int c = a.argc;
    // Three leading numbers and a text make a text at a point in space: `txt 1 2 3 hello`. With
    // three words in all, as in `txt 10 20 30`, the third is the text of a window text at (10,
    // 20).
    const bool numbers = c >= 3 && is_number_kind(a.kinds[0]) && is_number_kind(a.kinds[1]) && is_number_kind(a.kinds[2]);
    if (c >= 4 && numbers) {
      create_txt_object(TXT_SPACE, 0, a.words[4], c >= 5 ? a.words[5] : "", nullptr, nullptr, 0, a.doubles[0],
                        a.doubles[1], a.doubles[2]);
    } else if (c >= 3) {
      window_text(a);
    } else {
      complain_with_string("!unknown option `%s'", a.words[1].c_str());
    }
  }
  if (txt_settings.overlay_on != overlay_before) txt_redisplay();
}
}  // namespace

void register_txt_commands() {
  register_command("txt", txt_command);
  // A change of the link removes the texts marked as depending on it, and a reset clears all texts
  // and settings.
  add_knot_changed_hook(txt_delete_flagged);
  add_reset_step(ResetPlace::kTexts, txt_init);
}
