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

std::optional<std::vector<std::uint8_t>> ReadBinaryImage(int fd, std::uint64_t maxSize)
{
    if (fd < 0 || elf_version(EV_CURRENT) == EV_NONE)
        return std::nullopt;
    Elf* elf = elf_begin(fd, ELF_C_READ, nullptr);
    if (!elf)
        return std::nullopt;
    std::optional<std::vector<std::uint8_t>> image;
    GElf_Ehdr file;
    // Only the objects the assembler makes here: anything else is objcopy's to read.
    if (elf_kind(elf) == ELF_K_ELF && gelf_getehdr(elf, &file) && file.e_ident[EI_CLASS] == ELFCLASS32
        && file.e_ident[EI_DATA] == ELFDATA2LSB && file.e_type == ET_REL && file.e_machine == EM_ARM) {
        Elf_Scn* loaded = nullptr;
        GElf_Shdr loadedHeader{};
        bool plain = true;
        for (Elf_Scn* section = elf_nextscn(elf, nullptr); section && plain; section = elf_nextscn(elf, section)) {
            GElf_Shdr header;
            if (!gelf_getshdr(section, &header)) {
                plain = false;
                break;
            }
            // The sections that objcopy leaves out of the image (BinaryImageSize).
            if ((header.sh_flags & SHF_ALLOC) == 0 || header.sh_type == SHT_NOBITS || header.sh_size == 0)
                continue;
            plain = loaded == nullptr && header.sh_type == SHT_PROGBITS && header.sh_addr == 0;
            loaded = section;
            loadedHeader = header;
        }
        if (plain && !loaded) {
            image.emplace();
        } else if (plain && loadedHeader.sh_size <= maxSize) {
            // The bytes as they stand in the file: objcopy applies no relocation.
            Elf_Data* data = elf_rawdata(loaded, nullptr);
            if (data && data->d_buf && data->d_size == loadedHeader.sh_size && !elf_rawdata(loaded, data)) {
                const auto* bytes = static_cast<const std::uint8_t*>(data->d_buf);
                image.emplace(bytes, bytes + data->d_size);
            }
        }
    }
    elf_end(elf);
    return image;
}
