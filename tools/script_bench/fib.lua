-- Recursive Fibonacci: calls and integer arithmetic.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local start = cpu_ms()
local r = fib(30)
print("fib " .. r .. " ms " .. string.format("%.1f", cpu_ms() - start))
