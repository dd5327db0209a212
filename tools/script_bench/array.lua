-- Building and summing an array of one million elements.
local start = os.clock()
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
print("array " .. s .. " ms " .. math.floor((os.clock() - start) * 1000))
