#pragma once

// What a compile adds for a code placed at a game address: the assembler's
// options for its CPU, the linker script that puts every section at the
// address, the linker's messages in the assembler's form, the line that
// heads Errors, and the listing with the hook's call.
//
//   src.s ─ as -mcpu=... -g --defsym ... ─▶ s.o ─ ld -T link.ld ─▶ s.elf
//         ─ LinkedImage ─▶ image ─ BuildPlacedListing ─▶ Output
// The image is read from the linked file here rather than by objcopy: the
// same bytes, one process fewer, and the linker already costs one more.

#include "placement/Placement.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <optional>

// The assembler's options for `placement`: --defsym for every symbol and, for
// a placed code, the CPU and line information (for the linker's messages).
QStringList PlacedAssemblerOptions(const TPlacement& placement);

// The linker's options (without the script, the object and the output).
QStringList PlacedLinkerOptions(const TPlacement& placement);

// Every section of the object, in order, from `address` on: code, read-only
// data, data and zeroed data, so that one image holds them all.
QByteArray LinkerScript(std::uint32_t address);

// The linker's lines as the assembler writes its own: a message about a line
// becomes "src.s:N: Error: ..." (or "FILE:N: ..." for an included file), so
// that the window marks the line and vendrel-cli names it in the user's file;
// "in function" lines, which say nothing of use here, are left out; a
// warning stays a warning. `workDirectory` is stripped from the names.
QStringList LinkerLinesInAssemblerForm(const QStringList& lines, const QString& workDirectory);

// The first line of Errors for a placed code: where, on which CPU, the hook,
// and that the code styles do not apply. It never holds "Error".
QString PlacementLine(const TPlacement& placement);

// Errors' line for a setting that is wrong: "src.s:N: Error: ..." for a line
// of the user's text (1 = first), "src.s: Error: ..." for the command line.
QString SettingErrorLine(int userLine, const std::string& text);

// The listing of the image at the placement's address with the hook's call;
// nothing, with `error` set, when the hook cannot call the code.
std::optional<QString> PlacedListing(const QByteArray& image, const TPlacement& placement,
                                     TInstructionSet entryState, QString& error);

// What objcopy -O binary makes of the linked file `elfPath`: the bytes of its
// loaded sections from the lowest address to the end of the highest, gaps
// filled with zeros. Nothing when the file cannot be read or the image would
// be longer than `maxSize` bytes.
std::optional<QByteArray> LinkedImage(int elfFd, qint64 maxSize);

// The state the code in `objectPath` starts in (its first mapping symbol).
TInstructionSet EntryStateOf(int objectFd);
