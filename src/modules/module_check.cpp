// SPDX-License-Identifier: MIT
#include "modules/module_check.h"

#include <elf.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "modules/build_identity.h"
#include "modules/module_file.h"
#include "platform/translate.h"

namespace tumbrill {
namespace {

// Reads a module's whole file into memory and throws ModuleMissing where it must not be loaded.
// checkModuleFile lets through what it cannot read or what is not 64-bit ELF, compares the file's
// size with the furthest end namedLength finds in the headers, then compares the digits after the
// identity mark with the program's own. The size comes first, so that a cut file is reported as
// cut and not as lacking an identity.
constexpr size_t IDENTITY_LENGTH = 64;  // hexadecimal digits of a SHA-256

// The caller must know that the bytes from `offset` are there: nothing is checked here. They are
// copied because a structure in the file need not be aligned in memory.
template <typename T>
T at(const std::string& bytes, uint64_t offset) {
    T value;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    return value;
}

// Where `length` bytes from `offset` end, or the largest length there is
// for an end past it.
uint64_t end(uint64_t offset, uint64_t length) { return offset > UINT64_MAX - length ? UINT64_MAX : offset + length; }

// The bytes the ELF headers say the file holds: every header table, and
// every segment and section that has bytes in the file.
uint64_t namedLength(const std::string& bytes) {
    auto header = at<Elf64_Ehdr>(bytes, 0);
    uint64_t length = std::max(end(header.e_phoff, uint64_t{header.e_phnum} * sizeof(Elf64_Phdr)),
                               end(header.e_shoff, uint64_t{header.e_shnum} * sizeof(Elf64_Shdr)));
    // The loops below read the tables' entries, so both tables must lie within the file first; one
    // past the end already shows it is short.
    if (length > bytes.size()) return length;
    for (unsigned i = 0; i < header.e_phnum; ++i) {
        auto segment = at<Elf64_Phdr>(bytes, header.e_phoff + i * sizeof(Elf64_Phdr));
        length = std::max(length, end(segment.p_offset, segment.p_filesz));
    }
    for (unsigned i = 0; i < header.e_shnum; ++i) {
        auto section = at<Elf64_Shdr>(bytes, header.e_shoff + i * sizeof(Elf64_Shdr));
        // A SHT_NOBITS section (.bss) has a size but no bytes in the file; counting it could
        // refuse a whole module.
        if (section.sh_type != SHT_NOBITS) length = std::max(length, end(section.sh_offset, section.sh_size));
    }
    return length;
}

bool isElf64(const std::string& bytes) {
    return bytes.size() >= EI_NIDENT && bytes.compare(0, SELFMAG, ELFMAG) == 0 && bytes[EI_CLASS] == ELFCLASS64;
}

}  // namespace

void checkModuleFile(const std::filesystem::path& file, const std::string& what) {
    std::ifstream in(file, std::ios::binary);
    if (!in) return;  // the loader tells why
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (!isElf64(bytes)) return;
    // A file of 40 bytes has no full ELF header to read: the header's own 64 bytes become the
    // length, and 64 > 40 refuses it.
    uint64_t length = bytes.size() < sizeof(Elf64_Ehdr) ? sizeof(Elf64_Ehdr) : namedLength(bytes);
    if (length > bytes.size())
        throw ModuleMissing(
            fill("{1} {2} is cut short: it has {3} bytes, its headers name {4}",
                 {_(what.c_str()), file.string(), std::to_string(bytes.size()), std::to_string(length)}));
    const std::string_view mark = TUMBRILL_MODULE_IDENTITY_MARK;
    size_t found = bytes.find(mark);
    // The mark was found whole, so the subtraction cannot wrap; with 63 bytes left after it the
    // identity is incomplete and counts as none.
    if (found == std::string::npos || bytes.size() - found - mark.size() < IDENTITY_LENGTH)
        throw ModuleMissing(
            fill("{1} {2} is not one of this game's: it carries no build identity", {_(what.c_str()), file.string()}));
    std::string identity = bytes.substr(found + mark.size(), IDENTITY_LENGTH);
    if (identity != TUMBRILL_BUILD_IDENTITY)
        throw ModuleMissing(
            fill("{1} {2} is from another build of the game (build {3}, the program's {4}): install "
                 "the program and its module together",
                 {_(what.c_str()), file.string(), identity.substr(0, 12),
                  std::string(TUMBRILL_BUILD_IDENTITY).substr(0, 12)}));
}

}  // namespace tumbrill
