-- Ten million integer additions in a loop.
local start = os.clock()
local s = 0
local i = 0
while i < 10000000 do
  s = s + i
  i = i + 1
end
print("loop " .. s .. " ms " .. math.floor((os.clock() - start) * 1000))
