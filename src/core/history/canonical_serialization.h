#pragma once
// The content hash of a note document: one canonical JSON text per document,
// so that key order, bookkeeping members, empty values and floating-point
// noise never make a new version. Hashes stored by earlier runs are compared
// with fresh ones, so the text must not change between builds.
#include "utils/json.h"

#include <QtCore/QByteArray>
#include <QtCore/QByteArrayView>
#include <QtCore/QString>

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class CanonicalSerializer {
public:
    // "sha256:" and 64 lowercase hex digits over the canonical text's UTF-8
    // bytes. ArgumentError when the document holds a number that is not finite.
    static QString computeHash(const Json& document);

    // The canonical object of an object (a new tree; the input is untouched).
    static Json canonicalize(const Json& object);
    static Json canonicalizeList(const Json& list);
    // Six decimals, exact halves away from zero; 1e21 and above unchanged.
    static double normalizeDouble(double value);
    // The compact text of a canonical tree: shortest round-trip doubles with
    // ".0", integers apart, only the escapes JSON requires.
    static std::string compactText(const Json& value);

    // All of the room this thread keeps between documents to write a long
    // one's text (past each room's size too): none of it may hold a text.
    static std::vector<QByteArrayView> roomsKept();

    static bool isTimestampField(const std::string& key);
    static bool isSchemaMetadataField(const std::string& key);
    static bool isDefaultValue(const Json& value);

    // Below this many members an object is written by one thread (the hash's
    // text and a version's file alike): waking a helper costs more than it
    // saves.
    static constexpr size_t kMembersWorthSharing = 256;

    // The text of an object's `members` written in parts side by side, each
    // into one of `rooms` (the calling thread's own), and each part handed
    // to `take` in order as soon as it is written; every room used is wiped
    // on every way out, rooms over `keepUpTo` bytes let go of.
    // write(room, from, to, k) appends members [from, to) to part k's room.
    static void writeInParts(std::vector<QByteArray>& rooms, size_t members, qsizetype keepUpTo,
                             const std::function<void(QByteArray&, size_t, size_t, size_t)>& write,
                             const std::function<void(const QByteArray&)>& take);
};
