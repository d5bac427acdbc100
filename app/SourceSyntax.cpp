#include "app/SourceSyntax.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Which suffixes an instruction takes besides a condition code.
enum TSuffixes { sxNone, sxFlags, sxLoadStore, sxMultiple, sxLong, sxByte };

struct TMnemonic {
    std::string_view base;
    TSuffixes suffixes;
};

// The ARM and Thumb instructions of the DS's two processors (ARMv5TE and
// ARMv4T) and the assembler's pseudo-instructions for them.
constexpr TMnemonic kMnemonics[] = {
    {"and", sxFlags},     {"eor", sxFlags},     {"sub", sxFlags},     {"rsb", sxFlags},     {"add", sxFlags},
    {"adc", sxFlags},     {"sbc", sxFlags},     {"rsc", sxFlags},     {"orr", sxFlags},     {"bic", sxFlags},
    {"mov", sxFlags},     {"mvn", sxFlags},     {"mul", sxFlags},     {"mla", sxFlags},     {"umull", sxFlags},
    {"umlal", sxFlags},   {"smull", sxFlags},   {"smlal", sxFlags},   {"lsl", sxFlags},     {"lsr", sxFlags},
    {"asr", sxFlags},     {"ror", sxFlags},     {"rrx", sxFlags},     {"neg", sxFlags},     {"tst", sxNone},
    {"teq", sxNone},      {"cmp", sxNone},      {"cmn", sxNone},      {"b", sxNone},        {"bl", sxNone},
    {"bx", sxNone},       {"blx", sxNone},      {"swi", sxNone},      {"svc", sxNone},      {"mrs", sxNone},
    {"msr", sxNone},      {"clz", sxNone},      {"bkpt", sxNone},     {"pld", sxNone},      {"nop", sxNone},
    {"adr", sxNone},      {"adrl", sxNone},     {"push", sxNone},     {"pop", sxNone},      {"qadd", sxNone},
    {"qsub", sxNone},     {"qdadd", sxNone},    {"qdsub", sxNone},    {"cdp", sxNone},      {"cdp2", sxNone},
    {"mcr", sxNone},      {"mcr2", sxNone},     {"mrc", sxNone},      {"mrc2", sxNone},     {"mcrr", sxNone},
    {"mrrc", sxNone},     {"smlabb", sxNone},   {"smlabt", sxNone},   {"smlatb", sxNone},   {"smlatt", sxNone},
    {"smlawb", sxNone},   {"smlawt", sxNone},   {"smlalbb", sxNone},  {"smlalbt", sxNone},  {"smlaltb", sxNone},
    {"smlaltt", sxNone},  {"smulbb", sxNone},   {"smulbt", sxNone},   {"smultb", sxNone},   {"smultt", sxNone},
    {"smulwb", sxNone},   {"smulwt", sxNone},   {"ldr", sxLoadStore}, {"str", sxLoadStore}, {"ldm", sxMultiple},
    {"stm", sxMultiple},  {"ldc", sxLong},      {"stc", sxLong},      {"ldc2", sxLong},     {"stc2", sxLong},
    {"swp", sxByte},
};

constexpr std::array<std::string_view, 17> kConditions = {"eq", "ne", "cs", "hs", "cc", "lo", "mi", "pl", "vs",
                                                          "vc", "hi", "ls", "ge", "lt", "gt", "le", "al"};

bool IsSuffix(TSuffixes suffixes, std::string_view text)
{
    switch (suffixes) {
    case sxNone:
        return false;
    case sxFlags:
        return text == "s";
    case sxLoadStore:
        return text == "b" || text == "h" || text == "sb" || text == "sh" || text == "t" || text == "bt"
               || text == "d";
    case sxMultiple:
        return text == "ia" || text == "ib" || text == "da" || text == "db" || text == "fd" || text == "fa"
               || text == "ed" || text == "ea";
    case sxLong:
        return text == "l";
    case sxByte:
        return text == "b";
    }
    return false;
}

bool IsCondition(std::string_view text)
{
    for (const std::string_view condition : kConditions) {
        if (text == condition)
            return true;
    }
    return false;
}

// A mnemonic split into its parts: [0, conditionStart) and [conditionEnd, end)
// are the instruction and its suffixes, [conditionStart, conditionEnd) the
// condition code (empty without one).
struct TMnemonicParts {
    qsizetype conditionStart = 0;
    qsizetype conditionEnd = 0;
};

std::optional<TMnemonicParts> SplitMnemonic(std::string_view word)
{
    std::optional<TMnemonicParts> best;
    std::size_t bestBase = 0;
    for (const TMnemonic& mnemonic : kMnemonics) {
        if (!word.starts_with(mnemonic.base) || mnemonic.base.size() <= bestBase)
            continue;
        const std::string_view rest = word.substr(mnemonic.base.size());
        const auto base = qsizetype(mnemonic.base.size());
        std::optional<TMnemonicParts> parts;
        if (rest.empty())
            parts = TMnemonicParts{base, base};
        else if (IsCondition(rest))
            parts = TMnemonicParts{base, qsizetype(word.size())};
        else if (IsSuffix(mnemonic.suffixes, rest))
            parts = TMnemonicParts{qsizetype(word.size()), qsizetype(word.size())};
        else if (rest.size() > 2 && IsCondition(rest.substr(0, 2)) && IsSuffix(mnemonic.suffixes, rest.substr(2)))
            parts = TMnemonicParts{base, base + 2};  // "ldreqb": the older order
        else if (rest.size() > 2 && IsCondition(rest.substr(rest.size() - 2))
                 && IsSuffix(mnemonic.suffixes, rest.substr(0, rest.size() - 2)))
            parts = TMnemonicParts{qsizetype(word.size()) - 2, qsizetype(word.size())};  // "ldrbeq": unified
        if (parts) {
            best = parts;
            bestBase = mnemonic.base.size();
        }
    }
    return best;
}

bool IsRegister(std::string_view word)
{
    static constexpr std::string_view kNamed[] = {"sp", "lr", "pc", "ip", "fp", "sl", "sb"};
    for (const std::string_view name : kNamed) {
        if (word == name)
            return true;
    }
    // r0-r15, p0-p15 (coprocessors), c0-c15 (their registers), a1-a4, v1-v8.
    if (word.size() >= 2 && word.size() <= 3) {
        const std::string_view digits = word.substr(1);
        if (digits.size() == 2 && digits[0] == '0')
            return false;
        int number = 0;
        for (const char c : digits) {
            if (c < '0' || c > '9')
                return false;
            number = number * 10 + (c - '0');
        }
        switch (word[0]) {
        case 'r':
        case 'p':
        case 'c':
            return number <= 15;
        case 'a':
            return number >= 1 && number <= 4;
        case 'v':
            return number >= 1 && number <= 8;
        default:
            return false;
        }
    }
    // Status registers, with the fields an msr writes ("cpsr_c", "spsr_fsxc").
    if (word.starts_with("cpsr") || word.starts_with("spsr") || word.starts_with("apsr")) {
        const std::string_view fields = word.substr(4);
        if (fields.empty())
            return true;
        if (fields == "_all" || fields == "_flg" || fields == "_ctl")
            return true;
        if (fields.size() < 2 || fields[0] != '_')
            return false;
        return fields.substr(1).find_first_not_of("fsxcg") == std::string_view::npos;
    }
    return false;
}

bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

bool IsIdentifierStart(QChar c)
{
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'_' || c == u'.' || c == u'$';
}

bool IsIdentifierPart(QChar c)
{
    return IsIdentifierStart(c) || IsDigit(c);
}

// The ASCII lower-case form of a word; empty when it holds anything else.
std::string LowerAscii(QStringView word)
{
    std::string lower;
    lower.reserve(std::size_t(word.size()));
    for (const QChar c : word) {
        if (c.unicode() > 0x7F)
            return {};
        lower += char(c.toLower().unicode());
    }
    return lower;
}

// "0x1F", "0b101", "017", "42": the whole word must be one number.
bool IsNumber(std::string_view word)
{
    auto allOf = [](std::string_view digits, std::string_view allowed) {
        return !digits.empty() && digits.find_first_not_of(allowed) == std::string_view::npos;
    };
    if (word.starts_with("0x"))
        return allOf(word.substr(2), "0123456789abcdef");
    if (word.starts_with("0b"))
        return allOf(word.substr(2), "01");
    return allOf(word, "0123456789");
}

// "1b", "2f": the nearest local label "1" backwards or forwards.
bool IsLocalLabelReference(std::string_view word)
{
    return word.size() >= 2 && (word.back() == 'b' || word.back() == 'f')
           && word.substr(0, word.size() - 1).find_first_not_of("0123456789") == std::string_view::npos;
}

class TLineReader {
public:
    explicit TLineReader(QStringView line)
        : m_line(line)
    {
    }

    TSourceLine Read(bool startsInComment)
    {
        if (startsInComment && !CloseBlockComment(0, 0))
            return std::move(m_result);
        while (m_at < m_line.size()) {
            const QChar c = m_line[m_at];
            const QChar next = m_at + 1 < m_line.size() ? m_line[m_at + 1] : QChar();
            if (c == u' ' || c == u'\t') {
                ++m_at;
            } else if (c == u'/' && next == u'*') {
                if (!CloseBlockComment(m_at, m_at + 2))
                    break;
            } else if (c == u'@' || c == u';' || (c == u'/' && next == u'/')) {
                Add(m_at, m_line.size(), stComment);
            } else if (c == u'"') {
                ReadString();
            } else if (c == u'\'') {
                ReadCharacter();
            } else if (c == u'#') {
                ReadImmediate();
            } else if (IsIdentifierPart(c)) {
                ReadWord();
            } else {
                ++m_at;
                m_statementStart = false;
            }
        }
        return std::move(m_result);
    }

private:
    void Add(qsizetype start, qsizetype end, TSourceToken token)
    {
        if (end > start) {
            if (!m_result.spans.empty() && m_result.spans.back().token == token
                && m_result.spans.back().start + m_result.spans.back().length == start)
                m_result.spans.back().length += end - start;
            else
                m_result.spans.push_back({start, end - start, token});
        }
        m_at = end;
    }

    // A comment from `start` (its "/*", or the line's start when the line
    // begins inside one) to the first "*/" from `searchFrom` on. False when it
    // is still open at the end of the line.
    bool CloseBlockComment(qsizetype start, qsizetype searchFrom)
    {
        const qsizetype close = m_line.indexOf(u"*/", searchFrom);
        if (close < 0) {
            Add(start, m_line.size(), stComment);
            m_result.endsInComment = true;
            return false;
        }
        Add(start, close + 2, stComment);
        return true;
    }

    void ReadString()
    {
        qsizetype end = m_at + 1;
        while (end < m_line.size() && m_line[end] != u'"')
            end += m_line[end] == u'\\' ? 2 : 1;
        Add(m_at, std::min(end + 1, m_line.size()), stString);
        m_statementStart = false;
    }

    // 'a, 'a' and '\n: the assembler's character constants.
    void ReadCharacter()
    {
        qsizetype end = m_at + 1;
        if (end < m_line.size())
            end += m_line[end] == u'\\' && end + 1 < m_line.size() ? 2 : 1;
        if (end < m_line.size() && m_line[end] == u'\'')
            ++end;
        Add(m_at, end, stString);
        m_statementStart = false;
    }

    // "#5", "#-1", "#0x10": the sign and the number belong to it.
    void ReadImmediate()
    {
        m_statementStart = false;
        qsizetype end = m_at + 1;
        if (end < m_line.size() && (m_line[end] == u'-' || m_line[end] == u'+'))
            ++end;
        qsizetype wordEnd = end;
        while (wordEnd < m_line.size() && IsIdentifierPart(m_line[wordEnd]))
            ++wordEnd;
        if (wordEnd > end && IsDigit(m_line[end]) && IsNumber(LowerAscii(m_line.sliced(end, wordEnd - end))))
            Add(m_at, wordEnd, stNumber);
        else
            ++m_at;
    }

    void ReadWord()
    {
        const qsizetype start = m_at;
        qsizetype end = start;
        while (end < m_line.size() && IsIdentifierPart(m_line[end]))
            ++end;
        const QStringView word = m_line.sliced(start, end - start);
        const std::string lower = LowerAscii(word);
        const bool definesLabel = m_statementStart && end < m_line.size() && m_line[end] == u':';

        if (IsDigit(word.front())) {
            if (definesLabel && IsNumber(lower) && !lower.starts_with("0x") && !lower.starts_with("0b"))
                Add(start, end + 1, stLabel);
            else if (!m_statementStart && IsLocalLabelReference(lower))
                Add(start, end, stLabel);
            else if (IsNumber(lower))
                Add(start, end, stNumber);
            else
                m_at = end;
            if (!definesLabel)
                m_statementStart = false;
            return;
        }
        if (definesLabel) {
            Add(start, end + 1, stLabel);
            return;
        }
        if (!m_statementStart) {
            if (IsRegister(lower))
                Add(start, end, stRegister);
            else
                m_at = end;
            return;
        }
        m_statementStart = false;
        if (word.front() == u'.') {
            Add(start, end, stDirective);
            return;
        }
        if (const std::optional<TMnemonicParts> parts = SplitMnemonic(lower)) {
            Add(start, start + parts->conditionStart, stMnemonic);
            Add(start + parts->conditionStart, start + parts->conditionEnd, stCondition);
            Add(start + parts->conditionEnd, end, stMnemonic);
        }
        m_at = end;  // a macro or a misspelt instruction stays plain
    }

    QStringView m_line;
    qsizetype m_at = 0;
    bool m_statementStart = true;  // nothing but labels so far
    TSourceLine m_result;
};

}  // namespace

TSourceLine ReadSourceLine(QStringView line, bool startsInComment)
{
    return TLineReader(line).Read(startsInComment);
}
