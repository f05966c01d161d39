# A Python host of fictdev through ctypes.
#   python3 host.py [path of the library]
import ctypes
import sys

if sys.platform == "win32":
    path = sys.argv[1] if len(sys.argv) > 1 else "fictdev.dll"
    std = ctypes.WinDLL(path)  # plain and std families: stdcall on 32-bit Windows
    c = ctypes.CDLL(path)  # names beginning with c: cdecl
else:
    std = c = ctypes.CDLL(sys.argv[1] if len(sys.argv) > 1 else "libfictdev.so.1")


def declare(lib, name, restype, *argtypes):
    function = getattr(lib, name)
    function.restype = restype  # without it ctypes reads every result as an int
    function.argtypes = argtypes
    return function


stdsa = declare(std, "stdsa", ctypes.c_int32, ctypes.c_int32, ctypes.c_int32)
stdrsa = declare(std, "stdrsa", ctypes.c_int32, ctypes.c_int32)
ea = declare(std, "ea", ctypes.c_int32, ctypes.c_int32)
csad = declare(c, "csad", ctypes.c_double, ctypes.c_int32, ctypes.c_double)
# c_char_p results come back as bytes, copied from the library's storage;
# text arguments go in as bytes.
csadstr = declare(c, "csadstr", ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p)
stdnea = declare(std, "stdnea", ctypes.c_char_p, ctypes.c_int32)

print(f"stdsa(100, 0) = {stdsa(100, 0)}")
print(f"stdrsa(0) = {stdrsa(0)}")
print(f"ea(2) = {ea(2)}")
print(f"csad(0, 11.0) = {csad(0, 11.0)!r}")
print(f'csadstr("0", "3") = "{csadstr(b"0", b"3").decode("cp1252")}"')
name = stdnea(1)
print(f'stdnea(1) = "{name.decode("cp1252")}" ({len(name)} bytes)')
