// A Go host of fictdev through cgo that loads the library with dlopen.
//
// It calls the exports through C trampolines:
//
//	go build -o host host.go && ./host [path of the library]
package main

// #cgo LDFLAGS: -ldl
// #include <dlfcn.h>
// #include <stdint.h>
// #include <stdlib.h>
//
// // cgo cannot call a C function pointer: each shape of export is called
// // through a trampoline that takes the pointer from dlsym.
// static int32_t call_i_i(void *f, int32_t a) { return ((int32_t (*)(int32_t))f)(a); }
// static int32_t call_i_ii(void *f, int32_t a, int32_t b) { return ((int32_t (*)(int32_t, int32_t))f)(a, b); }
// static double call_d_id(void *f, int32_t a, double b) { return ((double (*)(int32_t, double))f)(a, b); }
// static const char *call_s_i(void *f, int32_t a) { return ((const char *(*)(int32_t))f)(a); }
// static const char *call_s_ss(void *f, const char *a, const char *b) {
//   return ((const char *(*)(const char *, const char *))f)(a, b);
// }
import "C"

import (
	"fmt"
	"os"
	"strings"
	"unsafe"
)

// The characters of the bytes 0x80 to 0x9F; 0 where the code page has none.
// Every other byte is the character of the same number. Go's standard
// library has no Windows-1252 decoder.
var windows1252High = [32]rune{
	0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
	0x2039, 0x0152, 0, 0x017D, 0, 0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
	0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178}

func decode1252(bytes string) string {
	var out strings.Builder
	for i := 0; i < len(bytes); i++ {
		c := rune(bytes[i])
		if c >= 0x80 && c < 0xA0 {
			if c = windows1252High[c-0x80]; c == 0 {
				c = 0xFFFD
			}
		}
		out.WriteRune(c)
	}
	return out.String()
}

func main() {
	path := "libfictdev.so.1"
	if len(os.Args) > 1 {
		path = os.Args[1]
	}
	cpath := C.CString(path)
	defer C.free(unsafe.Pointer(cpath))
	lib := C.dlopen(cpath, C.RTLD_NOW)
	if lib == nil {
		fmt.Fprintln(os.Stderr, C.GoString(C.dlerror()))
		os.Exit(1)
	}
	export := func(name string) unsafe.Pointer {
		cname := C.CString(name)
		defer C.free(unsafe.Pointer(cname))
		f := C.dlsym(lib, cname)
		if f == nil {
			fmt.Fprintln(os.Stderr, C.GoString(C.dlerror()))
			os.Exit(1)
		}
		return f
	}

	fmt.Printf("stdsa(100, 0) = %d\n", C.call_i_ii(export("stdsa"), 100, 0))
	fmt.Printf("stdrsa(0) = %d\n", C.call_i_i(export("stdrsa"), 0))
	fmt.Printf("ea(2) = %d\n", C.call_i_i(export("ea"), 2))
	fmt.Printf("csad(0, 11.0) = %.17g\n", float64(C.call_d_id(export("csad"), 0, 11.0)))
	// C.CString copies a Go string into C memory that is ours to free; the
	// results are the library's: C.GoString copies their bytes, nothing frees them.
	channel, value := C.CString("0"), C.CString("3")
	defer C.free(unsafe.Pointer(channel))
	defer C.free(unsafe.Pointer(value))
	text := C.GoString(C.call_s_ss(export("csadstr"), channel, value))
	fmt.Printf("csadstr(\"0\", \"3\") = \"%s\"\n", decode1252(text))
	name := C.GoString(C.call_s_i(export("stdnea"), 1))
	fmt.Printf("stdnea(1) = \"%s\" (%d bytes)\n", decode1252(name), len(name))
}
