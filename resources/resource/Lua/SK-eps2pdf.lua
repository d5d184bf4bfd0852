-- SK-eps2pdf: the conversion behind `pdfout'. The program has written the EPS file and sets four
-- string globals:
--   eps2pdfConverter   the converter program, or "not set" for Ghostscript's gs on the path
--   eps2pdfFilename    the PDF file the user asked for (the program puts the PDF there)
--   eps2pdfEPSFile     the EPS file, in the run's private scratch folder
--   eps2pdfOutputFile  where the converter writes the PDF, in the same folder
-- The converter runs from an argument vector through runProgramSK, never through a shell, so no
-- character of a name is ever interpreted. Ghostscript (a converter named gs) is given its
-- options; any other converter is given the EPS file and the PDF file, as epspdf and ps2pdf
-- take them.
local converter = eps2pdfConverter
if converter == nil or converter == "not set" or converter == "" then converter = "gs" end
local eps, pdf = eps2pdfEPSFile, eps2pdfOutputFile
if eps == nil or pdf == nil then
  error("SK-eps2pdf: eps2pdfEPSFile and eps2pdfOutputFile must be set")
end
local status
if converter:match("[^/]*$"):match("^gs") then
  -- Ghostscript reads a "%" in its output name as a page-number format: double every one.
  status = runProgramSK(converter, "-q", "-dSAFER", "-dBATCH", "-dNOPAUSE", "-sDEVICE=pdfwrite", "-dEPSCrop",
                        "-sOutputFile=" .. pdf:gsub("%%", "%%%%"), eps)
else
  status = runProgramSK(converter, eps, pdf)
end
if status ~= 0 then
  print(string.format(" *** the converter `%s' ended with status %d", converter, status))
end
