-- A method overridden two levels down an inheritance chain, called on a
-- mixed array of the three kinds: 300 objects, 2,000 passes.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Base = {}
Base.__index = Base
function Base.new()
  return setmetatable({ w = 1 }, Base)
end
function Base:value(x)
  return x + self.w
end

local Middle = setmetatable({}, { __index = Base })
Middle.__index = Middle
function Middle.new()
  return setmetatable({ w = 1 }, Middle)
end
function Middle:value(x)
  return x * 2 + self.w
end

local Leaf = setmetatable({}, { __index = Middle })
Leaf.__index = Leaf
function Leaf.new()
  return setmetatable({ w = 1 }, Leaf)
end
function Leaf:value(x)
  return x - 3 + self.w
end

local items = {}
for i = 0, 299 do
  if i % 3 == 0 then
    items[#items + 1] = Base.new()
  elseif i % 3 == 1 then
    items[#items + 1] = Middle.new()
  else
    items[#items + 1] = Leaf.new()
  end
end
local start = cpu_ms()
local s = 0
local p = 0
while p < 2000 do
  local i = 0
  while i < 300 do
    s = s + items[i + 1]:value(i)
    i = i + 1
  end
  p = p + 1
end
print("override " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
