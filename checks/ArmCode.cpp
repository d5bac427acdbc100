#include "checks/ArmCode.h"

#include "libraries/CapstoneLibrary.h"

#include <algorithm>
#include <memory>

namespace {

// One Capstone handle with details on, closed on every path.
class TDecoder {
public:
    explicit TDecoder(bool thumb)
        : m_capstone(CapstoneLibrary())
    {
        if (!m_capstone)
            return;
        if (m_capstone->cs_open(CS_ARCH_ARM, thumb ? CS_MODE_THUMB : CS_MODE_ARM, &m_handle) != CS_ERR_OK) {
            m_handle = 0;
            return;
        }
        m_capstone->cs_option(m_handle, CS_OPT_DETAIL, CS_OPT_ON);
        m_insn = m_capstone->cs_malloc(m_handle);
    }
    ~TDecoder()
    {
        if (m_insn)
            m_capstone->cs_free(m_insn, 1);
        if (m_handle)
            m_capstone->cs_close(&m_handle);
    }
    TDecoder(const TDecoder&) = delete;
    TDecoder& operator=(const TDecoder&) = delete;

    bool Ready() const { return m_handle != 0 && m_insn != nullptr; }
    const TCapstoneLibrary& Capstone() const { return *m_capstone; }
    csh Handle() const { return m_handle; }
    cs_insn* Insn() const { return m_insn; }

private:
    const TCapstoneLibrary* m_capstone = nullptr;
    csh m_handle = 0;
    cs_insn* m_insn = nullptr;
};

// r0..r15 as bit 0..15; other registers (flags, sp aliases aside) give 0.
std::uint32_t CoreRegisterBit(unsigned reg)
{
    switch (reg) {
    case ARM_REG_R0: return 1u << 0;
    case ARM_REG_R1: return 1u << 1;
    case ARM_REG_R2: return 1u << 2;
    case ARM_REG_R3: return 1u << 3;
    case ARM_REG_R4: return 1u << 4;
    case ARM_REG_R5: return 1u << 5;
    case ARM_REG_R6: return 1u << 6;
    case ARM_REG_R7: return 1u << 7;
    case ARM_REG_R8: return 1u << 8;
    case ARM_REG_R9: return 1u << 9;
    case ARM_REG_R10: return 1u << 10;
    case ARM_REG_R11: return 1u << 11;
    case ARM_REG_R12: return 1u << 12;
    case ARM_REG_SP: return 1u << 13;
    case ARM_REG_LR: return 1u << 14;
    case ARM_REG_PC: return 1u << 15;
    default: return 0;
    }
}

constexpr std::uint32_t kPcBit = 1u << 15;

// The instruction kinds of ARMv4T (ARM and Thumb state), as Capstone names
// them. Later architectures' instructions (blx, clz, ldrd, movw, pld, rev,
// ldrex, hints, barriers, ...) have kinds of their own.
bool IsArmV4tKind(unsigned id)
{
    switch (id) {
    case ARM_INS_ADC: case ARM_INS_ADD: case ARM_INS_ADR: case ARM_INS_AND: case ARM_INS_ASR:
    case ARM_INS_B: case ARM_INS_BIC: case ARM_INS_BL: case ARM_INS_BX:
    case ARM_INS_CDP: case ARM_INS_CMN: case ARM_INS_CMP: case ARM_INS_EOR:
    case ARM_INS_LDC: case ARM_INS_LDCL: case ARM_INS_LDM: case ARM_INS_LDMDA: case ARM_INS_LDMDB:
    case ARM_INS_LDMIB: case ARM_INS_LDR: case ARM_INS_LDRB: case ARM_INS_LDRBT: case ARM_INS_LDRH:
    case ARM_INS_LDRSB: case ARM_INS_LDRSH: case ARM_INS_LDRT: case ARM_INS_LSL: case ARM_INS_LSR:
    case ARM_INS_MCR: case ARM_INS_MLA: case ARM_INS_MOV: case ARM_INS_MRC: case ARM_INS_MRS:
    case ARM_INS_MSR: case ARM_INS_MUL: case ARM_INS_MVN: case ARM_INS_ORR: case ARM_INS_POP:
    case ARM_INS_PUSH: case ARM_INS_ROR: case ARM_INS_RRX: case ARM_INS_RSB: case ARM_INS_RSC:
    case ARM_INS_SBC: case ARM_INS_SMLAL: case ARM_INS_SMULL: case ARM_INS_STC: case ARM_INS_STCL:
    case ARM_INS_STM: case ARM_INS_STMDA: case ARM_INS_STMDB: case ARM_INS_STMIB: case ARM_INS_STR:
    case ARM_INS_STRB: case ARM_INS_STRBT: case ARM_INS_STRH: case ARM_INS_STRT: case ARM_INS_SUB:
    case ARM_INS_SVC: case ARM_INS_SWP: case ARM_INS_SWPB: case ARM_INS_TEQ: case ARM_INS_TST:
    case ARM_INS_UMLAL: case ARM_INS_UMULL:
        return true;
    default:
        return false;
    }
}

// What ARMv5TE added to ARMv4T's kinds.
bool IsArmV5teAddition(unsigned id)
{
    switch (id) {
    case ARM_INS_BLX: case ARM_INS_BKPT: case ARM_INS_CLZ: case ARM_INS_LDRD: case ARM_INS_STRD: case ARM_INS_PLD:
    case ARM_INS_QADD: case ARM_INS_QSUB: case ARM_INS_QDADD: case ARM_INS_QDSUB:
    case ARM_INS_SMLABB: case ARM_INS_SMLABT: case ARM_INS_SMLATB: case ARM_INS_SMLATT:
    case ARM_INS_SMLAWB: case ARM_INS_SMLAWT:
    case ARM_INS_SMLALBB: case ARM_INS_SMLALBT: case ARM_INS_SMLALTB: case ARM_INS_SMLALTT:
    case ARM_INS_SMULBB: case ARM_INS_SMULBT: case ARM_INS_SMULTB: case ARM_INS_SMULTT:
    case ARM_INS_SMULWB: case ARM_INS_SMULWT:
    case ARM_INS_MCRR: case ARM_INS_MRRC: case ARM_INS_CDP2: case ARM_INS_LDC2: case ARM_INS_LDC2L:
    case ARM_INS_STC2: case ARM_INS_STC2L: case ARM_INS_MCR2: case ARM_INS_MRC2:
        return true;
    default:
        return false;
    }
}

std::uint32_t ListedRegisters(const cs_arm& arm, std::uint8_t first)
{
    std::uint32_t bits = 0;
    for (std::uint8_t i = first; i < arm.op_count; ++i)
        if (arm.operands[i].type == ARM_OP_REG)
            bits |= CoreRegisterBit(static_cast<unsigned>(arm.operands[i].reg));
    return bits;
}

void Describe(const TDecoder& decoder, const cs_insn& insn, bool thumb, TArmInstruction& out)
{
    const cs_arm& arm = insn.detail->arm;
    out.Text = insn.mnemonic;
    if (insn.op_str[0] != '\0')
        out.Text += std::string(" ") + insn.op_str;

    cs_regs read;
    cs_regs written;
    std::uint8_t readCount = 0;
    std::uint8_t writtenCount = 0;
    if (decoder.Capstone().cs_regs_access(decoder.Handle(), &insn, read, &readCount, written, &writtenCount) == CS_ERR_OK)
        for (std::uint8_t i = 0; i < writtenCount; ++i)
            out.WrittenCoreRegisters |= CoreRegisterBit(written[i]);

    const bool always = arm.cc == ARM_CC_AL || arm.cc == ARM_CC_INVALID;
    const bool call = insn.id == ARM_INS_BL || insn.id == ARM_INS_BLX;
    const bool branch = insn.id == ARM_INS_B || insn.id == ARM_INS_BX;
    out.EndsCode = always && !call && (branch || (out.WrittenCoreRegisters & kPcBit) != 0);

    // The ARM7TDMI's Thumb has one 32-bit form, the BL pair; BLX in either
    // state is ARMv5.
    out.BeyondArmV4t = insn.id == ARM_INS_BLX || (thumb && insn.size == 4 && insn.id != ARM_INS_BL);
    out.ArmV4tKind = IsArmV4tKind(insn.id) && !out.BeyondArmV4t;
    const bool thumb2 = thumb && insn.size == 4 && insn.id != ARM_INS_BL && insn.id != ARM_INS_BLX;
    out.BeyondArmV5te = thumb2 || !(IsArmV4tKind(insn.id) || IsArmV5teAddition(insn.id));
    const bool coprocessorTransfer = insn.id == ARM_INS_MCR || insn.id == ARM_INS_MRC || insn.id == ARM_INS_MCRR
                                     || insn.id == ARM_INS_MRRC;
    out.Cp15 = coprocessorTransfer && arm.op_count > 0 && arm.operands[0].type == ARM_OP_PIMM
               && arm.operands[0].imm == 15;

    if (insn.id == ARM_INS_NOP)
        out.Padding = true;
    if (insn.id == ARM_INS_MOV && arm.op_count == 2 && arm.operands[0].type == ARM_OP_REG
        && arm.operands[1].type == ARM_OP_REG && arm.operands[0].reg == arm.operands[1].reg
        && !arm.update_flags && always)
        out.Padding = true;

    const bool stackWriteBack = arm.op_count >= 2 && arm.operands[0].type == ARM_OP_REG
                                && arm.operands[0].reg == ARM_REG_SP && arm.writeback;
    if (insn.id == ARM_INS_PUSH)
        out.SavedRegisters = ListedRegisters(arm, 0);
    else if (insn.id == ARM_INS_STMDB && stackWriteBack)
        out.SavedRegisters = ListedRegisters(arm, 1);
    else if (insn.id == ARM_INS_POP)
        out.RestoredRegisters = ListedRegisters(arm, 0);
    else if (insn.id == ARM_INS_LDM && stackWriteBack)
        out.RestoredRegisters = ListedRegisters(arm, 1);
    // A push or pop of one register is a str or ldr with write-back:
    // "str lr, [sp, #-4]!", "ldr pc, [sp], #4".
    const bool stackSlot = arm.op_count >= 2 && arm.operands[0].type == ARM_OP_REG
                           && arm.operands[1].type == ARM_OP_MEM && arm.operands[1].mem.base == ARM_REG_SP
                           && arm.writeback;
    if (insn.id == ARM_INS_STR && stackSlot && arm.operands[1].mem.disp < 0)
        out.SavedRegisters = CoreRegisterBit(static_cast<unsigned>(arm.operands[0].reg));
    else if (insn.id == ARM_INS_LDR && stackSlot && arm.operands[1].mem.disp >= 0)
        out.RestoredRegisters = CoreRegisterBit(static_cast<unsigned>(arm.operands[0].reg));

    if (insn.id == ARM_INS_LDR && arm.op_count == 2 && arm.operands[1].type == ARM_OP_MEM
        && arm.operands[1].mem.base == ARM_REG_PC && arm.operands[1].mem.index == ARM_REG_INVALID) {
        // The pc reads as the instruction's address plus 8 (ARM) or, word-aligned, plus 4 (Thumb).
        const std::int64_t pc = thumb ? static_cast<std::int64_t>((insn.address + 4) & ~std::uint64_t{3})
                                      : static_cast<std::int64_t>(insn.address + 8);
        out.LoadsLiteral = true;
        out.LiteralOffset = static_cast<std::uint64_t>(pc + arm.operands[1].mem.disp);
    }
}

}  // namespace

std::vector<TArmInstruction> DecodeRegion(std::span<const std::uint8_t> code, const TCodeRegion& region)
{
    std::vector<TArmInstruction> instructions;
    if (region.Kind == TCodeRegion::rkData || region.End > code.size() || region.Start >= region.End)
        return instructions;
    const bool thumb = region.Kind == TCodeRegion::rkThumb;
    const TDecoder decoder(thumb);
    if (!decoder.Ready())
        return instructions;

    const std::uint64_t step = thumb ? 2 : 4;
    std::uint64_t offset = region.Start;
    while (offset + step <= region.End) {
        const std::uint8_t* bytes = code.data() + offset;
        std::size_t left = static_cast<std::size_t>(region.End - offset);
        std::uint64_t address = offset;
        TArmInstruction instruction;
        instruction.Offset = offset;
        instruction.Thumb = thumb;
        if (decoder.Capstone().cs_disasm_iter(decoder.Handle(), &bytes, &left, &address, decoder.Insn())) {
            instruction.Size = decoder.Insn()->size;
            Describe(decoder, *decoder.Insn(), thumb, instruction);
            instruction.ZeroFill = std::all_of(code.begin() + static_cast<std::ptrdiff_t>(offset),
                                               code.begin() + static_cast<std::ptrdiff_t>(offset + instruction.Size),
                                               [](std::uint8_t byte) { return byte == 0; });
        } else {
            instruction.Size = static_cast<std::uint32_t>(step);
            instruction.Decoded = false;
        }
        offset += instruction.Size;
        instructions.push_back(std::move(instruction));
    }
    return instructions;
}
