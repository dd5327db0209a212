-- The clock of the side-by-side programs: the on-CPU time of the thread
-- running the work, in milliseconds, as the kernel counts it. The RIVoduda
-- twins read the same count the same way (common/clock.kl).
--
-- The kernel brings the count up to date only at its scheduler tick (4 ms)
-- or when the thread leaves the core, so a plain read is off by up to a
-- tick. The first read therefore waits for the count to move and returns
-- it, exact at that moment. A later read counts the reads it makes until
-- the count moves, then the reads of one whole tick after that, and takes
-- the first count back by that many reads' worth of time: the result is
-- the time at the moment the read was asked for, to within about one read.
-- The result stays between the count the read found first and the one it
-- waited for: a tick whose reads were slowed (the virtual machine's host
-- may hold the core, and that time still counts) would otherwise take it
-- back past the moment the read was asked for, even past the start.
--
-- Written in what Lua 5.1 has too, so that LuaJIT runs it: the read format
-- is spelled "*n", which Lua 5.4 takes as "n".
local started = false

local function count()
  local f = io.open("/proc/self/schedstat")
  local ns = f:read("*n")
  f:close()
  return ns
end

-- The count once it has moved, how many reads that took, and the count
-- before it moved.
local function next_tick()
  local first = count()
  local ns, reads = first, 0
  while ns == first do
    ns = count()
    reads = reads + 1
  end
  return ns, reads, first
end

return function()
  if not started then
    started = true
    return next_tick() / 1000000
  end
  local moved, before, last = next_tick()
  local tick_end, tick_reads = next_tick()
  local per_read = (tick_end - moved) / tick_reads
  return math.max(last, moved - before * per_read) / 1000000
end
