#include "core/agent_api/primary_json_inject.h"

namespace {

Json emptyParagraph(const std::string& id) {
    Json content = Json::object();
    content["text"] = "";
    content["spans"] = Json::array();
    Json b = Json::object();
    b["id"] = id;
    b["type"] = "paragraph";
    b["attrs"] = Json::object();
    b["content"] = std::move(content);
    return b;
}

InjectResult inject(const char* type, const char* dataKey, const Json& data, Json& document, qint64 nowUs,
                    qint64 nowMs) {
    const std::string stamp = std::to_string(nowUs);
    const std::string blockId = std::string("b_") + type + "_" + stamp;
    const std::string trailId = std::string("b_") + type + "_trail_" + stamp;
    if (!document.is_object()) document = Json::object();
    Json& doc = document["doc"];
    if (!doc.is_object()) doc = Json::object();
    if (!doc.contains("root") || !doc["root"].is_array()) doc["root"] = Json::array();
    if (!doc.contains("blocks") || !doc["blocks"].is_object()) doc["blocks"] = Json::object();

    Json content = Json::object();
    content[dataKey] = data;
    Json block = Json::object();
    block["id"] = blockId;
    block["type"] = type;
    block["content"] = std::move(content);
    doc["root"].push_back(blockId);
    doc["blocks"][blockId] = std::move(block);
    doc["root"].push_back(trailId);
    doc["blocks"][trailId] = emptyParagraph(trailId);

    auto meta = document.find("meta");
    if (meta != document.end() && meta->is_object()) (*meta)["updated_at"] = nowMs;
    return {QString::fromStdString(blockId), 0};
}

}  // namespace

InjectResult injectDeckIntoPrimaryJson(const QString&, const Json& deckData, Json& document, qint64 nowUs,
                                       qint64 nowMs) {
    return inject("deck", "deck_data", deckData, document, nowUs, nowMs);
}

InjectResult injectCanvasIntoPrimaryJson(const QString&, const Json& canvasData, Json& document, qint64 nowUs,
                                         qint64 nowMs) {
    return inject("canvas", "canvas_data", canvasData, document, nowUs, nowMs);
}
