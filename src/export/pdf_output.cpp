#include "export/pdf_output.h"

#include <cstdio>
#include <cstring>

#include "command/lua_command.h"
#include "core/argument_values.h"
#include "core/atomic_output.h"
#include "core/command_registry.h"
#include "core/complain.h"
#include "core/file_access.h"
#include "core/home_paths.h"
#include "core/knot_store.h"
#include "core/messages.h"
#include "export/postscript_options.h"
#include "export/postscript_output.h"

std::string eps2pdf_converter = "not set";

namespace {
bool begins_with_pdf_magic(const std::string& path) {
  std::FILE* f = open_regular_file(path);
  if (!f) return false;
  char head[5] = {0, 0, 0, 0, 0};
  const std::size_t got = std::fread(head, 1, 5, f);
  std::fclose(f);
  return got == 5 && std::memcmp(head, "%PDF-", 5) == 0;
}

// Clears the quiet flag and the scratch files however the conversion ends.
struct PdfRun {
  TemporaryFilesGuard scratch;
  PdfRun() { pdf_in_progress = 1; }
  ~PdfRun() { pdf_in_progress = 0; }
};

void pdfout_command(CommandArgs& a) {
  if (!no_more_arguments(a, a.argc >= 1 && a.words[1] == "-path" ? 2 : 1, "pdfout [FILE] | -path [CONVERTER]")) return;
  if (a.argc >= 1 && a.words[1] == "-path") {
    if (a.argc == 2)
      eps2pdf_converter = a.words[2];
    else
      print_message_string(format_text("path is `%s'\n", eps2pdf_converter.c_str()));
    return;
  }
  if (bead_count == 0) {
    print_message("nothing to output\n");
    return;
  }
  std::string pdf = a.argc == 0 ? "knot.pdf" : a.words[1];
  if (a.argc > 0) ensure_extension(".pdf", pdf);
  // Converters read such a name as a pipe to a command or as a device: it is no file name here.
  if (pdf[0] == '|' || pdf[0] == '%') {
    complain_with_string("!`%s' is not a name for a PDF file", pdf.c_str());
    return;
  }
  if (file_writes_refused(pdf)) return;
  PdfRun run;
  // The EPS and the PDF are made in the run's private scratch folder, under names of our own;
  // the PDF then reaches its place as every file does, through the one writer. The names go to
  // the writer and to the script as values, never into a command line.
  run.scratch.prefix = make_temporary_file_name();
  if (!in_scratch_directory(run.scratch.prefix)) {
    complain("!no scratch folder for the EPS file");
    return;
  }
  std::string eps = run.scratch.prefix;
  ensure_extension(ps_options.extension.c_str(), eps);
  const std::string converted = run.scratch.prefix + ".pdf";
  write_postscript_file(eps, "", "", 1, 0.0);
  if (std::FILE* written = open_regular_file(eps)) {
    std::fclose(written);
  } else {
    complain_with_string("!no PDF written to `%s'", pdf.c_str());
    return;
  }
  if (!set_default_vm_string_global("eps2pdfConverter", eps2pdf_converter) ||
      !set_default_vm_string_global("eps2pdfFilename", pdf) || !set_default_vm_string_global("eps2pdfEPSFile", eps) ||
      !set_default_vm_string_global("eps2pdfOutputFile", converted)) {
    complain("!no Lua VM");
    return;
  }
  run_lua_file_in_default_vm(resource_directory + "/Lua/SK-eps2pdf.lua");
  if (!begins_with_pdf_magic(converted)) {
    complain_with_string("!no PDF written to `%s'", pdf.c_str());
    return;
  }
  if (!copy_file_into_place(converted, pdf)) return;
  print_message_string(format_text("PDF written to `%s'.\n", pdf.c_str()));
}
}  // namespace

void register_pdf_commands() { register_command("pdfout", pdfout_command); }
