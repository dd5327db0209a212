-- A user signal emitted to five receivers, 100,000 times, one argument:
-- the emitter keeps, per signal, its connections (a target and the name of
-- its method) and calls each in order.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local Emitter = {}
Emitter.__index = Emitter
function Emitter.new()
  return setmetatable({ signals = { hit = {} } }, Emitter)
end
function Emitter:connect(signal, target, method)
  local list = self.signals[signal]
  list[#list + 1] = { target = target, method = method }
end
function Emitter:emit_signal(signal, ...)
  local list = self.signals[signal]
  for k = 1, #list do
    local c = list[k]
    local t = c.target
    t[c.method](t, ...)
  end
end

local Receiver = {}
Receiver.__index = Receiver
function Receiver.new(weight)
  return setmetatable({ total = 0, weight = weight }, Receiver)
end
function Receiver:on_hit(amount)
  self.total = self.total + amount * self.weight
end

local start = cpu_ms()
local e = Emitter.new()
local receivers = {}
for i = 0, 4 do
  local r = Receiver.new(i + 1)
  e:connect("hit", r, "on_hit")
  receivers[#receivers + 1] = r
end
for i = 0, 99999 do
  e:emit_signal("hit", i % 10)
end
local s = 0
for _, r in ipairs(receivers) do
  s = s + r.total
end
print("signal " .. s .. " ms " .. string.format("%.1f", cpu_ms() - start))
