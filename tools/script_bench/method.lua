-- One million method calls on an object.
local Counter = {}
Counter.__index = Counter
function Counter.new() return setmetatable({ total = 0 }, Counter) end
function Counter:add(x) self.total = self.total + x end
local start = os.clock()
local c = Counter.new()
local i = 0
while i < 1000000 do
  c:add(i)
  i = i + 1
end
print("method " .. c.total .. " ms " .. math.floor((os.clock() - start) * 1000))
