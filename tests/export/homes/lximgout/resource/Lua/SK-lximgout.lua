-- Stands in for the image job: prints the globals it was handed, each between bars.
for _, name in ipairs({"convertPath", "luxoFilename", "luxoNumTiles", "luxoImageHeight", "luxoTileFile", "luxoOutputFile"}) do
  print(name .. " |" .. tostring(_G[name]) .. "| " .. type(_G[name]))
end
