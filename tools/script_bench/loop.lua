-- Ten million integer additions in a loop.

-- On-CPU time of this thread in milliseconds, the clock the RIVoduda
-- twin reads too (the kernel's count of the thread's run time).
local function cpu_ms()
  local f = io.open("/proc/self/schedstat")
  local ns = f:read("n")
  f:close()
  return ns / 1000000
end

local start = cpu_ms()
local s = 0
local i = 0
while i < 10000000 do
  s = s + i
  i = i + 1
end
print("loop " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
