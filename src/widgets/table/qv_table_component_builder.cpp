#include "widgets/table/qv_table_component_builder.h"

namespace detail_qv_table_component_builder {

QHash<const table::QVTableEditHost*, QHash<QString, qint64>>& stamps() {
    static QHash<const table::QVTableEditHost*, QHash<QString, qint64>> byHost;
    return byHost;
}

}  // namespace detail_qv_table_component_builder

qint64 QVTableComponentBuilder::stampCreatedAt(const table::QVTableEditHost* host, const QString& nodeId,
                                               qint64 nowMs) {
    auto& forHost = detail_qv_table_component_builder::stamps()[host];
    auto it = forHost.constFind(nodeId);
    if (it != forHost.constEnd()) return *it;
    forHost.insert(nodeId, nowMs);
    return nowMs;
}

std::optional<qint64> QVTableComponentBuilder::createdAt(const table::QVTableEditHost* host, const QString& nodeId) {
    const auto& all = detail_qv_table_component_builder::stamps();
    auto forHost = all.constFind(host);
    if (forHost == all.constEnd()) return std::nullopt;
    auto it = forHost->constFind(nodeId);
    if (it == forHost->constEnd()) return std::nullopt;
    return *it;
}

void QVTableComponentBuilder::clearCreatedAtCacheForHost(const table::QVTableEditHost* host) {
    detail_qv_table_component_builder::stamps().remove(host);
}

int QVTableComponentBuilder::hostsWithStamps() { return int(detail_qv_table_component_builder::stamps().size()); }
