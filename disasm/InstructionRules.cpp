#include "disasm/InstructionRules.h"

#include <capstone/arm.h>

namespace {

constexpr std::uint32_t Bits(std::uint32_t word, unsigned high, unsigned low)
{
    return (word >> low) & ((1u << (high - low + 1)) - 1);
}

std::uint32_t RotatedImmediate(std::uint32_t word)
{
    const std::uint32_t value = Bits(word, 7, 0);
    const std::uint32_t rotation = 2 * Bits(word, 11, 8);
    return rotation == 0 ? value : (value >> rotation | value << (32 - rotation));
}

// LDM, STM, PUSH and POP of more than one register.
bool BlockTransferReassembles(std::uint32_t word)
{
    const std::uint32_t rn = Bits(word, 19, 16);
    const bool writeBack = Bits(word, 21, 21) == 1;
    const bool userBank = Bits(word, 22, 22) == 1;
    const bool baseInList = ((word >> rn) & 1u) != 0;
    if (rn == 15 || Bits(word, 15, 0) == 0)
        return false;
    return !(writeBack && (userBank || baseInList));
}

}  // namespace

bool ArmWordMayReassemble(std::uint32_t word)
{
    const std::uint32_t group = Bits(word, 27, 25);
    if (Bits(word, 31, 28) == 0xF)
        return group == 0b101;                      // BLX <label>
    if (group == 0b110)
        return false;                               // coprocessor loads and stores
    return !(group == 0b011 && Bits(word, 4, 4) == 1);  // media and undefined
}

bool ArmWordReassembles(unsigned id, std::uint32_t word)
{
    // The unconditional space holds only BLX <label> for the DS's ARMv5TE.
    if (Bits(word, 31, 28) == 0xF)
        return id == ARM_INS_BLX;

    const std::uint32_t rn = Bits(word, 19, 16);
    const std::uint32_t rd = Bits(word, 15, 12);
    const std::uint32_t rs = Bits(word, 11, 8);
    const std::uint32_t rm = Bits(word, 3, 0);
    const bool registerShiftedByRegister = Bits(word, 25, 25) == 0 && Bits(word, 4, 4) == 1;
    const bool anyPc = rn == 15 || rd == 15 || rs == 15 || rm == 15;

    switch (id) {
    case ARM_INS_AND: case ARM_INS_EOR: case ARM_INS_SUB: case ARM_INS_RSB:
    case ARM_INS_ADD: case ARM_INS_ADC: case ARM_INS_SBC: case ARM_INS_RSC:
    case ARM_INS_ORR: case ARM_INS_BIC:
        if (rn == 15 && Bits(word, 25, 25) == 1 && (id == ARM_INS_ADD || id == ARM_INS_SUB))
            return RotatedImmediate(word) < 0x80000000u;  // the assembler reads the offset as signed
        return !(registerShiftedByRegister && anyPc);
    case ARM_INS_MOV: case ARM_INS_MVN: case ARM_INS_LSL: case ARM_INS_LSR:
    case ARM_INS_ASR: case ARM_INS_ROR: case ARM_INS_RRX:
        return rn == 0 && !(registerShiftedByRegister && (rd == 15 || rs == 15 || rm == 15));
    case ARM_INS_TST: case ARM_INS_TEQ: case ARM_INS_CMP: case ARM_INS_CMN:
        return rd == 0 && !(registerShiftedByRegister && (rn == 15 || rs == 15 || rm == 15));

    // Multiplies: rd sits in bits 19-16, the accumulator (or RdLo) in 15-12.
    case ARM_INS_MUL:
        return rd == 0 && rn != 15 && rs != 15 && rm != 15 && rn != rm;
    case ARM_INS_MLA:
        return !anyPc && rn != rm;
    case ARM_INS_UMULL: case ARM_INS_UMLAL: case ARM_INS_SMULL: case ARM_INS_SMLAL:
        return !anyPc && rn != rd && rn != rm && rd != rm;
    case ARM_INS_SMULBB: case ARM_INS_SMULBT: case ARM_INS_SMULTB: case ARM_INS_SMULTT:
    case ARM_INS_SMULWB: case ARM_INS_SMULWT:
        return rd == 0 && rn != 15 && rs != 15 && rm != 15;
    case ARM_INS_SMLABB: case ARM_INS_SMLABT: case ARM_INS_SMLATB: case ARM_INS_SMLATT:
    case ARM_INS_SMLAWB: case ARM_INS_SMLAWT:
        return !anyPc;
    case ARM_INS_SMLALBB: case ARM_INS_SMLALBT: case ARM_INS_SMLALTB: case ARM_INS_SMLALTT:
        return !anyPc && rn != rd;
    case ARM_INS_QADD: case ARM_INS_QSUB: case ARM_INS_QDADD: case ARM_INS_QDSUB:
        return rs == 0 && rn != 15 && rd != 15 && rm != 15;
    case ARM_INS_CLZ:
        return rn == 0xF && rs == 0xF && rd != 15 && rm != 15;

    // Word and byte transfers.
    case ARM_INS_LDR: case ARM_INS_STR: case ARM_INS_LDRB: case ARM_INS_STRB:
    case ARM_INS_LDRT: case ARM_INS_STRT: case ARM_INS_LDRBT: case ARM_INS_STRBT:
    case ARM_INS_PUSH: case ARM_INS_POP: {
        if (Bits(word, 27, 25) == 0b100)
            return BlockTransferReassembles(word);
        const bool preIndexed = Bits(word, 24, 24) == 1;
        const bool writeBack = !preIndexed || Bits(word, 21, 21) == 1;
        const bool registerOffset = Bits(word, 25, 25) == 1;
        const bool byte = Bits(word, 22, 22) == 1;
        if (rn == 15 && (writeBack || registerOffset))
            return false;
        if (registerOffset && rm == 15)
            return false;
        if (writeBack && rd == rn)
            return false;
        if (rn == 15 && rd == 15 && !registerOffset && Bits(word, 1, 0) != 0)
            return false;
        const bool userMode = !preIndexed && Bits(word, 21, 21) == 1;
        return !((byte || userMode) && rd == 15);
    }
    // Halfword, signed and doubleword transfers.
    case ARM_INS_LDRH: case ARM_INS_STRH: case ARM_INS_LDRSB: case ARM_INS_LDRSH:
    case ARM_INS_LDRD: case ARM_INS_STRD: {
        const bool immediateOffset = Bits(word, 22, 22) == 1;
        const bool preIndexed = Bits(word, 24, 24) == 1;
        const bool writeBack = !preIndexed || Bits(word, 21, 21) == 1;
        if (!immediateOffset && (rs != 0 || rm == 15))
            return false;
        if (rn == 15 && (writeBack || !immediateOffset))
            return false;
        if (id == ARM_INS_LDRD || id == ARM_INS_STRD) {
            if (rd % 2 != 0 || rd == 14)
                return false;
            if (writeBack && (rn == rd || rn == rd + 1))
                return false;
            return immediateOffset || (rm != rd && rm != rd + 1);
        }
        if (writeBack && rd == rn)
            return false;
        return rd != 15;
    }
    case ARM_INS_LDM: case ARM_INS_LDMDA: case ARM_INS_LDMDB: case ARM_INS_LDMIB:
    case ARM_INS_STM: case ARM_INS_STMDA: case ARM_INS_STMDB: case ARM_INS_STMIB:
        return BlockTransferReassembles(word);

    case ARM_INS_B: case ARM_INS_BL:
        return Bits(word, 27, 25) == 0b101;
    case ARM_INS_BLX: case ARM_INS_BX:
        return Bits(word, 19, 8) == 0xFFF && (id == ARM_INS_BX || rm != 15);
    case ARM_INS_SVC:
        return true;
    case ARM_INS_MRS:
        return rn == 0xF && Bits(word, 11, 0) == 0 && rd != 15;
    case ARM_INS_MSR: {
        const std::uint32_t fields = rn;
        if (rd != 0xF || (fields != 0x1 && fields != 0x8 && fields != 0x9))
            return false;
        if (Bits(word, 25, 25) == 1)
            return Bits(word, 11, 8) == 0;  // other rotations print in a form the assembler refuses
        return Bits(word, 11, 4) == 0 && rm != 15;
    }
    case ARM_INS_MCR: case ARM_INS_MRC:
        return rd != 15;
    case ARM_INS_CDP:
        return true;
    case ARM_INS_BKPT:
        return Bits(word, 31, 28) == 0xE;
    default:
        break;
    }
    return false;
}

unsigned ThumbCodeSize(std::uint16_t first, std::uint16_t second, bool secondPresent)
{
    const std::uint32_t top = first >> 11u;
    if (top < 0x1D)
        return 2;
    // Only the BL and BLX pairs of the DS's Thumb: prefix, then a suffix with
    // bits 13 and 11 set (Thumb-2 reads other J bits as wider offsets).
    if (top == 0x1E && secondPresent && ((second & 0xF800u) == 0xF800u || (second & 0xF801u) == 0xE800u))
        return 4;
    return 0;
}

bool ThumbCodeReassembles(unsigned id, std::uint32_t code, unsigned size)
{
    if (size == 4)
        return id == ARM_INS_BL || id == ARM_INS_BLX;
    const std::uint32_t top8 = Bits(code, 15, 8);
    switch (Bits(code, 15, 12)) {
    case 0x0: case 0x2: case 0x3:
        return true;
    case 0x1:
        // ADDS/SUBS rd, rn, #imm3 with rd = rn assemble to the #imm8 form.
        return Bits(code, 11, 10) != 0b11 || Bits(code, 5, 3) != Bits(code, 2, 0);
    case 0x4: {
        const std::uint32_t rd = Bits(code, 7, 7) << 3 | Bits(code, 2, 0);
        const std::uint32_t rm = Bits(code, 6, 3);
        const bool bothLow = Bits(code, 7, 6) == 0;
        switch (top8) {
        case 0x44:  // ADD of high registers; two low ones, or sp to a low one, assemble to others
            return !bothLow && !(rm == 13 && rd < 8);
        case 0x45:  // CMP of high registers
            return !bothLow && rd != 15 && rm != 15 && rm != 13;
        case 0x46:  // MOV of high registers
            return !((rd == 13 || rd == 15) && (rm == 13 || rm == 15));
        case 0x47:  // BX, BLX register
            return Bits(code, 2, 0) == 0 && !(Bits(code, 7, 7) == 1 && rm == 15);
        default:
            return true;
        }
    }
    case 0x5: case 0x6: case 0x7: case 0x8: case 0x9: case 0xA:
        return true;
    case 0xB:
        if (top8 == 0xB0 || top8 == 0xBE)
            return true;
        if (top8 == 0xB4 || top8 == 0xB5 || top8 == 0xBC || top8 == 0xBD)
            return Bits(code, 8, 0) != 0;
        return false;
    case 0xC:
        if (Bits(code, 7, 0) == 0)
            return false;
        // STM with its base in the list stores an unknown value unless the base is the lowest.
        if (Bits(code, 11, 11) == 0) {
            const std::uint32_t base = Bits(code, 10, 8);
            const std::uint32_t list = Bits(code, 7, 0);
            if (((list >> base) & 1u) != 0 && (list & ((1u << base) - 1)) != 0)
                return false;
        }
        return true;
    case 0xD:
        return top8 != 0xDE;
    case 0xE:
        return Bits(code, 11, 11) == 0;
    default:
        return false;
    }
}
