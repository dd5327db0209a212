-- One hundred thousand dictionary inserts and lookups.
local start = os.clock()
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
print("dict " .. s .. " ms " .. math.floor((os.clock() - start) * 1000))
