-- One million calls through a function reference to a method (a closure
-- that holds the object), two arguments each.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Unit = {}
Unit.__index = Unit

function Unit.new()
  return setmetatable({ bias = 1 }, Unit)
end

function Unit:add(a, b)
  return a + b + self.bias
end

-- What a reference to a method holds: the object and the method.
local function funcref(obj, name)
  local fn = obj[name]
  return function(a, b)
    return fn(obj, a, b)
  end
end

local start = cpu_ms()
local u = Unit.new()
local f = funcref(u, "add")
local s = 0
local i = 0
while i < 1000000 do
  s = s + f(i % 100, 3)
  i = i + 1
end
print("funcref " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
