-- Settings of the ktools scripts (the Lua state "ktools"), and the one helper through which
-- the HOMFLY scripts take their answer: the program's legacy computation, captured, so that
-- every route shares one HOMFLY computation.
ktools = ktools or {}
ktools.legacyNotices = {
  ["using legacy HOMFLY calculation"] = true,
  ["not using legacy HOMFLY calculation"] = true,
}

-- Runs the legacy computation with the output form FORM ("reset", "mathematica" or
-- "oneline"), leaving the settings as they were, and prints its answer.
function ktools.homfly(form)
  local lines = mlcaptureSK("homfly legacy; homfly option push; homfly option " .. form ..
                            "; homfly; homfly option pop; homfly legacy")
  if lines == nil then return end
  for _, words in ipairs(lines) do
    local line = table.concat(words, " ")
    if not ktools.legacyNotices[line] then echoSK(line) end
  end
end

-- The HOMFLY-PT polynomial of the current link as one text, by the same legacy computation;
-- nil when it gave none.
function ktools.homflyText()
  local lines = mlcaptureSK("homfly legacy; homfly option push; homfly option reset" ..
                            "; homfly; homfly option pop; homfly legacy")
  if lines == nil then return nil end
  local text = nil
  for _, words in ipairs(lines) do
    local line = table.concat(words, "")
    if not ktools.legacyNotices[table.concat(words, " ")] and line ~= "" then text = (text or "") .. line end
  end
  return text
end
