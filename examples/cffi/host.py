# A Python host of fictdev through cffi in ABI mode: python3 host.py [path of the library]
import sys

from cffi import FFI

ffi = FFI()
# __stdcall for the plain and std families (it matters on 32-bit Windows
# only; cffi ignores it elsewhere); the names beginning with c are cdecl.
ffi.cdef("""
int32_t __stdcall stdsa(int32_t value, int32_t channel);
int32_t __stdcall stdrsa(int32_t channel);
int32_t __stdcall ea(int32_t channel);
double csad(int32_t channel, double value);
const char *csadstr(const char *channel, const char *value);
const char *__stdcall stdnea(int32_t channel);
""")
default = "fictdev.dll" if sys.platform == "win32" else "libfictdev.so.1"
lib = ffi.dlopen(sys.argv[1] if len(sys.argv) > 1 else default)

print(f"stdsa(100, 0) = {lib.stdsa(100, 0)}")
print(f"stdrsa(0) = {lib.stdrsa(0)}")
print(f"ea(2) = {lib.ea(2)}")
print(f"csad(0, 11.0) = {lib.csad(0, 11.0)!r}")
# Text arguments go in as bytes. A result is a pointer into the library's
# storage, which the next call of the same export overwrites: ffi.string
# copies the bytes at once.
print(f'csadstr("0", "3") = "{ffi.string(lib.csadstr(b"0", b"3")).decode("cp1252")}"')
name = ffi.string(lib.stdnea(1))
print(f'stdnea(1) = "{name.decode("cp1252")}" ({len(name)} bytes)')
