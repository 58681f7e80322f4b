#pragma once
// Positions of pinned notes, kept in "pin_order.json" in the vault root: one
// object of note path to position, two-space indent, no final newline.
// Positions are held by note id, so a file written before the vault moved
// (or holding another folder's paths) still places the notes; a save writes
// every key as the current vault's path for that id.
#include "utils/ordered_map.h"

#include <QtCore/QByteArray>
#include <QtCore/QString>

#include <optional>

class PinOrder {
public:
    PinOrder() = default;
    explicit PinOrder(QString vaultRoot) : vaultRoot_(std::move(vaultRoot)) {}

    // The vault's order; empty when the file is missing, unreadable, not a
    // JSON object, or holds a value that is not a number. Values are
    // truncated toward zero.
    static PinOrder load(const QString& vaultRoot);
    // Reads file text the same way (empty on any fault).
    static PinOrder fromBytes(const QByteArray& bytes, const QString& vaultRoot);

    // "<vault>/pin_order.json"; empty without a vault.
    QString filePath() const;
    // The file text: members in insertion order.
    QByteArray toBytes() const;
    // Replaces the file atomically; false (nothing reported) on failure.
    bool save() const;

    // By a note path in any folder, or by a bare note id.
    std::optional<int> positionOf(const QString& pathOrId) const;
    void set(const QString& pathOrId, int position);
    void remove(const QString& pathOrId);
    // 0 when empty, else the largest position plus 1.
    int nextIndex() const;
    // Pins get the next position unless they have one; unpins drop theirs.
    // Returns whether the order changed (and so needs saving).
    bool applyPinned(const QString& pathOrId, bool pinned);

    bool isEmpty() const { return byId_.isEmpty(); }
    qsizetype size() const { return byId_.size(); }
    const QString& vaultRoot() const { return vaultRoot_; }

private:
    QString vaultRoot_;
    OrderedMap<QString, int> byId_;
};
