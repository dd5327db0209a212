-- 100,000 lines of text, each a name, a number, the number padded with zeros
-- and a value with two decimals formatted by string.format, joined (gathered
-- in a table, then joined: the idiomatic way, since a string is never grown
-- in place).

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local names = { "alpha", "beta", "gamma", "delta", "epsilon", "zeta", "eta" }
local start = cpu_ms()
local lines = {}
local i = 0
while i < 100000 do
  local x = (i - 50000) * 0.37
  lines[#lines + 1] = string.format("%s %d %05d %.2f", names[i % 7 + 1], i, i, x) .. "\n"
  i = i + 1
end
local text = table.concat(lines)
local ms = cpu_ms() - start
print("format " .. #text .. " ms " .. string.format("%.1f", ms))
