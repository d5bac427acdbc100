#pragma once

// Bounds on what the front ends take in.

#include <QtGlobal>

// The largest source or listing text read, in bytes: a text is held whole in
// memory, and a device such as /dev/zero never ends.
inline constexpr qint64 kMaxInputSize = qint64(16) * 1024 * 1024;
