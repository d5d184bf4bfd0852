-- SK-lximgout: the image job behind `lximgout'. The program sets five string globals:
--   convertPath      the outside image converter, or "not set" for our own SK-ppm2png
--   ownConverterPath where SK-ppm2png was found along the execute list ("" when nowhere)
--   luxoFilename     the PNG file to write, exactly as the user gave it (".png" appended)
--   luxoNumTiles     tiles along each side of the picture
--   luxoImageHeight  the height in pixels of the PNG
-- The view is rendered by imtile into a scratch PPM of tiles of the window's size, then
-- converted (and scaled to the height) from an argument vector through runProgramSK, never
-- through a shell, so no character of a name is ever interpreted.
local name, converter = luxoFilename, convertPath
local tiles, height = tonumber(luxoNumTiles), tonumber(luxoImageHeight)
if name == nil or tiles == nil or height == nil then
  error("SK-lximgout: luxoFilename, luxoNumTiles and luxoImageHeight must be set")
end
if tiles < 1 or height < 1 then
  print(" *** lximgout: the number of tiles and the height must be positive")
  return
end
-- os.tmpname makes an empty file of a fresh name; the PPM goes beside it.
local scratch = os.tmpname()
local ppm = scratch .. ".ppm"
executeSK(string.format('imtile "%s" %d', ppm, tiles))
local written = io.open(ppm, "rb")
if written == nil then
  os.remove(scratch)
  print(" *** lximgout: no tiled image was rendered")
  return
end
written:close()
local status
if converter == nil or converter == "not set" or converter == "" then
  if ownConverterPath ~= nil and ownConverterPath ~= "" then converter = ownConverterPath else converter = "SK-ppm2png" end
  status = runProgramSK(converter, ppm, name, tostring(height))
else
  status = runProgramSK(converter, ppm, "-resize", "x" .. tostring(height), name)
end
os.remove(ppm)
os.remove(scratch)
if status ~= 0 then
  print(string.format(" *** the converter `%s' ended with status %s", converter, tostring(status)))
else
  print(string.format("PNG image written to file `%s'", name))
end
