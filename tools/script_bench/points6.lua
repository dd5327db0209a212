-- 200,000 instances of a six-field class, made by a constructor that stores
-- its two arguments, appended to an array and kept; the memory they take is
-- the process's resident growth over them.

local dir = (arg[0]:match("^(.*)/") or ".")
local cpu_ms = dofile(dir .. "/common/clock.lua")
local resident_bytes = dofile(dir .. "/common/memory.lua")

local Point = {}
Point.__index = Point

function Point.new(px, py)
  return setmetatable({ x = px, y = py, z = px, u = py, v = px, w = py }, Point)
end

collectgarbage()
local before = resident_bytes()
local start = cpu_ms()
local pts = {}
local i = 0
while i < 200000 do
  pts[#pts + 1] = Point.new(i % 7, i % 5)
  i = i + 1
end
local ms = cpu_ms() - start
collectgarbage()
local grown = resident_bytes() - before
local s = 0
for _, p in ipairs(pts) do
  s = s + p.x * 10 + p.y
end
print("points6 bytes " .. math.floor(grown / #pts))
print("points6 " .. s .. " ms " .. string.format("%.1f", ms))
