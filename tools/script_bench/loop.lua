-- Ten million integer additions in a loop.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local start = cpu_ms()
local s = 0
local i = 0
while i < 10000000 do
  s = s + i
  i = i + 1
end
print("loop " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
