// `pdfout`: a PDF picture of the view. The conversion script "SK-eps2pdf" of the Lua
// resources writes the EPS through psout and turns it into PDF with an outside converter
// (Ghostscript's gs unless `pdfout -path` names another), started from an argument vector.
#pragma once
#include <string>

extern std::string eps2pdf_converter;  // "not set" at start-up

void register_pdf_commands();
