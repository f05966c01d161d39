-- A LuaJIT host of fictdev through its ffi library.
--   luajit host.lua [path of the library]
local ffi = require("ffi")

-- __stdcall for the plain and std families (it matters on 32-bit Windows
-- only); the names beginning with c are cdecl, the default.
ffi.cdef [[
int32_t __stdcall stdsa(int32_t value, int32_t channel);
int32_t __stdcall stdrsa(int32_t channel);
int32_t __stdcall ea(int32_t channel);
double csad(int32_t channel, double value);
const char *csadstr(const char *channel, const char *value);
const char *__stdcall stdnea(int32_t channel);
]]
local lib = ffi.load(arg[1] or (ffi.os == "Windows" and "fictdev.dll" or "libfictdev.so.1"))

-- ffi.string copies a text's bytes as they are into a Lua string. For
-- printing, utf8 converts them from Windows-1252: the bytes 0x80 to 0x9F
-- through this table, every other byte is the character of the same number.
local high = {
  [0x80] = 0x20AC, [0x82] = 0x201A, [0x83] = 0x0192, [0x84] = 0x201E, [0x85] = 0x2026,
  [0x86] = 0x2020, [0x87] = 0x2021, [0x88] = 0x02C6, [0x89] = 0x2030, [0x8A] = 0x0160,
  [0x8B] = 0x2039, [0x8C] = 0x0152, [0x8E] = 0x017D, [0x91] = 0x2018, [0x92] = 0x2019,
  [0x93] = 0x201C, [0x94] = 0x201D, [0x95] = 0x2022, [0x96] = 0x2013, [0x97] = 0x2014,
  [0x98] = 0x02DC, [0x99] = 0x2122, [0x9A] = 0x0161, [0x9B] = 0x203A, [0x9C] = 0x0153,
  [0x9E] = 0x017E, [0x9F] = 0x0178,
}
local function utf8(bytes)
  return (bytes:gsub("[\128-\255]", function(ch)
    local b = ch:byte()
    local c = high[b] or (b >= 0xA0 and b) or 0xFFFD
    if c < 0x800 then
      return string.char(0xC0 + bit.rshift(c, 6), 0x80 + bit.band(c, 0x3F))
    end
    return string.char(0xE0 + bit.rshift(c, 12), 0x80 + bit.band(bit.rshift(c, 6), 0x3F),
                       0x80 + bit.band(c, 0x3F))
  end))
end

print(("stdsa(100, 0) = %d"):format(lib.stdsa(100, 0)))
print(("stdrsa(0) = %d"):format(lib.stdrsa(0)))
print(("ea(2) = %d"):format(lib.ea(2)))
print(("csad(0, 11.0) = %.17g"):format(lib.csad(0, 11.0)))
-- A Lua string argument is passed as its bytes.
print(('csadstr("0", "3") = "%s"'):format(ffi.string(lib.csadstr("0", "3"))))
local name = ffi.string(lib.stdnea(1))
print(('stdnea(1) = "%s" (%d bytes)'):format(utf8(name), #name))
