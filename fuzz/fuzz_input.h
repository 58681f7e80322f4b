#pragma once
// Shared by the fuzz targets. A reader may refuse input with an AppError (that
// is its contract); anything else escaping it — another exception, a crash, a
// sanitiser report — is a finding.
#include "utils/errors.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <cstddef>
#include <cstdint>

namespace tessik::fuzz {

inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

template <typename Fn>
void refusalsAllowed(Fn&& fn) {
    try {
        fn();
    } catch (const AppError&) {
    }
}

}  // namespace tessik::fuzz
