-- A table of tables: a 256x256 grid of ints, each inner cell rewritten
-- from its four neighbours, 30 passes.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local N = 256

-- Indices from 0 as in the RIVoduda program: row y is g[y + 1], cell x of
-- a row is row[x + 1].
local g = {}
for y = 0, N - 1 do
  local row = {}
  for x = 0, N - 1 do
    row[#row + 1] = (x * 7 + y * 13) % 100
  end
  g[#g + 1] = row
end
local start = cpu_ms()
local p = 0
while p < 30 do
  local y = 1
  while y < N - 1 do
    local x = 1
    while x < N - 1 do
      g[y + 1][x + 1] = (g[y][x + 1] + g[y + 2][x + 1] + g[y + 1][x] + g[y + 1][x + 2] + 1) % 1000
      x = x + 1
    end
    y = y + 1
  end
  p = p + 1
end
local s = 0
for y = 1, N do
  for x = 1, N do
    s = s + g[y][x]
  end
end
print("grid " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
