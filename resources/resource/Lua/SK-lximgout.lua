-- SK-lximgout: the image job behind `lximgout'. The program has rendered the view by imtile into
-- a PPM of tiles of the window's size and sets seven string globals:
--   convertPath      the outside image converter, or "not set" for our own SK-ppm2png
--   ownConverterPath where SK-ppm2png was found along the execute list ("" when nowhere)
--   luxoFilename     the PNG file the user asked for (the program puts the PNG there)
--   luxoNumTiles     tiles along each side of the picture
--   luxoImageHeight  the height in pixels of the PNG
--   luxoTileFile     the rendered tiles, in the run's private scratch folder
--   luxoOutputFile   where the converter writes the PNG, in the same folder
-- The tiles are converted (and scaled to the height) from an argument vector through
-- runProgramSK, never through a shell, so no character of a name is ever interpreted.
local converter = convertPath
local tiles, height = tonumber(luxoNumTiles), tonumber(luxoImageHeight)
local ppm, png = luxoTileFile, luxoOutputFile
if ppm == nil or png == nil or tiles == nil or height == nil then
  error("SK-lximgout: luxoTileFile, luxoOutputFile, luxoNumTiles and luxoImageHeight must be set")
end
if tiles < 1 or height < 1 then
  print(" *** lximgout: the number of tiles and the height must be positive")
  return
end
local written = io.open(ppm, "rb")
if written == nil then
  print(" *** lximgout: no tiled image was rendered")
  return
end
written:close()
local status
if converter == nil or converter == "not set" or converter == "" then
  if ownConverterPath ~= nil and ownConverterPath ~= "" then converter = ownConverterPath else converter = "SK-ppm2png" end
  status = runProgramSK(converter, ppm, png, tostring(height))
else
  status = runProgramSK(converter, ppm, "-resize", "x" .. tostring(height), png)
end
if status ~= 0 then
  print(string.format(" *** the converter `%s' ended with status %s", converter, tostring(status)))
end
