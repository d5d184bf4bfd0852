-- Stands in for the image job: prints the globals it was handed, each between bars, and where
-- our own converter was found (beside the program, whatever the folder).
for _, name in ipairs({"convertPath", "luxoFilename", "luxoNumTiles", "luxoImageHeight", "luxoTileFile", "luxoOutputFile"}) do
  print(name .. " |" .. tostring(_G[name]) .. "| " .. type(_G[name]))
end
local own = ownConverterPath
print("ownConverterPath " .. (own:match("^/.*/SK%-ppm2png$") and "|.../SK-ppm2png|" or "|" .. own .. "|") .. " " .. type(own))
