// Tells a library for another system or processor from its header, so that a failed load can say which build loads it.
#include "foreign.h"

#include <cstdint>
#include <cstdio>
#include <cstring>

namespace platform {
namespace {

// Reads just enough of a library file's header to learn its image format and processor, and puts a
// mismatch with the running program into words. describe_foreign has read_image fill an Image and
// compares it with kOwn, which the preprocessor fixes at compile time. A match, or a file that is
// neither ELF nor PE, gives false; a difference picks a description and, for some targets, advice
// on which build to use.
enum class Kind { Elf, Pe };

struct Image {
  Kind kind;
  unsigned machine;  // e_machine, or the PE file header's Machine
  bool wide;         // ELF only: ELFCLASS64
};

// The running program's own kind of image.
#if defined(_WIN32) && defined(__i386__)
constexpr Image kOwn{Kind::Pe, 0x14c, false};
#elif defined(_WIN32) && defined(__x86_64__)
constexpr Image kOwn{Kind::Pe, 0x8664, false};
#elif defined(_WIN32) && defined(__aarch64__)
constexpr Image kOwn{Kind::Pe, 0xaa64, false};
#elif defined(__x86_64__)
constexpr Image kOwn{Kind::Elf, 62, true};
#elif defined(__aarch64__)
constexpr Image kOwn{Kind::Elf, 183, true};
#elif defined(__i386__)
constexpr Image kOwn{Kind::Elf, 3, false};
#else
#  define FICTPLATFORM_NO_OWN_IMAGE 1
#endif

// Built from single bytes, lowest first, so neither alignment nor the host's byte order matters:
// 4c 01 gives 0x14c.
unsigned u16(const unsigned char *p) { return static_cast<unsigned>(p[0]) | static_cast<unsigned>(p[1]) << 8; }
uint32_t u32(const unsigned char *p) { return u16(p) | static_cast<uint32_t>(u16(p + 2)) << 16; }

bool read_image(const char *path, Image *image) {
  std::FILE *f = std::fopen(path, "rb");
  if (!f) return false;
  unsigned char head[64] = {};
  // A file shorter than 64 bytes is rejected, so the fixed header offsets below stay within what
  // was read.
  bool ok = std::fread(head, 1, sizeof head, f) == sizeof head;
  if (ok && std::memcmp(head, "\x7f" "ELF", 4) == 0) {
    *image = {Kind::Elf, u16(head + 18), head[4] == 2};
  } else if (ok && head[0] == 'M' && head[1] == 'Z') {
    unsigned char pe[6] = {};
    // The offset comes from the file itself, so a failed seek, a short read or a missing signature
    // ends in false.
    ok = std::fseek(f, static_cast<long>(u32(head + 0x3c)), SEEK_SET) == 0 && std::fread(pe, 1, sizeof pe, f) == sizeof pe &&
         std::memcmp(pe, "PE\0\0", 4) == 0;
    *image = {Kind::Pe, u16(pe + 4), false};
  } else {
    ok = false;
  }
  std::fclose(f);
  return ok;
}

}  // namespace

bool describe_foreign(const char *path, const char *program, char *out, size_t size) {
#ifdef FICTPLATFORM_NO_OWN_IMAGE
  (void)path, (void)program, (void)out, (void)size;
  return false;
#else
  Image image;
  if (!read_image(path, &image)) return false;
  // All three must match: on x86-64 Linux, machine 62 with wide false still counts as foreign.
  if (image.kind == kOwn.kind && image.machine == kOwn.machine && image.wide == kOwn.wide) return false;
  // The program's name without .exe, for the build that loads the file.
  char base[64];
  std::snprintf(base, sizeof base, "%s", program);
  const size_t n = std::strlen(base);
  // For fictcheck.exe n is 13 and the terminator lands at index 9; a name of just .exe stays
  // whole.
  if (n > 4 && std::strcmp(base + n - 4, ".exe") == 0) base[n - 4] = '\0';
  const char *what = nullptr;
  char advice[128] = "";
  if (image.kind == Kind::Pe && image.machine == 0x14c) {
    what = "a 32-bit x86 Windows library";
    std::snprintf(advice, sizeof advice, ": use the 32-bit %s.exe", base);
  } else if (image.kind == Kind::Pe && image.machine == 0x8664) {
    what = "a 64-bit x86 Windows library";
    std::snprintf(advice, sizeof advice, ": use the 64-bit %s.exe", base);
  } else if (image.kind == Kind::Pe) {
    what = "a Windows library for another processor";
  } else if (image.machine == 62 && image.wide) {
    what = "an x86-64 Linux library";
    std::snprintf(advice, sizeof advice, ": use %s built for Linux x86-64", base);
  } else if (image.machine == 183 && image.wide) {
    what = "an arm64 Linux library";
    std::snprintf(advice, sizeof advice, ": use %s built for Linux arm64", base);
  } else if (image.machine == 3) {
    what = "a 32-bit x86 Linux library";
  } else {
    what = "a library for another processor";
  }
  // advice is still empty for the kinds that name no build, leaving the description alone.
  std::snprintf(out, size, "%s%s", what, advice);
  return true;
#endif
}

}  // namespace platform
