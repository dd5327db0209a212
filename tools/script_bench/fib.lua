-- Recursive Fibonacci: calls and integer arithmetic.
local function fib(n)
  if n < 2 then return n end
  return fib(n - 1) + fib(n - 2)
end
local start = os.clock()
local r = fib(30)
print("fib " .. r .. " ms " .. math.floor((os.clock() - start) * 1000))
