-- One million method calls on an object.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({ total = 0 }, Counter) end
function Counter:add(x) self.total = self.total + x end
local start = cpu_ms()
local c = Counter.new()
local i = 0
while i < 1000000 do
  c:add(i)
  i = i + 1
end
print("method " .. c.total .. " ms " .. string.format("%.1f", cpu_ms() - start))
