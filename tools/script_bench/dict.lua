-- One hundred thousand dictionary inserts and lookups.

-- On-CPU time of this thread in milliseconds, the clock the RIVoduda
-- twin reads too (the kernel's count of the thread's run time).
local function cpu_ms()
  local f = io.open("/proc/self/schedstat")
  local ns = f:read("n")
  f:close()
  return ns / 1000000
end

local start = cpu_ms()
local d = {}
local i = 0
while i < 100000 do
  d[i] = i
  i = i + 1
end
local s = 0
i = 0
while i < 100000 do
  s = s + d[i]
  i = i + 1
end
print("dict " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
