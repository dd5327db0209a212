-- Building and summing an array of one million elements.

-- On-CPU time of this thread in milliseconds, the clock the RIVoduda
-- twin reads too (the kernel's count of the thread's run time).
local function cpu_ms()
  local f = io.open("/proc/self/schedstat")
  local ns = f:read("n")
  f:close()
  return ns / 1000000
end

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
