-- Sorting 50,000 numbers with a script comparison function.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local function less(a, b)
  return a < b
end

local start = cpu_ms()
local a = {}
local v = 12345
for _ = 1, 50000 do
  v = (v * 1103 + 12345) % 65536
  a[#a + 1] = v
end
table.sort(a, less)
print("sort " .. (a[1] + a[25001] + a[50000]) .. " ms " .. string.format("%.1f", cpu_ms() - start))
