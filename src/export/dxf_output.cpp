/*
 * Writes the knot's surface as DXF by running a drawing frame whose quads go to a file sink. The
 * commands check their words, then write_dxf opens the output, installs the sink and runs the
 * frame between a header and a trailer. The sink functions take the current quad from surface_quad
 * and the stream from geometry_output_file, which is set only while the frame runs.
 */
#include "export/dxf_output.h"

#include <cstdio>

#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "core/parameters.h"
#include "core/plane_geometry.h"
#include "export/twist_fixing.h"
#include "render/output_functions.h"

namespace {
// Reports progress at quads 0, 102, 204 and so on, against expected_quad_count, which must
// therefore be set before the frame runs.
void count_entity() {
  if (par::npoly % 102 == 0) print_progress_percent(par::npoly, expected_quad_count);
  ++par::npoly;
}

void write_dxf_polyline() {
  count_entity();
  std::FILE* f = geometry_output_file;
  std::fputs("POLYLINE\n  8\n0\n 66\n1\n 70\n8\n  0\n", f);
  // The flags written above mark a 3-D polyline but not a closed one, so corner 0 is repeated to
  // close the outline.
  for (int k : {0, 1, 2, 3, 0}) {
    const Vec3& c = surface_quad.corners[k];
    std::fprintf(f, "VERTEX\n  8\n0\n 10\n%f\n 20\n%f\n 30\n%f\n 70\n32\n  0\n", c.x, c.y, c.z);
  }
  std::fputs("SEQEND\n  8\n0\n  0\n", f);
}

// Opens the file, straightens the twists and installs the plain or the broken sink; the frame
// runs between the header and the trailer the caller writes.
template <class Header>
void write_dxf(const std::string& name, const std::string& option, FileSink sink, void (*write)(),
               const char* plain_method, const char* broken_method, const char* count_note, Header header,
               const char* trailer) {
  AtomicOutput out;
  // Nothing has been changed yet at this point, so a failed open simply returns.
  if (!out.open(name)) return;
  fix_twist_for_export(0);
  {
    DrawMethodKeeper keeper;
    // The empty test comes first, so match_option is only asked about a word that was given.
    const bool broken = (!option.empty() && match_option(option, "broken")) || broken_surface;
    install_file_sink(sink, write);
    if (broken) print_message("Drawing as a broken surface.\n");
    geometry_output_file = out.file();
    set_draw_method(broken ? broken_method : plain_method);
    expected_quad_count = par::nsegments * bead_count * par::ncurve;
    print_message_string(format_text(count_note, expected_quad_count));
    header(out.file());
    run_sink_frame();
    geometry_output_file = nullptr;
  }
  // The trailer starts with the bare name ENDSEC because the 0 group code it needs was already
  // written, by the last entity or by the header.
  std::fputs(trailer, out.file());
  if (!out.commit()) return;
  print_message_string(format_text("-\nData written to file `%s'.\n", name.c_str()));
}

// FILE and optionally broken, nothing else.
bool dxf_words_valid(const CommandArgs& a) {
  const std::string forms = a.words[0] + " [FILE [broken]]";
  if (a.argc >= 2 && !match_option(a.words[2], "broken")) return unknown_option(a, 1, forms.c_str());
  return no_more_arguments(a, 2, forms.c_str());
}

// Both words are handed on whatever argc is; the writer looks at argc before it uses either.
void pfdxf_command(CommandArgs& a) {
  if (dxf_words_valid(a)) write_3dface_dxf_file(a.words[1], a.words[2], a.argc);
}
void pgdxf_command(CommandArgs& a) {
  if (dxf_words_valid(a)) write_polyline_dxf_file(a.words[1], a.words[2], a.argc);
}
}  // namespace

void write_dxf_3dface() {
  std::FILE* f = geometry_output_file;
  std::fputs("3DFACE\n  8\n0\n", f);
  count_entity();
  for (int k = 0; k < 4; ++k) {
    const Vec3& c = surface_quad.corners[k];
    // The corner number becomes the second digit of the group code: corner 2 writes its x, y and z
    // under 12, 22 and 32.
    std::fprintf(f, " 1%d\n%f\n 2%d\n%f\n 3%d\n%f\n", k, c.x, k, c.y, k, c.z);
  }
  // Writes the 0 group code ahead of whatever comes next, another entity or the trailer. Entities
  // here start with their bare name for that reason.
  std::fputs("  0\n", f);
}

void write_3dface_dxf_file(const std::string& word, const std::string& option, int argc) {
  std::string name = argc == 0 ? "knot" : word;
  ensure_extension(".dxf", name);
  write_dxf(name, argc >= 2 ? option : std::string(), FileSink::Face3dDxf, write_dxf_3dface, "3dface-dxf",
            "broken-3dface-dxf", "Number of faces is %d.\n",
            [](std::FILE* f) { std::fputs("  0\nSECTION\n  2\nENTITIES\n  0\n", f); }, "ENDSEC\n  0\nEOF\n\n");
}

void write_polyline_dxf_file(const std::string& word, const std::string& option, int argc) {
  const std::string name = argc == 0 ? "knot.dxf" : word + ".dxf";
  write_dxf(name, argc >= 2 ? option : std::string(), FileSink::PolygonDxf, write_dxf_polyline, "polygon-dxf",
            "broken-polygon-dxf",
            "*** NOTE: This outputs DXF polylines. Use `pfdxf' if you want 3DFACEes.\nNumber of polylines is %d.\n",
            [](std::FILE* f) { copy_file_to_stream(resource_directory, "PolygonDXF", f); }, "ENDSEC\n  0\nEOF\n");
}

void register_dxf_commands() {
  register_command("pfdxf", pfdxf_command);
  register_command("pgdxf", pgdxf_command);
}
