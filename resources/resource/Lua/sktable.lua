-- Small table helpers for scripts: local t = require 'sktable'
local M = {}

-- The entries of a list joined by a separator (default one blank).
function M.join(list, sep)
  local parts = {}
  for i = 1, #list do parts[i] = tostring(list[i]) end
  return table.concat(parts, sep or ' ')
end

-- The number of entries of any table, list or not.
function M.count(t)
  local n = 0
  for _ in pairs(t) do n = n + 1 end
  return n
end

return M
