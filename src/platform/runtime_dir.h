#pragma once
// A private per-user folder for local sockets: "<XDG_RUNTIME_DIR>/tessik-notes",
// or "<support folder>/.run" without a usable runtime folder. Created 0700
// and refused when it is not a real folder of this user.
#include <QtCore/QString>

class AppRuntimeDir {
public:
    // The folder; throws IoError when it cannot be made private.
    static QString path();
    // Whether `dir` is a real folder (no link) owned by this user with no
    // access for group or others.
    static bool isPrivateFolder(const QString& dir);
};
