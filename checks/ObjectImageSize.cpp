#include "checks/ObjectImageSize.h"

#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <limits>

std::optional<std::uint64_t> BinaryImageSize(int fd)
{
    if (fd < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
    if (!elf)
        return std::nullopt;
    std::optional<std::uint64_t> size;
    if (elf_kind(elf) == ELF_K_ELF) {
        std::uint64_t lowest = std::numeric_limits<std::uint64_t>::max();
        std::uint64_t highest = 0;
        bool readable = true;
        for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
            GElf_Shdr header;
            if (!gelf_getshdr(section, &header)) {
                readable = false;
                break;
            }
            if ((header.sh_flags & SHF_ALLOC) == 0 || header.sh_type == SHT_NOBITS || header.sh_size == 0)
                continue;
            // An end past 64 bits is as far beyond any limit as an image gets.
            const std::uint64_t end = header.sh_addr > std::numeric_limits<std::uint64_t>::max() - header.sh_size
                                          ? std::numeric_limits<std::uint64_t>::max()
                                          : header.sh_addr + header.sh_size;
            lowest = std::min<std::uint64_t>(lowest, header.sh_addr);
            highest = std::max(highest, end);
        }
        if (readable)
            size = highest > lowest ? highest - lowest : 0;
    }
    elf_end(elf);
    return size;
}
