-- One million method calls on an object.

-- On-CPU time of this thread in milliseconds, the clock the RIVoduda
-- twin reads too (the kernel's count of the thread's run time).
local function cpu_ms()
  local f = io.open("/proc/self/schedstat")
  local ns = f:read("n")
  f:close()
  return ns / 1000000
end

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
