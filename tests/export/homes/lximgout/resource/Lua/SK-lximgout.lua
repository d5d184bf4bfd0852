-- Stands in for the image job: prints the four globals it was handed, each between bars.
for _, name in ipairs({"convertPath", "luxoFilename", "luxoNumTiles", "luxoImageHeight"}) do
  print(name .. " |" .. tostring(_G[name]) .. "| " .. type(_G[name]))
end
