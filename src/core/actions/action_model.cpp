#include "core/actions/action_model.h"

namespace tessik::detail_action_model {

const char* schemaType(ActionParamType type) {
    switch (type) {
    case ActionParamType::string:
    case ActionParamType::enum_:
        return "string";
    case ActionParamType::int_:
        return "integer";
    case ActionParamType::double_:
        return "number";
    case ActionParamType::bool_:
        return "boolean";
    case ActionParamType::stringArray:
        return "array";
    case ActionParamType::object:
        return "object";
    }
    return "string";
}

constexpr ActionResultType kResultTypes[] = {
    ActionResultType::simple,   ActionResultType::noteList,    ActionResultType::noteCreated,
    ActionResultType::exported, ActionResultType::tagList,     ActionResultType::jobStarted,
    ActionResultType::batchResult, ActionResultType::editorAction, ActionResultType::syncStatus,
};

}  // namespace tessik::detail_action_model

QString actionResultTypeName(ActionResultType type) {
    switch (type) {
    case ActionResultType::simple:
        return QStringLiteral("simple");
    case ActionResultType::noteList:
        return QStringLiteral("noteList");
    case ActionResultType::noteCreated:
        return QStringLiteral("noteCreated");
    case ActionResultType::exported:
        return QStringLiteral("exported");
    case ActionResultType::tagList:
        return QStringLiteral("tagList");
    case ActionResultType::jobStarted:
        return QStringLiteral("jobStarted");
    case ActionResultType::batchResult:
        return QStringLiteral("batchResult");
    case ActionResultType::editorAction:
        return QStringLiteral("editorAction");
    case ActionResultType::syncStatus:
        return QStringLiteral("syncStatus");
    }
    return QStringLiteral("simple");
}

Json ActionParam::toJsonSchema() const {
    Json out = Json::object();
    out["type"] = tessik::detail_action_model::schemaType(type);
    out["description"] = json::toStd(description);
    if (enumValues) out["enum"] = json::fromStringList(*enumValues);
    if (defaultValue) out["default"] = *defaultValue;
    if (type == ActionParamType::stringArray) {
        out["type"] = "array";  // keeps its first position
        out["items"] = Json{{"type", "string"}};
    }
    if (type == ActionParamType::object && objectSchema && objectSchema->is_object()) {
        for (auto it = objectSchema->begin(); it != objectSchema->end(); ++it) out[it.key()] = it.value();
    }
    return out;
}

Json ActionDef::toJsonSchema() const {
    Json parameters;
    if (inputSchema) {
        parameters = *inputSchema;
    } else {
        parameters = Json::object();
        parameters["type"] = "object";
        Json properties = Json::object();
        Json required = Json::array();
        for (const ActionParam& p : params) {
            properties[json::toStd(p.name)] = p.toJsonSchema();
            if (p.required) required.push_back(json::toStd(p.name));
        }
        parameters["properties"] = std::move(properties);
        if (!required.empty()) parameters["required"] = std::move(required);
    }
    Json function = Json::object();
    function["name"] = json::toStd(name);
    function["description"] = json::toStd(description);
    function["parameters"] = std::move(parameters);
    Json out = Json::object();
    out["type"] = "function";
    out["function"] = std::move(function);
    return out;
}

Json ActionResult::toJson() const {
    Json out = Json::object();
    out["success"] = success;
    out["resultType"] = json::toStd(actionResultTypeName(resultType));
    if (data) out["data"] = *data;
    if (message) out["message"] = json::toStd(*message);
    return out;
}

ActionResult ActionResult::fromJson(const Json& j) {
    ActionResult r;
    if (!j.is_object()) return r;
    if (auto it = j.find("success"); it != j.end() && it->is_boolean()) r.success = it->get<bool>();
    if (auto it = j.find("resultType"); it != j.end() && it->is_string()) {
        const QString name = json::toQ(it->get<std::string>());
        for (ActionResultType t : tessik::detail_action_model::kResultTypes) {
            if (actionResultTypeName(t) == name) r.resultType = t;
        }
    }
    if (auto it = j.find("data"); it != j.end() && it->is_object()) r.data = *it;
    if (auto it = j.find("message"); it != j.end() && it->is_string()) r.message = json::toQ(it->get<std::string>());
    return r;
}

ActionResult ActionResult::failure(QString message) {
    ActionResult r;
    r.message = std::move(message);
    return r;
}

ActionResult ActionResult::ok(ActionResultType type, std::optional<Json> data, std::optional<QString> message) {
    ActionResult r;
    r.success = true;
    r.resultType = type;
    r.data = std::move(data);
    r.message = std::move(message);
    return r;
}
