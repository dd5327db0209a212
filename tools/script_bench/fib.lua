-- Recursive Fibonacci: calls and integer arithmetic.

-- On-CPU time of this thread in milliseconds, the clock the RIVoduda
-- twin reads too (the kernel's count of the thread's run time).
local function cpu_ms()
  local f = io.open("/proc/self/schedstat")
  local ns = f:read("n")
  f:close()
  return ns / 1000000
end

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local start = cpu_ms()
local r = fib(30)
print("fib " .. r .. " ms " .. string.format("%.1f", cpu_ms() - start))
