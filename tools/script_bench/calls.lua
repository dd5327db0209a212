-- 200,000 calls of methods on other instances: every unit of a squad hits
-- the next one and reads back what it has left.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Unit = {}
Unit.__index = Unit

function Unit.new(armor)
  return setmetatable({ health = 1000000, armor = armor, hits = 0 }, Unit)
end

function Unit:take_hit(amount)
  if amount > self.armor then
    self.health = self.health - (amount - self.armor)
  end
  self.hits = self.hits + 1
end

function Unit:get_health()
  return self.health
end

local start = cpu_ms()
local units = {}
for i = 0, 99 do
  units[#units + 1] = Unit.new(i % 3)
end
local s = 0
for _ = 1, 1000 do
  for i = 0, 99 do
    local target = units[(i + 1) % 100 + 1]
    target:take_hit(i % 7)
    s = s + target:get_health()
  end
end
print("calls " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
