#include "core/library/pin_order.h"

#include "core/library/library_entries.h"
#include "foundation/io/atomic_file.h"
#include "utils/json.h"

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>
#include <cmath>
#include <limits>

namespace tessik::detail_pin_order {

QString idOf(const QString& pathOrId) {
    if (!pathOrId.contains(QLatin1Char('/')) && !pathOrId.contains(QLatin1Char('\\')) &&
        !pathOrId.contains(QLatin1Char('.'))) {
        return pathOrId;
    }
    return library::noteIdFromPath(pathOrId);
}

}  // namespace tessik::detail_pin_order

PinOrder PinOrder::fromBytes(const QByteArray& bytes, const QString& vaultRoot) {
    PinOrder out(vaultRoot);
    const std::optional<Json> parsed = json::parse(bytes);
    if (!parsed || !parsed->is_object()) return out;
    for (const auto& [key, value] : parsed->items()) {
        if (!value.is_number()) return PinOrder(vaultRoot);
        const double raw = value.get<double>();
        if (!std::isfinite(raw)) return PinOrder(vaultRoot);
        const double clamped = std::clamp(std::trunc(raw), -2147483648.0, 2147483647.0);
        out.byId_.insert(tessik::detail_pin_order::idOf(json::toQ(key)), static_cast<int>(clamped));
    }
    return out;
}

PinOrder PinOrder::load(const QString& vaultRoot) {
    if (vaultRoot.isEmpty()) return PinOrder();
    PinOrder probe(vaultRoot);
    QFile f(probe.filePath());
    if (!f.open(QIODevice::ReadOnly)) return probe;
    return fromBytes(f.readAll(), vaultRoot);
}

QString PinOrder::filePath() const {
    if (vaultRoot_.isEmpty()) return {};
    return QDir(vaultRoot_).filePath(QStringLiteral("pin_order.json"));
}

QByteArray PinOrder::toBytes() const {
    Json obj = Json::object();
    for (const auto& [id, position] : byId_) {
        obj[json::toStd(library::entryPathFor(vaultRoot_, id))] = position;
    }
    return json::dumpPretty(obj, 2);
}

bool PinOrder::save() const {
    if (vaultRoot_.isEmpty()) return false;
    try {
        atomic_file::replaceFile(filePath(), toBytes());
        return true;
    } catch (...) {
        return false;
    }
}

std::optional<int> PinOrder::positionOf(const QString& pathOrId) const {
    if (const int* p = byId_.find(tessik::detail_pin_order::idOf(pathOrId))) return *p;
    return std::nullopt;
}

void PinOrder::set(const QString& pathOrId, int position) {
    byId_.insert(tessik::detail_pin_order::idOf(pathOrId), position);
}

void PinOrder::remove(const QString& pathOrId) { byId_.remove(tessik::detail_pin_order::idOf(pathOrId)); }

int PinOrder::nextIndex() const {
    if (byId_.isEmpty()) return 0;
    int top = std::numeric_limits<int>::min();
    for (const auto& [id, position] : byId_) top = std::max(top, position);
    return top + 1;
}

bool PinOrder::applyPinned(const QString& pathOrId, bool pinned) {
    if (pinned) {
        if (positionOf(pathOrId)) return false;
        set(pathOrId, nextIndex());
        return true;
    }
    if (!positionOf(pathOrId)) return false;
    remove(pathOrId);
    return true;
}
