-- The clock of the side-by-side programs: the on-CPU time of the thread
-- running the work, in milliseconds, as the kernel counts it. The RIVoduda
-- twins read the same count (common/clock.kl).
return function()
  local f = io.open("/proc/self/schedstat")
  local ns = f:read("n")
  f:close()
  return ns / 1000000
end
