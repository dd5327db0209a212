-- One hundred thousand dictionary inserts and lookups with string keys.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")
local start = cpu_ms()
local d = {}
local i = 0
while i < 100000 do
  d["k" .. i] = i
  i = i + 1
end
local s = 0
i = 0
while i < 100000 do
  s = s + d["k" .. i]
  i = i + 1
end
print("strdict " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
