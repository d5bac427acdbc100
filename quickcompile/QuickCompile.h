#pragma once

// vendrel-cli's quick path: the plain compile of one file in an engine's
// style, done without Qt. A terminal's user waits for this run more than for
// any other, and loading Qt alone takes longer than the assembler.
//
//   file ─ line ends ─ placement settings? ─▶ src.s ─ as (-g, --MD) ─▶ s.o
//        ─ image read here? ─ code checks silent? ─▶ listing on standard output
//
// It takes a run only when it can do all of it exactly as the full front end
// would, and the run has nothing to say but the listing. At each question
// above a different answer (placement settings, an image only objcopy makes,
// a finding, the assembler's own lines or exit status, a file that cannot be
// read, TMPDIR, a system without in-memory tools) hands the run back
// untouched: nothing printed, every work file gone. The full front end then
// does it from the start and says what there is to say.

#include "quickcompile/QuickArguments.h"

#include <optional>

// The exit status of a run done in whole here, or nothing when the full front
// end must do it. The listing goes to `outputFd`.
std::optional<int> RunQuickCompile(const TQuickRequest& request, int outputFd);
