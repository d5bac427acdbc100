#include "checks/ArmObject.h"

#include <elf.h>
#include <gelf.h>
#include <libelf.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace {

// The ELF handle of one object open by its descriptor.
class TElfFile {
public:
    explicit TElfFile(int fd)
    {
        if (fd < 0 || elf_version(EV_CURRENT) == EV_NONE)
            return;
        m_elf = elf_begin(fd, ELF_C_READ_MMAP, nullptr);
    }
    ~TElfFile()
    {
        if (m_elf)
            elf_end(m_elf);
    }
    TElfFile(const TElfFile&) = delete;
    TElfFile& operator=(const TElfFile&) = delete;

    Elf* Get() const { return m_elf; }

private:
    Elf* m_elf = nullptr;
};

const char* SectionName(Elf* elf, Elf_Scn* section)
{
    std::size_t namesIndex = 0;
    GElf_Shdr header;
    if (elf_getshdrstrndx(elf, &namesIndex) != 0 || !gelf_getshdr(section, &header))
        return nullptr;
    return elf_strptr(elf, namesIndex, header.sh_name);
}

// The section the code is in: .text, or, where .text is empty, the
// section ".unpadded" that disassembled codes of an odd size use (a section
// without code, which the assembler does not pad to a whole word).
Elf_Scn* FindText(Elf* elf)
{
    Elf_Scn* text = nullptr;
    Elf_Scn* unpadded = nullptr;
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
        const char* name = SectionName(elf, section);
        if (name && std::strcmp(name, ".text") == 0)
            text = section;
        else if (name && std::strcmp(name, ".unpadded") == 0)
            unpadded = section;
    }
    GElf_Shdr header;
    if (text && unpadded && gelf_getshdr(text, &header) && header.sh_size == 0)
        return unpadded;
    return text;
}

std::optional<std::vector<std::uint8_t>> SectionBytes(Elf_Scn* section)
{
    GElf_Shdr header;
    if (!gelf_getshdr(section, &header))
        return std::nullopt;
    std::vector<std::uint8_t> bytes;
    if (header.sh_type == SHT_NOBITS)
        return bytes;
    for (Elf_Data* data = elf_getdata(section, nullptr); data; data = elf_getdata(section, data)) {
        if (!data->d_buf)
            continue;
        const auto* begin = static_cast<const std::uint8_t*>(data->d_buf);
        const std::uint64_t at = static_cast<std::uint64_t>(data->d_off);
        if (bytes.size() < at + data->d_size)
            bytes.resize(at + data->d_size);
        std::copy(begin, begin + data->d_size, bytes.begin() + static_cast<std::ptrdiff_t>(at));
    }
    return bytes;
}

struct TSymbol {
    std::string Name;
    GElf_Sym Entry{};
};

std::vector<TSymbol> ReadSymbols(Elf* elf, Elf_Scn* symbolTable)
{
    std::vector<TSymbol> symbols;
    GElf_Shdr header;
    Elf_Data* data = elf_getdata(symbolTable, nullptr);
    if (!data || !gelf_getshdr(symbolTable, &header) || header.sh_entsize == 0)
        return symbols;
    const std::size_t count = header.sh_size / header.sh_entsize;
    symbols.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (!gelf_getsym(data, static_cast<int>(i), &symbols[i].Entry))
            continue;
        const char* name = elf_strptr(elf, header.sh_link, symbols[i].Entry.st_name);
        symbols[i].Name = name ? name : "";
    }
    return symbols;
}

}  // namespace

std::optional<TArmObject> ReadArmObject(int fd, std::uint64_t maxCodeSize)
{
    const TElfFile file(fd);
    Elf* elf = file.Get();
    if (!elf || elf_kind(elf) != ELF_K_ELF)
        return std::nullopt;
    Elf_Scn* text = FindText(elf);
    if (!text)
        return std::nullopt;
    const std::size_t textIndex = elf_ndxscn(text);
    GElf_Shdr textHeader;
    if (!gelf_getshdr(text, &textHeader) || textHeader.sh_size > maxCodeSize)
        return std::nullopt;

    TArmObject object;
    std::optional<std::vector<std::uint8_t>> code = SectionBytes(text);
    if (!code)
        return std::nullopt;
    object.Code = std::move(*code);

    Elf_Scn* symbolTable = nullptr;
    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
        GElf_Shdr header;
        if (gelf_getshdr(section, &header) && header.sh_type == SHT_SYMTAB)
            symbolTable = section;
    }
    if (!symbolTable)
        return object;
    const std::vector<TSymbol> symbols = ReadSymbols(elf, symbolTable);

    // Mapping symbols ($a, $t, $d, also with a ".suffix") mark where each kind starts.
    std::vector<std::pair<std::uint64_t, TCodeRegion::TKind>> marks;
    for (const TSymbol& symbol : symbols) {
        if (symbol.Entry.st_shndx != textIndex || symbol.Name.size() < 2 || symbol.Name[0] != '$')
            continue;
        if (symbol.Name.size() > 2 && symbol.Name[2] != '.')
            continue;
        switch (symbol.Name[1]) {
        case 'a': marks.emplace_back(symbol.Entry.st_value, TCodeRegion::rkArm); break;
        case 't': marks.emplace_back(symbol.Entry.st_value, TCodeRegion::rkThumb); break;
        case 'd': marks.emplace_back(symbol.Entry.st_value, TCodeRegion::rkData); break;
        default: break;
        }
    }
    std::stable_sort(marks.begin(), marks.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (std::size_t i = 0; i < marks.size(); ++i) {
        const std::uint64_t end = i + 1 < marks.size() ? marks[i + 1].first : object.Code.size();
        // A mark at or past the end of the code (a hostile object's) maps nothing.
        if (end > marks[i].first && marks[i].first < object.Code.size())
            object.Regions.push_back({marks[i].second, marks[i].first, std::min<std::uint64_t>(end, object.Code.size())});
    }

    for (Elf_Scn* section = elf_nextscn(elf, nullptr); section; section = elf_nextscn(elf, section)) {
        GElf_Shdr header;
        if (!gelf_getshdr(section, &header) || (header.sh_type != SHT_REL && header.sh_type != SHT_RELA)
            || header.sh_info != textIndex || header.sh_entsize == 0)
            continue;
        Elf_Data* data = elf_getdata(section, nullptr);
        if (!data)
            continue;
        const std::size_t count = header.sh_size / header.sh_entsize;
        for (std::size_t i = 0; i < count; ++i) {
            GElf_Rel rel;
            GElf_Rela rela;
            std::uint64_t offset = 0;
            std::uint64_t info = 0;
            if (header.sh_type == SHT_REL) {
                if (!gelf_getrel(data, static_cast<int>(i), &rel))
                    continue;
                offset = rel.r_offset;
                info = rel.r_info;
            } else {
                if (!gelf_getrela(data, static_cast<int>(i), &rela))
                    continue;
                offset = rela.r_offset;
                info = rela.r_info;
            }
            TObjectRelocation relocation;
            relocation.Offset = offset;
            relocation.Type = static_cast<std::uint32_t>(GELF_R_TYPE(info));
            const std::size_t symbolIndex = GELF_R_SYM(info);
            if (symbolIndex < symbols.size()) {
                const TSymbol& symbol = symbols[symbolIndex];
                relocation.Symbol = symbol.Name;
                relocation.Undefined = symbol.Entry.st_shndx == SHN_UNDEF;
                relocation.Absolute = symbol.Entry.st_shndx == SHN_ABS;
                relocation.SectionSymbol = GELF_ST_TYPE(symbol.Entry.st_info) == STT_SECTION;
                relocation.SymbolValue = symbol.Entry.st_value;
                if (relocation.SectionSymbol && symbol.Entry.st_shndx < SHN_LORESERVE) {
                    if (Elf_Scn* target = elf_getscn(elf, symbol.Entry.st_shndx))
                        if (const char* name = SectionName(elf, target))
                            relocation.Symbol = name;
                }
            }
            object.Relocations.push_back(std::move(relocation));
        }
    }
    std::stable_sort(object.Relocations.begin(), object.Relocations.end(),
                     [](const TObjectRelocation& a, const TObjectRelocation& b) { return a.Offset < b.Offset; });
    return object;
}
