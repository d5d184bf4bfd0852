#include "export/pdf_output.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "command/lua_command.h"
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
// What a file was before the script ran: whether it existed, and its identity and time.
struct FileStamp {
  bool exists = false;
  struct stat st {};
};

FileStamp stamp_of(const std::string& path) {
  FileStamp s;
  s.exists = ::stat(path.c_str(), &s.st) == 0;
  return s;
}

bool changed_since(const FileStamp& before, const FileStamp& after) {
  if (!after.exists) return false;
  if (!before.exists) return true;
  return before.st.st_ino != after.st.st_ino || before.st.st_mtim.tv_sec != after.st.st_mtim.tv_sec ||
         before.st.st_mtim.tv_nsec != after.st.st_mtim.tv_nsec || before.st.st_size != after.st.st_size;
}

bool begins_with_pdf_magic(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  char head[5] = {0, 0, 0, 0, 0};
  const std::size_t got = std::fread(head, 1, 5, f);
  std::fclose(f);
  return got == 5 && std::memcmp(head, "%PDF-", 5) == 0;
}

// Clears the quiet flag and the scratch EPS however the conversion ends.
struct PdfRun {
  std::string scratch;
  PdfRun() { pdf_in_progress = 1; }
  ~PdfRun() {
    pdf_in_progress = 0;
    if (!scratch.empty()) remove_temporary_files(scratch.c_str());
  }
};

void pdfout_command(CommandArgs& a) {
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
  const FileStamp before = stamp_of(pdf);
  PdfRun run;
  // The EPS goes to a scratch file whose name holds nothing of the user's, so that it can
  // be handed to psout on a command line.
  run.scratch = make_temporary_file_name();
  if (run.scratch.empty()) {
    complain("!no scratch folder for the EPS file");
    return;
  }
  std::string eps = run.scratch;
  ensure_extension(ps_options.extension.c_str(), eps);
  if (!set_default_vm_string_global("eps2pdfConverter", eps2pdf_converter) ||
      !set_default_vm_string_global("eps2pdfFilename", pdf) || !set_default_vm_string_global("eps2pdfEPSFile", eps)) {
    complain("!no Lua VM");
    return;
  }
  run_lua_file_in_default_vm(resource_directory + "/Lua/SK-eps2pdf.lua");
  if (!changed_since(before, stamp_of(pdf)) || !begins_with_pdf_magic(pdf)) {
    complain_with_string("!no PDF written to `%s'", pdf.c_str());
    return;
  }
  print_message_string(format_text("PDF written to `%s'.\n", pdf.c_str()));
}
}  // namespace

void register_pdf_commands() { register_command("pdfout", pdfout_command); }
