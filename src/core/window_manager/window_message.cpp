#include "core/window_manager/window_message.h"

#include <limits>

WindowMessage::WindowMessage(QString type_, Json data_, int fromWindowId_, const Clock& clock)
    : type(std::move(type_)), data(data_.is_object() ? std::move(data_) : Json::object()),
      timestamp(clock.nowMs()), fromWindowId(fromWindowId_) {}

Json WindowMessage::toJson() const {
    Json out = Json::object();
    out["type"] = json::toStd(type);
    out["data"] = data.is_object() ? data : Json::object();
    out["timestamp"] = timestamp;
    out["from_window_id"] = fromWindowId;
    return out;
}

std::optional<WindowMessage> WindowMessage::fromJson(const Json& value) {
    if (!value.is_object()) return std::nullopt;
    const auto type = value.find("type");
    const auto data = value.find("data");
    const auto ts = value.find("timestamp");
    const auto from = value.find("from_window_id");
    if (type == value.end() || !type->is_string()) return std::nullopt;
    if (data == value.end() || !data->is_object()) return std::nullopt;
    if (ts == value.end() || !ts->is_number_integer()) return std::nullopt;
    if (from == value.end() || !from->is_number_integer()) return std::nullopt;
    const qint64 fromId = from->get<qint64>();
    if (fromId < std::numeric_limits<int>::min() || fromId > std::numeric_limits<int>::max()) return std::nullopt;
    WindowMessage m;
    m.type = json::toQ(type->get<std::string>());
    m.data = *data;
    m.timestamp = ts->get<qint64>();
    m.fromWindowId = static_cast<int>(fromId);
    return m;
}

std::optional<QString> WindowMessage::text(const char* key) const {
    if (!data.is_object()) return std::nullopt;
    const auto it = data.find(key);
    if (it == data.end() || !it->is_string()) return std::nullopt;
    return json::toQ(it->get<std::string>());
}
