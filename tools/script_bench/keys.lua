-- 200,000 short texts, each built from two numbers and three pieces, and
-- their lengths summed.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local start = cpu_ms()
local total = 0
local i = 0
while i < 200000 do
  local key = "key" .. tostring(i) .. ":" .. tostring(i * 2)
  total = total + #key
  i = i + 1
end
print("keys " .. total .. " ms " .. string.format("%.1f", cpu_ms() - start))
