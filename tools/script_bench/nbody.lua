-- N-body: five bodies of a class, their fields read and written through
-- self and through the other body, for 20,000 steps.

local cpu_ms = dofile((arg[0]:match("^(.*)/") or ".") .. "/common/clock.lua")

local SOLAR_MASS = 39.47841760435743
local DAYS_PER_YEAR = 365.24

local Body = {}
Body.__index = Body

function Body.new(x, y, z, vx, vy, vz, mass)
  return setmetatable({
    x = x, y = y, z = z,
    vx = vx * DAYS_PER_YEAR, vy = vy * DAYS_PER_YEAR, vz = vz * DAYS_PER_YEAR,
    mass = mass * SOLAR_MASS,
  }, Body)
end

-- Both bodies' velocities change by their pull on each other.
function Body:attract(other, dt)
  local dx = self.x - other.x
  local dy = self.y - other.y
  local dz = self.z - other.z
  local d2 = dx * dx + dy * dy + dz * dz
  local mag = dt / (d2 * math.sqrt(d2))
  local om = other.mass * mag
  self.vx = self.vx - dx * om
  self.vy = self.vy - dy * om
  self.vz = self.vz - dz * om
  local sm = self.mass * mag
  other.vx = other.vx + dx * sm
  other.vy = other.vy + dy * sm
  other.vz = other.vz + dz * sm
end

function Body:move(dt)
  self.x = self.x + dt * self.vx
  self.y = self.y + dt * self.vy
  self.z = self.z + dt * self.vz
end

function Body:energy_of_motion()
  return 0.5 * self.mass * (self.vx * self.vx + self.vy * self.vy + self.vz * self.vz)
end

local function make_bodies()
  return {
    Body.new(0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0),
    Body.new(4.84143144246472090e+00, -1.16032004402742839e+00, -1.03622044471123109e-01,
      1.66007664274403694e-03, 7.69901118419740425e-03, -6.90460016972063023e-05, 9.54791938424326609e-04),
    Body.new(8.34336671824457987e+00, 4.12479856412430479e+00, -4.03523417114321381e-01,
      -2.76742510726862411e-03, 4.99852801234917238e-03, 2.30417297573763929e-05, 2.85885980666130812e-04),
    Body.new(1.28943695621391310e+01, -1.51111514016986312e+01, -2.23307578892655734e-01,
      2.96460137564761618e-03, 2.37847173959480950e-03, -2.96589568540237556e-05, 4.36624404335156298e-05),
    Body.new(1.53796971148509165e+01, -2.59193146099879641e+01, 1.79258772950371181e-01,
      2.68067772490389322e-03, 1.62824170038242295e-03, -9.51592254519715870e-05, 5.15138902046611451e-05),
  }
end

local function advance(bodies, dt)
  local n = #bodies
  for i = 1, n do
    local b = bodies[i]
    for j = i + 1, n do
      b:attract(bodies[j], dt)
    end
  end
  for _, b in ipairs(bodies) do
    b:move(dt)
  end
end

local function energy(bodies)
  local e = 0.0
  local n = #bodies
  for i = 1, n do
    local b = bodies[i]
    e = e + b:energy_of_motion()
    for j = i + 1, n do
      local o = bodies[j]
      local dx = b.x - o.x
      local dy = b.y - o.y
      local dz = b.z - o.z
      e = e - b.mass * o.mass / math.sqrt(dx * dx + dy * dy + dz * dz)
    end
  end
  return e
end

local start = cpu_ms()
local bodies = make_bodies()
for _ = 1, 20000 do
  advance(bodies, 0.01)
end
print("nbody " .. string.format("%.6f", energy(bodies)) .. " ms " .. string.format("%.1f", cpu_ms() - start))
