// The export-table reader: PE and ELF headers parsed from a file's bytes.
#include "exporttable.h"

#include <cstring>
#include <fstream>
#include <iterator>
#include <utility>

namespace exporttable {

namespace {

// Parses an in-memory copy of a library file into one Table, without loading it. read takes the
// bytes, picks a parser by the leading magic and hands it a Bytes, whose bounds-checked
// little-endian reads give 0 or an empty text outside the file. The PE path must collect the
// sections before it can follow a directory, since directories hold memory addresses that
// rva_to_offset turns into file offsets. The ELF path walks section headers and uses file offsets
// directly. A parser that gives up returns through failed, which discards what it had gathered.
class Bytes {
 public:
  explicit Bytes(std::vector<unsigned char> data) : data_(std::move(data)) {}

  size_t size() const { return data_.size(); }
  // Subtracts instead of adding so that a huge offset plus length cannot wrap; the first test
  // keeps the subtraction from going negative. With 100 bytes, offset 96 and length 8 fail because
  // 8 > 4.
  bool has(uint64_t offset, uint64_t length) const {
    return offset <= data_.size() && length <= data_.size() - offset;
  }
  uint8_t u8(uint64_t offset) const { return static_cast<uint8_t>(le(offset, 1)); }
  uint16_t u16(uint64_t offset) const { return static_cast<uint16_t>(le(offset, 2)); }
  uint32_t u32(uint64_t offset) const { return static_cast<uint32_t>(le(offset, 4)); }
  uint64_t u64(uint64_t offset) const { return le(offset, 8); }
  // A NUL-terminated text at offset; empty when it runs past the end.
  std::string text(uint64_t offset) const {
    if (offset >= data_.size()) return {};
    const size_t at = static_cast<size_t>(offset);
    const char *begin = reinterpret_cast<const char *>(data_.data()) + at;
    const void *nul = std::memchr(begin, 0, data_.size() - at);
    if (!nul) return {};
    return std::string(begin, static_cast<const char *>(nul));
  }

 private:
  // Out of range reads as 0, the same as a stored zero, so a caller that must tell them apart has
  // to ask has first. Starting from the highest byte makes the first byte the lowest: 4D 5A gives
  // 0x5A4D.
  uint64_t le(uint64_t offset, unsigned width) const {
    if (!has(offset, width)) return 0;
    uint64_t v = 0;
    const size_t at = static_cast<size_t>(offset);
    for (unsigned i = width; i-- > 0;) v = (v << 8) | data_[at + i];
    return v;
  }
  std::vector<unsigned char> data_;
};

// Starts from a fresh Table, so an error comes without a format, a machine or partial lists.
Table failed(std::string why) {
  Table t;
  t.error = std::move(why);
  return t;
}

// Fails only when the file cannot be opened; an empty file succeeds with no bytes and is turned
// down later by its missing magic.
bool read_file(const std::string &path, std::vector<unsigned char> *out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

struct Section {
  uint32_t rva, size, file_offset, file_size;
};

// Maps a relative virtual address of a PE image to a file offset.
bool rva_to_offset(const std::vector<Section> &sections, uint32_t rva, uint64_t *out) {
  for (const Section &s : sections) {
    // A section may be larger in memory than in the file or the reverse, so the larger size
    // decides which section owns the address.
    const uint32_t extent = s.size > s.file_size ? s.size : s.file_size;
    if (rva >= s.rva && rva - s.rva < extent) {
      // This part of the section is zero-filled at load and has no bytes in the file. With rva
      // 0x1000, size 0x500, file_size 0x200 and file_offset 0x400, address 0x1100 maps to 0x500
      // but 0x1300 fails.
      if (rva - s.rva >= s.file_size) return false;
      *out = uint64_t{s.file_offset} + (rva - s.rva);
      return true;
    }
  }
  return false;
}

Table read_pe(const Bytes &b) {
  Table t;
  t.format = Format::kPe;
  const uint32_t pe = b.u32(0x3C);
  if (b.u32(pe) != 0x00004550) return failed("no PE signature");
  const uint64_t coff = pe + 4;
  const uint16_t machine = b.u16(coff);
  t.machine = machine == 0x14C ? Machine::kX86 : machine == 0x8664 ? Machine::kX86_64
            : machine == 0xAA64 ? Machine::kArm64 : Machine::kUnknown;
  const uint16_t section_count = b.u16(coff + 2);
  const uint16_t optional_size = b.u16(coff + 16);
  const uint64_t opt = coff + 20;
  const uint16_t magic = b.u16(opt);
  uint64_t dirs;
  if (magic == 0x10B) {
    dirs = opt + 96;
  } else if (magic == 0x20B) {
    dirs = opt + 112;
  } else {
    return failed("unknown optional header");
  }
  // The directory count is the last field before the directories in both header layouts.
  const uint32_t dir_count = b.u32(dirs - 4);
  // A directory beyond the count gets rva 0, which the code below takes as absent.
  auto dir = [&](uint32_t index, uint32_t *rva, uint32_t *size) {
    *rva = index < dir_count ? b.u32(dirs + 8u * index) : 0;
    *size = index < dir_count ? b.u32(dirs + 8u * index + 4) : 0;
  };

  std::vector<Section> sections;
  // The header's stated size locates the section table, because the number of directories can
  // vary.
  const uint64_t table = opt + optional_size;
  for (uint16_t i = 0; i < section_count; ++i) {
    const uint64_t s = table + 40u * i;
    if (!b.has(s, 40)) return failed("truncated section table");
    sections.push_back({b.u32(s + 12), b.u32(s + 8), b.u32(s + 20), b.u32(s + 16)});
  }
  auto at = [&](uint32_t rva, uint64_t *off) { return rva_to_offset(sections, rva, off); };

  uint32_t export_rva, export_size;
  dir(0, &export_rva, &export_size);
  uint64_t ed;
  if (export_rva != 0 && at(export_rva, &ed)) {
    uint64_t name_off;
    if (at(b.u32(ed + 12), &name_off)) t.image_name = b.text(name_off);
    const uint32_t base = b.u32(ed + 16);
    const uint32_t function_count = b.u32(ed + 20);
    const uint32_t name_count = b.u32(ed + 24);
    uint64_t functions, names, ordinals;
    if (!at(b.u32(ed + 28), &functions) || !at(b.u32(ed + 32), &names) ||
        !at(b.u32(ed + 36), &ordinals))
      return failed("export tables outside the image");
    // Walks the name table, so functions exported by ordinal alone are not listed.
    for (uint32_t i = 0; i < name_count; ++i) {
      Export e;
      uint64_t name_at;
      if (!at(b.u32(names + 4u * i), &name_at)) return failed("export name outside the image");
      e.name = b.text(name_at);
      // The name's position selects an ordinal entry, which is an unbiased index into the function
      // table. With base 5, an entry of 2 gives ordinal 7 and the address at functions + 8.
      const uint16_t index = b.u16(ordinals + 2u * i);
      if (index >= function_count) return failed("export ordinal out of range");
      e.ordinal = base + index;
      const uint32_t address = b.u32(functions + 4u * index);
      // An address inside the export directory itself refers to a forwarder text, not to code.
      e.forwarded = address >= export_rva && address - export_rva < export_size;
      t.exports.push_back(e);
    }
  }

  // Import descriptors (20 bytes, name at 12) and delay-load ones (32 bytes,
  // name at 4): a delay-loaded DLL is a dependency all the same.
  const struct { uint32_t index, stride, name_at; } kinds[] = {{1, 20, 12}, {13, 32, 4}};
  for (const auto &kind : kinds) {
    uint32_t rva, size;
    dir(kind.index, &rva, &size);
    uint64_t d;
    if (rva == 0 || !at(rva, &d)) continue;
    for (;; d += kind.stride) {
      // Needed before the read: past the end of the file the name would read as 0 and pass for the
      // terminator.
      if (!b.has(d, kind.stride)) return failed("truncated import directory");
      const uint32_t name_rva = b.u32(d + kind.name_at);
      if (name_rva == 0) break;
      uint64_t name_off;
      if (!at(name_rva, &name_off)) return failed("import name outside the image");
      t.imports.push_back(b.text(name_off));
    }
  }
  return t;
}

Table read_elf(const Bytes &b) {
  Table t;
  t.format = Format::kElf;
  if (b.u8(5) != 1) return failed("not a little-endian ELF file");  // EI_DATA
  const bool is64 = b.u8(4) == 2;                                      // EI_CLASS
  const uint16_t machine = b.u16(18);                                  // e_machine
  t.machine = machine == 3 ? Machine::kX86 : machine == 62 ? Machine::kX86_64
            : machine == 183 ? Machine::kArm64 : Machine::kUnknown;
  // Reads a field that is 8 bytes wide in 64-bit files and 4 in 32-bit ones, widened to 64 bits
  // either way.
  auto word = [&](uint64_t off) { return is64 ? b.u64(off) : b.u32(off); };
  const uint64_t shoff = word(is64 ? 0x28 : 0x20);
  const uint16_t shentsize = b.u16(is64 ? 0x3A : 0x2E);
  const uint16_t shnum = b.u16(is64 ? 0x3C : 0x30);
  // Checking the whole table here keeps the headers below shnum inside the file.
  if (shoff == 0 || !b.has(shoff, uint64_t{shentsize} * shnum))
    return failed("no section headers");

  struct Sh {
    uint32_t type, link;
    uint64_t offset, size, entsize;
  };
  auto sh = [&](uint32_t i) {
    const uint64_t s = shoff + uint64_t{shentsize} * i;
    Sh h;
    h.type = b.u32(s + 4);
    h.offset = word(s + (is64 ? 0x18 : 0x10));
    h.size = word(s + (is64 ? 0x20 : 0x14));
    h.link = b.u32(s + (is64 ? 0x28 : 0x18));
    h.entsize = word(s + (is64 ? 0x38 : 0x24));
    return h;
  };

  constexpr uint32_t kDynsym = 11, kDynamic = 6;
  for (uint32_t i = 0; i < shnum; ++i) {
    const Sh h = sh(i);
    // An entry size of 0 would keep the loop below from advancing.
    if (h.type == kDynsym && h.entsize != 0) {
      // The section's link is the index of the string table that its name offsets refer to.
      const Sh strtab = sh(h.link);
      for (uint64_t e = h.offset; e + h.entsize <= h.offset + h.size; e += h.entsize) {
        const uint32_t name = b.u32(e);
        // The two classes order the symbol fields differently, so info and section index sit at 4
        // and 6, or at 12 and 14.
        const uint8_t info = b.u8(e + (is64 ? 4 : 12));
        const uint16_t shndx = b.u16(e + (is64 ? 6 : 14));
        // The high four bits hold the binding, 1 for global and 2 for weak: info 0x12 is global,
        // 0x22 weak.
        const unsigned bind = info >> 4;
        if (shndx == 0 && bind == 1 && name != 0) t.undefined.push_back(b.text(strtab.offset + name));
        if (shndx == 0 || (bind != 1 && bind != 2)) continue;  // undefined, or local
        Export x;
        x.name = b.text(strtab.offset + name);
        t.exports.push_back(x);
      }
    } else if (h.type == kDynamic && h.entsize != 0) {
      const Sh strtab = sh(h.link);
      for (uint64_t e = h.offset; e + h.entsize <= h.offset + h.size; e += h.entsize) {
        const uint64_t tag = word(e);
        // Tag 0 ends the dynamic entries, even when the section has room for more.
        if (tag == 0) break;
        if (tag == 1) t.imports.push_back(b.text(strtab.offset + word(e + (is64 ? 8 : 4))));
      }
    }
  }
  return t;
}

}  // namespace

Table read(const std::string &path) {
  std::vector<unsigned char> data;
  if (!read_file(path, &data)) return failed("cannot read " + path);
  const Bytes b(std::move(data));
  // A file too short for a magic reads as 0 here and falls through to the error.
  if (b.u16(0) == 0x5A4D) return read_pe(b);       // "MZ"
  if (b.u32(0) == 0x464C457F) return read_elf(b);  // "\x7F" "ELF"
  return failed("neither PE nor ELF: " + path);
}

}  // namespace exporttable
