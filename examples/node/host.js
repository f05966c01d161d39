// A Node.js host of fictdev through koffi (npm install koffi).
//   node host.js [path of the library]
'use strict';
const koffi = require('koffi');

const lib = koffi.load(process.argv[2] ?? (process.platform === 'win32' ? 'fictdev.dll' : 'libfictdev.so.1'));

// __stdcall for the plain and std families (it matters on 32-bit Windows
// only); the names beginning with c are cdecl, koffi's default.
const stdsa = lib.func('int32_t __stdcall stdsa(int32_t value, int32_t channel)');
const stdrsa = lib.func('int32_t __stdcall stdrsa(int32_t channel)');
const ea = lib.func('int32_t __stdcall ea(int32_t channel)');
const csad = lib.func('double csad(int32_t channel, double value)');
// Texts come back as const void *: as const char * koffi would decode them
// as UTF-8 and turn the byte 0xE9 of é into U+FFFD.
const csadstr = lib.func('const void *csadstr(const char *channel, const char *value)');
const stdnea = lib.func('const void *__stdcall stdnea(int32_t channel)');

// The bytes of the NUL-terminated text at pointer, copied out of the library.
function bytesAt(pointer) {
  let length = 0;
  while (koffi.decode(pointer, length, 'uint8_t') !== 0) length++;
  return Buffer.from(koffi.decode(pointer, 'uint8_t', length));
}
const windows1252 = new TextDecoder('windows-1252');

console.log(`stdsa(100, 0) = ${stdsa(100, 0)}`);
console.log(`stdrsa(0) = ${stdrsa(0)}`);
console.log(`ea(2) = ${ea(2)}`);
console.log(`csad(0, 11.0) = ${csad(0, 11.0)}`);
// A JS string argument goes in as UTF-8: the same bytes as Windows-1252 for
// digits, signs and the point. Other texts go in as a Buffer ending in 0.
console.log(`csadstr("0", "3") = "${windows1252.decode(bytesAt(csadstr('0', '3')))}"`);
const name = bytesAt(stdnea(1));
console.log(`stdnea(1) = "${windows1252.decode(name)}" (${name.length} bytes)`);
