-- Building a string of 100,000 short pieces (gathered in a table, then
-- joined: the idiomatic way, since a string is never grown in place).

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local start = cpu_ms()
local parts = {}
local i = 0
while i < 100000 do
  parts[#parts + 1] = tostring(i % 100) .. ","
  i = i + 1
end
local s = table.concat(parts)
print("concat " .. #s .. " ms " .. string.format("%.1f", cpu_ms() - start))
