-- One million calls by name: each method of a unit is called with its
-- name taken from an array of three names, two arguments.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Unit = {}
Unit.__index = Unit

function Unit.new()
  return setmetatable({ bias = 1 }, Unit)
end

function Unit:add(a, b)
  return a + b + self.bias
end

function Unit:sub(a, b)
  return a - b + self.bias
end

function Unit:mul(a, b)
  return a * b + self.bias
end

local start = cpu_ms()
local u = Unit.new()
local names = { "add", "sub", "mul" }
local s = 0
local i = 0
while i < 1000000 do
  s = s + u[names[i % 3 + 1]](u, i % 100, 3)
  i = i + 1
end
print("callname " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
