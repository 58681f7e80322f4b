#include "services/enc_store/vault_markers.h"

#include "services/enc_store/repo_io.h"

namespace vault_markers {

Json read(const VaultLayout& layout) {
    try {
        std::optional<QByteArray> bytes = enc_io::readIfExists(layout.migrationsJson);
        if (!bytes) return Json::object();
        std::optional<Json> obj = json::parseObject(*bytes);
        return obj ? std::move(*obj) : Json::object();
    } catch (const std::exception&) {
        return Json::object();
    }
}

bool isSet(const Json& markers, const char* key) {
    auto it = markers.find(key);
    return it != markers.end() && it->is_boolean() && it->get<bool>();
}

void add(const VaultLayout& layout, const Json& keys) {
    Json markers = read(layout);
    for (auto it = keys.begin(); it != keys.end(); ++it) markers[it.key()] = it.value();
    enc_io::makePath(layout.keyguardDir);
    enc_io::writeReplacing(layout.migrationsJson, json::dump(markers));
}

}  // namespace vault_markers
