/*
 * Keeps the settings behind the psoption command and writes the background and name label that
 * depend on them. A typed line is first checked as a whole by psoption_command, which then hands
 * its words to psoption_body; that picks the option by its position in kOptions and changes
 * ps_options or passes the words to the clip and holder-disc code. The writers at the end only
 * read ps_options. init_psout_options has to run before the page list can be used, and it runs
 * again as the reset hook.
 */
#include "export/postscript_options.h"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "command/reset.h"
#include "core/argument_values.h"
#include "core/colours.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/utility_helpers.h"
#include "export/postscript_clips.h"

// Shared by the option handlers and the writers. The order of page_sizes matters: its first entry
// becomes the default page, and a lookup by name stops at the first match.
PsOptions ps_options;
std::vector<PageSize> page_sizes;

namespace {
// Set just before the one attempt to read the list, so neither a reset nor a failed open leads to
// a second read, which would append the entries twice.
bool page_sizes_read = false;

// Indexed by PsBboxMode, so the order must follow that enum.
const char* const kBboxNames[] = {"square", "fullpage", "smallest"};

void read_page_sizes() {
  const std::string path = resource_directory + "/psout_pagesizes.txt";
  FILE* f = open_regular_file(path);
  // A missing list is no error: page_sizes stays empty and use_first_page_size falls back to
  // letter.
  if (!f) {
    if (par::Debug) std::fprintf(stderr, "can't open file `%s'\n", path.c_str());
    return;
  }
  char line[102];
  while (std::fgets(line, sizeof line, f)) add_page_size_line(line);
  std::fclose(f);
}

// set_page_size leaves the name alone, so size and name are set together here, as in
// pagesize_option.
void use_first_page_size() {
  if (!page_sizes.empty()) {
    set_page_size(page_sizes[0].width, page_sizes[0].height);
    ps_options.page_name = page_sizes[0].name;
  } else {
    // 8.5 by 11 inches at 72 points each.
    set_page_size(612, 792);
    ps_options.page_name = "letter";
  }
}

// Sets the number format pair from one conversion F; false after a complaint.
bool set_number_format(const std::string& f) {
  // The length is limited to 8 characters before the syntax is looked at. Either refusal leaves
  // the old pair of formats in place.
  if (f.size() >= 9) {
    complain("!String too long.");
    return false;
  }
  if (!is_real_conversion(f)) {
    complain_with_string("!`%s' is not one number format of a real (such as %%.2f, %%8.3e or %%g)", f.c_str());
    return false;
  }
  ps_options.number_format = f;
  // Takes two reals in one printf call: `%.2f` becomes `%.2f %.2f `, with the closing blank
  // separating it from what follows. It must change together with number_format.
  ps_options.format_pair = f + " " + f + " ";
  return true;
}

// A PostScript name: no white space, no delimiter, nothing unprintable.
bool is_postscript_name(const std::string& text) {
  if (text.empty()) return false;
  // Reading the bytes as unsigned makes those above 127 fail the upper bound. The lower bound also
  // stops a zero byte before strchr, which would otherwise find its own terminator and report a
  // match.
  for (unsigned char c : text)
    if (c <= 32 || c > 126 || std::strchr("()<>[]{}/%", c)) return false;
  return true;
}

std::string describe_fancy_bits(int bits) {
  std::string text = "drawing: ";
  if (bits & kFancyBbox) text += "bbox ";
  if (bits & kFancyCircle) text += "circle ";
  if (bits & kFancyFill) text += "fill ";
  if (bits & kFancyEofill) text += "eofill ";
  if (bits & kFancyKnot) text += "knot ";
  return text + "\n";
}

void show_settings() {
  const PsOptions& o = ps_options;
  print_message_string(format_text(" bbox: %s  (options: square, fullpage, smallest)\n extension: %s\n arrows: ",
                                   kBboxNames[o.bbox_mode], o.extension.c_str()));
  print_string_setting(o.arrows);
  print_message_string(format_text(" xxx: %s\n font: %s\n format: %s phantom: ", o.xxx.c_str(), o.font.c_str(),
                                   o.format_pair.c_str()));
  print_string_setting(o.phantom);
  print_message_string(format_text(" texture: %s\n", o.texture.c_str()));
  // The page, the label and the decorations, so that every option can be seen in one place.
  print_message_string(format_text(" pagesize: %s %.1f x %.1f\n name label: %s  patchname: %s  fancy ", o.page_name.c_str(),
                                   o.page_width, o.page_height, o.label ? "yes" : "no", o.patch_name.c_str()));
  print_message_string(describe_fancy_bits(o.fancy_bits));
}

// The number of words after the option picks the action: none shows the page, one looks up a name,
// two set a custom size.
void pagesize_option(const std::vector<std::string>& w) {
  // Needs at least two words, or the unsigned subtraction wraps; psoption_body returns earlier for
  // shorter lists.
  const std::size_t n = w.size() - 2;  // words after the option
  if (n == 0) {
    const auto& b = ps_options.square_box;
    print_message_string(format_text("PostScript pagesize %s %.1f x %.1f PostScript points, square bbox set to %d %d %d %d.\n",
                                     ps_options.page_name.c_str(), ps_options.page_width, ps_options.page_height, b[0],
                                     b[1], b[2], b[3]));
  } else if (n == 1) {
    for (const PageSize& p : page_sizes) {
      if (!match_option_nocase(w[2], p.name.c_str())) continue;
      print_message_string(format_text("PostScript pagesize set to `%s' (%s X %s, %.1f X %.1f PostScript points).\n",
                                       p.name.c_str(), p.width_text.c_str(), p.height_text.c_str(), p.width, p.height));
      set_page_size(p.width, p.height);
      ps_options.page_name = p.name;
      return;
    }
    std::string names;
    for (const PageSize& p : page_sizes) names += (names.empty() ? "" : " ") + p.name;
    complain(format_text("!unknown option `%s', choose from (%s).", w[2].c_str(), names.c_str()));
  } else if (n == 2) {
    // One complaint for a line: a dimension that did not parse says so itself.
    const long long said = complaint_count;
    // parse_page_dimension gives 0 both after a complaint and, silently, for text without a
    // number, so the complaint counter tells them apart. The height is not parsed once the width
    // has complained.
    const double width = parse_page_dimension(w[2]);
    const double height = complaint_count == said ? parse_page_dimension(w[3]) : 0;
    if (complaint_count != said) return;
    // Reached by text such as `?`, which holds no number and drew no complaint. A typed `0` has
    // already complained in page_points and returned above.
    if (width == 0 || height == 0) {
      complain("!neither width nor height may be zero");
      return;
    }
    set_page_size(width, height);
    ps_options.page_name = "custom";
    print_message_string(format_text("PostScript pagesize set to `custom' (%s X %s, %.1f X %.1f PostScript points).\n",
                                     w[2].c_str(), w[3].c_str(), width, height));
  } else {
    complain("!wrong number of parameters");
  }
}

bool is_number_word(std::string word, double* value) {
  int i = 0;
  return is_number_kind(parse_word_value(word, &i, value));
}

// Without values the extent is that of the beads in x and y; one number grows it on all sides, two
// grow it in x and y separately, and four replace it. A single word that is no number goes to
// set_string_setting instead.
void phantom_option(const std::vector<std::string>& w) {
  const std::size_t n = w.size() - 2;
  std::vector<double> v(n, 0.0);
  bool all_numbers = true;
  // The call stands left of && so that it runs for each word; the other way round, words after the
  // first failure would not be read.
  for (std::size_t k = 0; k < n; ++k) all_numbers = is_number_word(w[2 + k], &v[k]) && all_numbers;
  if (n == 1 && !is_number_word(w[2], &v[0])) {
    set_string_setting(ps_options.phantom, w[2].c_str());
  } else {
    double lo[2] = {0, 0}, hi[2] = {0, 0};
    // The first bead seeds both limits, so a knot lying wholly at negative coordinates is not
    // stretched to the origin. With no beads the limits stay 0.
    for (int b = 0; b < bead_count; ++b)
      for (int k = 0; k < 2; ++k) {
        const double c = bead_positions[b][k];
        if (b == 0 || c < lo[k]) lo[k] = c;
        if (b == 0 || c > hi[k]) hi[k] = c;
      }
    double grow[2] = {0, 0};
    // Beads spanning x 0 to 4 and y 0 to 2 with D = 1 give the extent -1 -1 5 3.
    if (all_numbers && n == 1) grow[0] = grow[1] = v[0];
    if (all_numbers && n == 2) grow[0] = v[0], grow[1] = v[1];
    // grow is still 0 here, so the corners are stored as typed.
    if (all_numbers && n == 4) {
      lo[0] = v[0], lo[1] = v[1], hi[0] = v[2], hi[1] = v[3];
    }
    // Kept as text because the setting may also hold a typed word; read_phantom_extent turns it
    // back into numbers.
    ps_options.phantom = format_text("%f %f %f %f", lo[0] - grow[0], lo[1] - grow[1], hi[0] + grow[0], hi[1] + grow[1]);
  }
  if (ps_options.phantom)
    print_message_string(format_text("phantom knot enabled with extent: %s\n", ps_options.phantom->c_str()));
  else
    print_message("phantom knot disabled\n");
}

// Accepts three numbers or one colour word, starting at words[3]. All parts are read into locals
// first, so a failure leaves the old colour untouched.
bool read_colour(const std::vector<std::string>& w, std::array<double, 3>& out) {
  // Six words in all: the command, fancy, the sub-option and three numbers.
  if (w.size() - 1 >= 5) {
    double c[3];
    for (int k = 0; k < 3; ++k)
      if (!is_number_word(w[3 + static_cast<std::size_t>(k)], &c[k])) return false;
    out = {c[0], c[1], c[2]};
    return true;
  }
  if (w.size() < 4) return false;
  int r = 0, g = 0, b = 0;
  double rf = 0, gf = 0, bf = 0;
  if (!parse_colour_rgb(w[3], &r, &g, &b, &rf, &gf, &bf)) return false;
  out = {rf, gf, bf};
  return true;
}

void fancy_option(const std::vector<std::string>& w) {
  PsOptions& o = ps_options;
  const std::string sub = w.size() > 2 ? w[2] : "";
  // Points into ps_options, so read_colour changes the setting directly; it stays null for draw
  // and for unknown words.
  std::array<double, 3>* colour = nullptr;
  if (match_option(sub, "fill")) colour = &o.fill;
  else if (match_option(sub, "eofill")) colour = &o.eofill;
  else if (match_option(sub, "circle")) colour = &o.circle;
  else if (match_option(sub, "bbox")) colour = &o.bbox_fill;
  else if (match_option(sub, "obbox")) colour = &o.bbox_outline;
  // Must come before the colour branch, since `circle size A B` and `circle COLOUR` share their
  // first word. A value left out keeps its present setting.
  if (colour == &o.circle && w.size() > 3 && match_option(w[3], "size")) {
    double a = o.circle_a, b = o.circle_b;
    if (w.size() > 4) is_number_word(w[4], &a);
    if (w.size() > 5) is_number_word(w[5], &b);
    o.circle_a = a;
    o.circle_b = b;
    print_message_string(format_text("circle radius = %f * link_radius + %f\n", a, b));
  } else if (colour) {
    if (read_colour(w, *colour) && par::verbose)
      print_message_string(format_text("%s colour set to (%f, %f, %f)\n", sub.c_str(), (*colour)[0], (*colour)[1], (*colour)[2]));
  } else if (match_option(sub, "draw")) {
    // Starts from the present bits, so draw without a number only reports them. For example 18 is
    // 16 + 2, the box and the fill.
    double v = o.fancy_bits;
    if (w.size() > 3) is_number_word(w[3], &v);
    o.fancy_bits = round_to_int(v);
    print_message_string(describe_fancy_bits(o.fancy_bits));
  }
  // The note appears at most three times in a run, because init_psout_options carries the counter
  // across a reset.
  if (o.note_counter < 3) {
    ++o.note_counter;
    print_message("  *** Note: this psoption is experimental, usage may change without notice\n");
  }
}

// The options in matching order: the first that the word is a prefix of wins.
const char* const kOptions[] = {"pagesize", "name",      "clip", "eoclip",    "frame",    "fancy",
                                "format",   "font",      "extension", "arrows", "xxx",      "texture",
                                "phantom",  "bbox",      "patchname", "specials", "tholders", "scenery"};

// The words of clip, eoclip and frame (fancy: its own sub-options), read before a setting
// changes: the shape or sub-option is one of its own and its numbers are numbers.
bool psoption_shape_words_valid(const CommandArgs& a, bool fancy) {
  const std::string& sub = a.words[2];
  const std::string forms =
      fancy ? "psoption fancy fill|eofill|circle|bbox|obbox COLOUR | circle size A B | draw N"
            : "psoption " + a.words[1] + " circle|sphere [A [B]] | path | plpath | off | linewidth W | colour COLOUR";
  // Argument k is words[k + 1], as the command itself is words[0]. Numbers that are absent pass
  // here; where one is required, argument_given checks it separately.
  auto numbers_from = [&](int first, int last) {
    double v = 0;
    for (int k = first; k < a.argc && k <= last; ++k)
      if (!real_argument(a, k, "a number", &v)) return false;
    return true;
  };
  if (fancy) {
    int which = 0;
    // which is the position in this list: 2 is circle and 5 is draw.
    if (!option_argument(a, 1, {"fill", "eofill", "circle", "bbox", "obbox", "draw"}, &which)) return false;
    if (which == 2 && a.argc >= 3 && match_option(a.words[3], "size"))
      return numbers_from(3, 4) && no_more_arguments(a, 5, forms.c_str());
    if (which == 5) return numbers_from(2, 2) && no_more_arguments(a, 3, forms.c_str());
    // Five arguments mean a colour given as three numbers; fewer must be a single colour word. So
    // `fancy fill 1 0`, with four arguments, is refused by the last line.
    if (a.argc >= 5) return numbers_from(2, 4) && no_more_arguments(a, 5, forms.c_str());
    return argument_given(a, 2, "a colour") && no_more_arguments(a, 3, forms.c_str());
  }
  if (match_option(sub, "circle") || match_option(sub, "sphere"))
    return numbers_from(2, 3) && no_more_arguments(a, 4, forms.c_str());
  if (match_option(sub, "linewidth"))
    return numbers_from(2, 2) && argument_given(a, 2, "a line width") && no_more_arguments(a, 3, forms.c_str());
  if (match_option(sub, "path") || match_option(sub, "plpath") || match_option(sub, "off"))
    return no_more_arguments(a, 2, forms.c_str());
  return true;  // colours and unknown shapes are refused where they are read
}

// Checks the line before anything changes, then passes copies of the words to psoption_body.
void psoption_command(CommandArgs& a) {
  // The options of one value (name has none) take no more words; the others read their own.
  int which = -1;
  // The same search as in psoption_body, so both settle on the same option. The numbers tested
  // below are positions in kOptions, and a new entry anywhere but at the end shifts them here and
  // in the switch.
  for (int k = 0; k < static_cast<int>(std::size(kOptions)) && which < 0 && a.argc >= 1; ++k)
    if (match_option(a.words[1], kOptions[k])) which = k;
  if (which == 1 && !no_more_arguments(a, 1, "psoption name")) return;
  if (((which >= 6 && which <= 11) || which == 13 || which == 14) &&
      !no_more_arguments(a, 2, format_text("psoption %s VALUE", kOptions[which]).c_str()))
    return;
  if (which >= 2 && which <= 5 && !psoption_shape_words_valid(a, which == 5)) return;
  // The lists of numbers of the holder discs take numbers only.
  if (which == 16 && a.argc >= 3 &&
      (match_option(a.words[2], "linewidth") || match_option(a.words[2], "width") ||
       match_option(a.words[2], "scale") || match_option(a.words[2], "linedash") || match_option(a.words[2], "dash")) &&
      !number_arguments(a, 2, "psoption tholders linewidth|scale|linedash N1 N2 ..."))
    return;
  // One value may be free text, so numbers are demanded only from two values on.
  if (which == 12 && a.argc >= 3 && !number_arguments(a, 1, "psoption phantom [none | TEXT | D | DX DY | X0 Y0 X1 Y1]"))
    return;
  // One more than argc, to hold the command in words[0]; the handlers count their values as size
  // minus 2.
  std::vector<std::string> words(static_cast<std::size_t>(a.argc) + 1);
  for (int k = 0; k <= a.argc; ++k) words[static_cast<std::size_t>(k)] = a.words[static_cast<std::size_t>(k)];
  psoption_body(words, {});
}
}  // namespace

// Walks past flags, width and precision, after which exactly one letter must remain. `%-8.3e`
// passes; `%*f`, `%lf` and `%f %f` fail, as each would make printf expect other arguments than one
// double.
bool is_real_conversion(const std::string& f) {
  std::size_t i = 0;
  if (i >= f.size() || f[i++] != '%') return false;
  while (i < f.size() && std::strchr("-+ #0", f[i])) ++i;
  std::size_t digits = 0;
  while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++digits;
  // Two digits at most, here and for the precision, keep the printed number's padding and decimals
  // below 100.
  if (digits > 2) return false;
  if (i < f.size() && f[i] == '.') {
    ++i;
    digits = 0;
    while (i < f.size() && std::isdigit(static_cast<unsigned char>(f[i]))) ++i, ++digits;
    if (digits > 2) return false;
  }
  return i + 1 == f.size() && std::strchr("feg", f[i]) != nullptr;
}

std::string postscript_string(const std::string& text) {
  std::string out = "(";
  // Unsigned, so that %03o gets the byte's value and not a negative number. The two UTF-8 bytes of
  // é become \303\251.
  for (unsigned char c : text) {
    if (c == '(' || c == ')' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c < 32 || c > 126) {
      // Three digits are always written, so a digit following in the text is not taken as part of
      // the escape.
      out += format_text("\\%03o", c);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out + ")";
}

namespace {
// The number of a dimension times its unit's factor in points; 0 when the text is no number,
// and 0 after a complaint when the size is not finite, not positive or beyond the largest page.
double page_points(const std::string& number, double factor, const std::string& shown) {
  char* end = nullptr;
  // strtod sets errno on overflow but does not clear it on success, so an old ERANGE would refuse
  // a good number.
  errno = 0;
  const double v = std::strtod(number.c_str(), &end);
  if (end == number.c_str()) return 0;
  const double points = v * factor;
  // Text left after the number, as in `12x4`, is refused along with bad sizes.
  if (*end != '\0' || errno == ERANGE || !std::isfinite(points) || points <= 0 || points > kLargestPageDimension) {
    complain(format_text("!a page dimension is more than 0 and at most %.0f points, not `%s'", kLargestPageDimension,
                         shown.c_str()));
    return 0;
  }
  return points;
}
}  // namespace

double parse_page_dimension(const std::string& text_in) {
  std::string text = text_in;
  if (text.empty()) return 0;
  // The last character decides: if it is no letter, the whole text is a number of points.
  if (!std::isalpha(static_cast<unsigned char>(text.back()))) return page_points(text, 1.0, text_in);
  // A unit takes two letters and needs at least one character before it.
  if (text.size() < 3) {
    complain("!Error in parsing dimension.");
    return 0;
  }
  std::string unit = text.substr(text.size() - 2);
  for (char& c : unit) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  double factor = 0;
  // 72 points to the inch, so `210mm` is 210 * 72 / 25.4, about 595.3 points; a foot is 12 * 72 =
  // 864.
  if (unit == "mm") factor = 72.0 / 25.4;
  else if (unit == "in") factor = 72.0;
  else if (unit == "cm") factor = 72.0 / 2.54;
  else if (unit == "ft") factor = 864.0;
  else {
    complain("!Unrecognized unit, choose from (mm in cm ft).");
    return 0;
  }
  return page_points(text.substr(0, text.size() - 2), factor, text_in);
}

bool add_page_size_line(const std::string& line) {
  if (line.empty() || line[0] == '%') return false;
  std::istringstream in(line);
  std::string name, width, height;
  // A line with fewer than three words, a blank one included, is skipped without a complaint;
  // words after the third are ignored.
  return static_cast<bool>(in >> name >> width >> height) && add_page_size(name, width, height);
}

bool add_page_size(const std::string& name, const std::string& width, const std::string& height) {
  PageSize p{name, width, height, parse_page_dimension(width), parse_page_dimension(height)};
  if (p.width == 0 || p.height == 0) return false;
  if (par::Debug)
    std::printf("Adding pagesize `%s' of dimensions %s x %s (%.1f PSpt x %.1f PSpt).\n", name.c_str(), width.c_str(),
                height.c_str(), p.width, p.height);
  page_sizes.push_back(p);
  return true;
}

// A refused size leaves the page and its box as they were. The page name is left to the caller.
void set_page_size(double width, double height) {
  if (width == 0 || height == 0) {
    complain("!neither width nor height may be zero");
    return;
  }
  // Written as a negated condition so that NaN, for which the comparisons are false, is refused
  // too.
  if (!(width > 0 && height > 0 && width <= kLargestPageDimension && height <= kLargestPageDimension)) {
    complain(format_text("!a page dimension is more than 0 and at most %.0f points", kLargestPageDimension));
    return;
  }
  ps_options.page_width = width;
  ps_options.page_height = height;
  // The largest centred square that leaves 36 points at each end of the shorter side. For 612 x
  // 792, m is 540 / 2 = 270 and the box is 36 126 576 666.
  const double m = std::min(width - 72, height - 72) / 2;
  ps_options.square_box = {round_to_int(width / 2 - m), round_to_int(height / 2 - m), round_to_int(width / 2 + m),
                           round_to_int(height / 2 + m)};
  if (par::Debug) {
    const auto& b = ps_options.square_box;
    std::printf("PostScript pagesize %.1f x %.1f,\nsquare bbox set to %d %d %d %d\n", width, height, b[0], b[1], b[2], b[3]);
  }
}

void init_psout_options() {
  // While the resource directory is unknown the flag stays clear, so a later call can still read
  // the list.
  if (!page_sizes_read && !resource_directory.empty()) {
    page_sizes_read = true;
    read_page_sizes();
  }
  // Everything back to its default but the note counter, which counts over the whole run.
  const int notes = ps_options.note_counter;
  ps_options = PsOptions{};
  ps_options.note_counter = notes;
  // Has to follow the assignment of the defaults, which would overwrite the page chosen here.
  use_first_page_size();
  init_holder_disc_output();
  for (int k = 0; k < 3; ++k) reset_clip_record(k);
}

void psoption_body(const std::vector<std::string>& w, const std::vector<double>&) {
  if (w.size() < 2) {
    show_settings();
    return;
  }
  const std::string& option = w[1];
  const std::string value = w.size() > 2 ? w[2] : "";
  int which = -1;
  for (int k = 0; k < static_cast<int>(std::size(kOptions)) && which < 0; ++k)
    if (match_option(option, kOptions[k])) which = k;
  PsOptions& o = ps_options;
  // The cases are positions in kOptions.
  switch (which) {
    case 0: pagesize_option(w); break;
    case 1:
      o.label = !o.label;
      print_message(o.label ? "yes\n" : "no\n");
      break;
    case 2:
    case 3:
    case 4: psoption_clip(w); break;
    case 5: fancy_option(w); break;
    case 6: set_number_format(value); break;
    case 7:
      // The font is written as a literal name, so it must be one.
      if (value.size() < 2 || value[0] != '/' || !is_postscript_name(value.substr(1)))
        complain_with_string("!`%s' is no PostScript font name (such as /Helvetica)", value.c_str());
      else
        o.font = value;
      break;
    case 8: o.extension = value; break;
    case 9: set_string_setting(o.arrows, value.c_str()); break;
    case 10: o.xxx = value; break;
    case 11: o.texture = value; break;
    case 12: phantom_option(w); break;
    case 13: {
      int mode = -1;
      for (int k = 0; k < 3 && mode < 0; ++k)
        if (match_option(value, kBboxNames[k])) mode = k;
      if (mode < 0)
        complain_with_string("!unrecognized option `%s', use one of: square fullpage smallest", value.c_str());
      else
        o.bbox_mode = mode;
      break;
    }
    case 14:
      if (w.size() > 2) {
        // The patch name becomes the name of procedures in the file.
        if (!is_postscript_name(value)) {
          complain_with_string("!`%s' is no PostScript name", value.c_str());
          break;
        }
        o.patch_name = value;
      }
      print_message_string(format_text("PostScript patchname set to `%s'\n", o.patch_name.c_str()));
      break;
    case 16: psoption_tholders(w); break;
    case 15:
    case 17: break;
    default:
      complain_with_string("!unknown option `%s', use one of:\n     phantom bbox pagesize name clip frame fancy format\n"
                           "     font extension arrows patchname texture tholders",
                           option.c_str());
  }
}

void register_psoption_commands() {
  register_command("psoption,psop", psoption_command);
  add_reset_hook(init_psout_options, "psoption");
}

// On failure some of e may already be overwritten, so the caller must not use it then.
bool read_phantom_extent(double e[4]) {
  if (ps_options.phantom &&
      std::sscanf(ps_options.phantom->c_str(), "%lf%lf%lf%lf", &e[0], &e[1], &e[2], &e[3]) == 4)
    return true;
  complain_with_string("!the phantom extent `%s' is not four numbers", ps_options.phantom ? ps_options.phantom->c_str() : "");
  return false;
}

// Paints from back to front: box, circle, then the filled knot, each covering what lies beneath.
// The PostScript names used, such as bbox_llx, toPS and psScale, must be defined earlier in the
// output.
void write_background(std::FILE* f) {
  const PsOptions& o = ps_options;
  const int bits = o.fancy_bits;
  if (par::pszinfo) std::fputs("\n% Begin mergeinclude\n\n", f);
  std::fputs("\n\n% Begin background\n\n", f);
  // Only three corners; each use adds the fourth and closes the path itself.
  const char* box_path = "newpath\nbbox_llx bbox_lly moveto\nbbox_urx bbox_lly lineto\nbbox_urx bbox_ury lineto\n";
  if (bits & kFancyBbox) {
    // A negative first component means no painting. That is the default for the fill but not for
    // the outline, so the box bit alone gives just a black outline.
    if (o.bbox_fill[0] >= 0) {
      std::fprintf(f, "\ngsave 0 setlinewidth %f %f %f setrgbcolor\n", o.bbox_fill[0], o.bbox_fill[1], o.bbox_fill[2]);
      std::fputs(box_path, f);
      std::fputs("bbox_llx bbox_ury lineto\nclosepath\nfill\ngrestore\n\n", f);
    }
    if (o.bbox_outline[0] >= 0) {
      std::fprintf(f, "\ngsave %f setlinewidth %f %f %f setrgbcolor\n", o.bbox_outline_width, o.bbox_outline[0],
                   o.bbox_outline[1], o.bbox_outline[2]);
      std::fputs(box_path, f);
      std::fputs("bbox_llx bbox_ury lineto\nclosepath\nstroke\ngrestore\n\n", f);
    }
  }
  if (bits & kFancyCircle) {
    std::fprintf(f, "\ngsave\n%f %f %f setrgbcolor\nnewpath\nSK_xcofm SK_ycofm toPS moveto\n", o.circle[0], o.circle[1],
                 o.circle[2]);
    // The radius is (SK_linkrad * A + B) * psScale: with a link radius of 2 and both defaults of
    // 1.02, 3.06 before scaling.
    std::fprintf(f, "SK_xcofm SK_ycofm toPS SK_linkrad %f mul %f add psScale mul 0 360 arc fill\ngrestore\n\n", o.circle_a,
                 o.circle_b);
  }
  if (bits & (kFancyFill | kFancyEofill)) {
    std::fputs("\nnewpath\n\n", f);
    // All components go into one path, so the fill rules see them together and overlaps between
    // components count.
    for (int c = 0; c < component_count; ++c) {
      const ComponentRecord& r = component_table[static_cast<std::size_t>(c)];
      if (r.last < r.first || r.first >= bead_count) continue;
      for (int b = r.first; b <= r.last; ++b)
        std::fprintf(f, "%f %f toPS %s", bead_positions[b].x, bead_positions[b].y, b == r.first ? "moveto\n" : "lineto\n");
      if (r.closed) std::fputs("closepath\n\n", f);
    }
    // A percent sign turns its output line into a PostScript comment, a blank leaves it active.
    // fill uses up the current path, so when both fills are on, gsave and grestore keep it for
    // eofill.
    const char both = (bits & kFancyFill) && (bits & kFancyEofill) ? ' ' : '%';
    const char fill = (bits & kFancyFill) ? ' ' : '%';
    const char eofill = (bits & kFancyEofill) ? ' ' : '%';
    std::fprintf(f, "%c gsave\n%c %f %f %f setrgbcolor fill\n%c grestore\n", both, fill, o.fill[0], o.fill[1], o.fill[2],
                 both);
    std::fprintf(f, "%c %f %f %f setrgbcolor eofill\n", eofill, o.eofill[0], o.eofill[1], o.eofill[2]);
  }
  std::fputs("\n\n% End background\n\n", f);
  if (par::pszinfo) std::fputs("\n% End mergeinclude\n\n", f);
}

void write_knot_name_label(std::FILE* f, const std::string& name, double llx, double lly, double urx) {
  if (!ps_options.label || name.empty()) return;
  std::fprintf(f, "\ngsave 0 setgray\n%s findfont %f scalefont setfont\n", ps_options.font.c_str(), par::psfscale);
  // Centres the name on the box and sets its baseline one font size below lly. dup leaves a copy
  // of the string for show, while stringwidth supplies the width whose half is the shift to the
  // left. A box from 36 to 576 puts the middle at 306.
  std::fprintf(f, "%f %f moveto %s dup\nstringwidth pop -2 div %f -1 mul rmoveto show\n", (llx + urx) / 2, lly,
               postscript_string(name).c_str(), par::psfscale);
  std::fputs("grestore\n\n", f);
}
