-- Creating 200,000 instances of a class, kept in an array.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Particle = {}
Particle.__index = Particle

function Particle.new(x, tag)
  return setmetatable({ x = x, y = 0.0, vx = 1.0, vy = -2.0, life = 60, tag = tag }, Particle)
end

local start = cpu_ms()
local particles = {}
local i = 0
while i < 200000 do
  particles[#particles + 1] = Particle.new(i * 0.5, i)
  i = i + 1
end
local s = 0
for _, p in ipairs(particles) do
  s = s + p.tag
end
print("create " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
