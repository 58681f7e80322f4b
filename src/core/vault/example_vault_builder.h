#pragma once
// The example library, made from our own notes: a complete vault folder
// (mk.json, sealed index, sealed notes) packed as a ZIP, ready for the
// installer. Blocking (key derivation included): run it on a worker.
#include <QtCore/QByteArray>
#include <QtCore/QString>

namespace example_vault {

inline constexpr int kNoteCount = 3;
inline constexpr const char* kBundleVersion = "1";

QByteArray buildBundleZip(const QString& password, int iterations);

}  // namespace example_vault
