// `pdfout`: a PDF picture of the view. The EPS is written by psout's writer into the run's
// scratch folder; the conversion script "SK-eps2pdf" of the Lua resources turns it into a PDF
// there with an outside converter (Ghostscript's gs unless `pdfout -path` names another),
// started from an argument vector; the PDF then reaches its place through the one writer.
#pragma once
#include <string>

extern std::string eps2pdf_converter;  // "not set" at start-up

void register_pdf_commands();
