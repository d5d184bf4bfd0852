-- SK-eps2pdf: the conversion behind `pdfout'. The program sets three string globals:
--   eps2pdfConverter  the converter program, or "not set" for Ghostscript's gs on the path
--   eps2pdfFilename   the PDF file to write, exactly as the user gave it
--   eps2pdfEPSFile    a scratch name for the EPS file (removed by the program afterwards)
-- The EPS is written by psout; the converter runs from an argument vector through
-- runProgramSK, never through a shell, so no character of a name is ever interpreted.
local converter = eps2pdfConverter
if converter == nil or converter == "not set" or converter == "" then converter = "gs" end
local pdf, eps = eps2pdfFilename, eps2pdfEPSFile
if pdf == nil or eps == nil then
  error("SK-eps2pdf: eps2pdfFilename and eps2pdfEPSFile must be set")
end
executeSK('psout "' .. eps .. '"')
-- Ghostscript reads a "%" in its output name as a page-number format: double every one.
local status = runProgramSK(converter, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dEPSCrop",
                            "-sOutputFile=" .. pdf:gsub("%%", "%%%%"), eps)
if status ~= 0 then
  print(string.format(" *** the converter `%s' ended with status %d", converter, status))
end
