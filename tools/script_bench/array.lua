-- Building and summing an array of one million elements.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local start = cpu_ms()
local a = {}
local i = 0
while i < 1000000 do
  a[#a + 1] = i
  i = i + 1
end
local s = 0
for _, x in ipairs(a) do
  s = s + x
end
print("array " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
