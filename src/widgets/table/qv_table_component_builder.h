#pragma once
// What the table component builder remembers across the editor's rebuilds:
// when it first built a component for each table node, per table edit host.
// A new component starts from that stamp rather than afresh while its table
// stays as it was; a structural edit of a table makes the host's stamps stale,
// so the editor clears them on every table edit except cell typing.
#include <QtCore/QHash>
#include <QtCore/QString>

#include <optional>

namespace table {
class QVTableEditHost;
}

class QVTableComponentBuilder {
public:
    // The first stamp of the node under this host; later calls keep it.
    static qint64 stampCreatedAt(const table::QVTableEditHost* host, const QString& nodeId, qint64 nowMs);
    static std::optional<qint64> createdAt(const table::QVTableEditHost* host, const QString& nodeId);
    static void clearCreatedAtCacheForHost(const table::QVTableEditHost* host);
    // Hosts that still hold stamps (an editor gone drops its own).
    static int hostsWithStamps();
};
