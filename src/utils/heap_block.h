#pragma once
// The size of a block of text that many strings share.
#include <QtCore/QArrayData>
#include <QtCore/qglobal.h>

// How many characters of `unit` bytes a Qt string made to share a block of
// `bytes` may hold. Qt keeps a header and a terminator in the same
// allocation, and an allocator serves a request just over a power of two
// from its next size class: under mimalloc a block of 8 KiB of text took
// 10 KiB.
constexpr qsizetype sharedBlockUnits(qsizetype bytes, qsizetype unit) {
    // The header padded to the largest alignment, and the terminator's two bytes.
    constexpr qsizetype kBeside = 2 * qsizetype(sizeof(QArrayData));
    return (bytes - kBeside) / unit;
}
