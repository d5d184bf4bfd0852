-- The (p, q) torus knot of n beads, added to the link: lua run torus.lua P Q N [R]
local p, q, n = tonumber(arg[1]) or 2, tonumber(arg[2]) or 3, tonumber(arg[3]) or 60
local big = tonumber(arg[4]) or 2
local points = {}
for k = 0, n - 1 do
  local t = 2 * math.pi * k / n
  local r = big + math.cos(q * t)
  points[#points + 1] = {x = r * math.cos(p * t), y = r * math.sin(p * t), z = math.sin(q * t)}
end
addComponentSK(points)
