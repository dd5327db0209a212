-- The resident size of the process in bytes, as the kernel counts it: the
-- second field of /proc/self/statm, in pages of 4 KiB (the page size of
-- the x86-64 and arm64 kernels these programs run on). The RIVoduda twins
-- read the same count (common/memory.kl). "*n" is Lua 5.1's spelling of
-- the read format, which Lua 5.4 takes as "n" and LuaJIT as both.
return function()
  local f = io.open("/proc/self/statm")
  local _, pages = f:read("*n", "*n")
  f:close()
  return pages * 4096
end
