-- 2,000 instances of a two-field class in a table keyed by string (the keys
-- made once and kept in an array), then 400,000 look-ups, each updating both
-- fields of the instance it finds.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Item = {}
Item.__index = Item

function Item.new()
  return setmetatable({ hits = 0, total = 0 }, Item)
end

local keys = {}
local d = {}
local i = 0
while i < 2000 do
  local key = "item_" .. (i * 7919 % 10007)
  keys[i + 1] = key
  d[key] = Item.new()
  i = i + 1
end
local start = cpu_ms()
i = 0
while i < 400000 do
  local item = d[keys[i % 2000 + 1]]
  item.hits = item.hits + 1
  item.total = item.total + i % 13
  i = i + 1
end
local ms = cpu_ms() - start
local s = 0
for _, key in ipairs(keys) do
  local item = d[key]
  s = s + item.hits * 100 + item.total
end
print("dictobj " .. s .. " ms " .. string.format("%.1f", ms))
