-- A method that reads another instance's fields: the dot product of each
-- of 200,000 kept points with the one before it, five times over.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Point = {}
Point.__index = Point

function Point.new(px, py)
  return setmetatable({ x = px, y = py }, Point)
end

function Point:dot(other)
  return self.x * other.x + self.y * other.y
end

local pts = {}
for i = 0, 199999 do
  pts[#pts + 1] = Point.new(i % 7, i % 5)
end
local start = cpu_ms()
local s = 0
for _ = 1, 5 do
  for i = 2, 200000 do
    s = s + pts[i]:dot(pts[i - 1])
  end
end
print("dot " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
