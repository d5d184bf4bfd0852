-- Names the knot or link type of the current link: its HOMFLY-PT polynomial, in both
-- chiralities, is looked up in ktools.knotTable (made from the catalogue's reference data):
-- knots by their table names (3_1), links by Rolfsen's (5^2_1) with Thistlethwaite's beside
-- (L5a1), for every orientation of their components. Entries whose crossing number exceeds the
-- crossings of the link's projection cannot be it and are dropped.

-- A polynomial in v and z as a map "ev,ez" -> coefficient. The texts are sums of products of
-- integers, powers of v and z (exponents plain or in parentheses) and parenthesised sums.
local function parsePolynomial(text)
  local s = text:gsub("%s", "")
  local pos = 1
  local function peek() return s:sub(pos, pos) end
  local function add(p, q, sign)
    for k, c in pairs(q) do p[k] = (p[k] or 0) + sign * c end
  end
  local function multiply(p, q)
    local r = {}
    for k1, c1 in pairs(p) do
      local v1, z1 = k1:match("(-?%d+),(-?%d+)")
      for k2, c2 in pairs(q) do
        local v2, z2 = k2:match("(-?%d+),(-?%d+)")
        local k = (tonumber(v1) + tonumber(v2)) .. "," .. (tonumber(z1) + tonumber(z2))
        r[k] = (r[k] or 0) + c1 * c2
      end
    end
    return r
  end
  local sum
  local function exponent()
    if peek() ~= "^" then return 1 end
    pos = pos + 1
    local paren = peek() == "("
    if paren then pos = pos + 1 end
    local digits = s:match("^[-+]?%d+", pos)
    if not digits then error("bad exponent") end
    pos = pos + #digits
    if paren then
      if peek() ~= ")" then error("bad exponent") end
      pos = pos + 1
    end
    return tonumber(digits)
  end
  local function factor()
    local c = peek()
    if c == "(" then
      pos = pos + 1
      local p = sum()
      if peek() ~= ")" then error("unbalanced") end
      pos = pos + 1
      return p
    elseif c == "v" or c == "z" then
      pos = pos + 1
      local e = exponent()
      return { [(c == "v" and e or 0) .. "," .. (c == "z" and e or 0)] = 1 }
    end
    local digits = s:match("^%d+", pos)
    if not digits then error("bad factor") end
    pos = pos + #digits
    return { ["0,0"] = tonumber(digits) }
  end
  local function product()
    local p = factor()
    while peek() == "*" do
      pos = pos + 1
      p = multiply(p, factor())
    end
    return p
  end
  sum = function()
    local p = {}
    local sign = 1
    if peek() == "-" then sign = -1; pos = pos + 1 elseif peek() == "+" then pos = pos + 1 end
    add(p, product(), sign)
    while peek() == "+" or peek() == "-" do
      sign = peek() == "-" and -1 or 1
      pos = pos + 1
      add(p, product(), sign)
    end
    return p
  end
  local ok, p = pcall(sum)
  if not ok or pos <= #s then return nil end
  return p
end

-- The canonical text of a polynomial; mirrored, v becomes 1/v and z becomes -z.
local function canonical(p, mirrored)
  local terms = {}
  for k, c in pairs(p) do
    if c ~= 0 then
      local ev, ez = k:match("(-?%d+),(-?%d+)")
      ev, ez = tonumber(ev), tonumber(ez)
      if mirrored then
        ev = -ev
        if ez % 2 ~= 0 then c = -c end
      end
      terms[#terms + 1] = ev .. "," .. ez .. ":" .. c
    end
  end
  table.sort(terms)
  return table.concat(terms, ";")
end

local function identify()
  local text = ktools.homflyText()
  if text == nil then return end
  local p = parsePolynomial(text)
  if p == nil then
    echoSK("can't read the HOMFLY polynomial `" .. text .. "'")
    return
  end
  local own, mirror = canonical(p, false), canonical(p, true)
  local crossings = 1000
  local xing = captureSK("xing")
  if xing ~= nil and tonumber(xing) ~= nil then crossings = tonumber(xing) end
  -- An entry: name, crossing number, polynomial, determinant, components; a link of the table
  -- also has its Thistlethwaite name and the polynomials of its components' other orientations
  -- (reversing some components changes a link's polynomial; reversing all of them does not).
  local found = {}
  for _, entry in ipairs(ktools.knotTable or {}) do
    local name, n = entry[1], entry[2]
    if n <= crossings then
      local texts = { entry[3] }
      for _, other in ipairs(entry[7] or {}) do texts[#texts + 1] = other end
      local same, mirrored = false, false
      for _, homfly in ipairs(texts) do
        local q = parsePolynomial(homfly)
        if q ~= nil then
          local c = canonical(q, false)
          if c == own then same = true elseif c == mirror then mirrored = true end
        end
      end
      local components = entry[5] or (select(2, name:gsub("_", "")) > 1 and 2 or 1)
      if same or mirrored then
        found[#found + 1] = { name = name, other = entry[6], link = components > 1, mirrored = not same }
      end
    end
  end
  if #found == 0 then
    echoSK("not in the knot table (HOMFLY " .. text .. ")")
  elseif #found == 1 then
    local f = found[1]
    local what = f.link and "link" or "knot"
    local name = f.other and (f.name .. " (" .. f.other .. ")") or f.name
    if f.mirrored then
      echoSK("the " .. what .. " is the mirror image of " .. name)
    else
      echoSK("the " .. what .. " is " .. name)
    end
  else
    local names = {}
    for _, f in ipairs(found) do names[#names + 1] = f.name .. (f.mirrored and " (mirror image)" or "") end
    echoSK("candidates: " .. table.concat(names, ", "))
  end
end

identify()
