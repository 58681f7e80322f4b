#include "core/actions/action_model.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace action_model_test {

ActionParam param(const char* name, ActionParamType type, bool required = false) {
    ActionParam p;
    p.name = QString::fromLatin1(name);
    p.type = type;
    p.description = QStringLiteral("d");
    p.required = required;
    return p;
}

TEST(ActionModelTest, ParameterSchemasKeepTheirKeyOrder) {
    ActionParam format = param("format", ActionParamType::enum_, true);
    format.enumValues = QStringList{"pdf", "docx", "html", "markdown"};
    ActionParam limit = param("limit", ActionParamType::int_);
    limit.defaultValue = 10;
    ActionParam tags = param("tags", ActionParamType::stringArray);
    tags.defaultValue = Json::array();
    ActionParam patch = param("patch", ActionParamType::object, true);
    patch.objectSchema = parseJson(R"({"description":"over","properties":{"a":{"type":"number"}}})");

    EXPECT_EQ(jsonText(format.toJsonSchema()), R"({"type":"string","description":"d","enum":["pdf","docx","html","markdown"]})");
    EXPECT_EQ(jsonText(limit.toJsonSchema()), R"({"type":"integer","description":"d","default":10})");
    EXPECT_EQ(jsonText(tags.toJsonSchema()), R"({"type":"array","description":"d","default":[],"items":{"type":"string"}})");
    EXPECT_EQ(jsonText(patch.toJsonSchema()),
              R"({"type":"object","description":"over","properties":{"a":{"type":"number"}}})")
        << "an existing key is overwritten in place, a new one appended";

    ActionDef def;
    def.name = QStringLiteral("export_note");
    def.description = QStringLiteral("Export");
    def.params = {param("noteId", ActionParamType::string, true), limit, format};
    EXPECT_EQ(jsonText(def.toJsonSchema()),
              R"({"type":"function","function":{"name":"export_note","description":"Export","parameters":{"type":"object",)"
              R"("properties":{"noteId":{"type":"string","description":"d"},"limit":{"type":"integer","description":"d","default":10},)"
              R"("format":{"type":"string","description":"d","enum":["pdf","docx","html","markdown"]}},"required":["noteId","format"]}}})");

    ActionDef bare;
    bare.name = QStringLiteral("get_current_note");
    EXPECT_EQ(jsonText(bare.toJsonSchema()["function"]["parameters"]), R"({"type":"object","properties":{}})");
    bare.inputSchema = parseJson(R"({"type":"object","properties":{"x":{}}})");
    bare.params = {limit};
    EXPECT_EQ(bare.toJsonSchema()["function"]["parameters"], *bare.inputSchema);
}

TEST(ActionModelTest, ResultsRoundTripThroughJson) {
    const ActionResult unknown = ActionResult::fromJson(parseJson(R"({"resultType":"nope"})"));
    EXPECT_FALSE(unknown.success);
    EXPECT_EQ(unknown.resultType, ActionResultType::simple);
    EXPECT_FALSE(unknown.data);
    EXPECT_FALSE(unknown.message);

    const Json created = parseJson(R"({"success":true,"resultType":"noteCreated","data":{"noteId":"n1"}})");
    const ActionResult r = ActionResult::fromJson(created);
    EXPECT_TRUE(r.success);
    EXPECT_EQ(r.resultType, ActionResultType::noteCreated);
    EXPECT_EQ(r.toJson(), created);

    ActionResult plain;
    plain.undoPayload = UndoPayload{QStringLiteral("x"), Json::object(), Json::object()};
    EXPECT_EQ(jsonText(plain.toJson()), R"({"success":false,"resultType":"simple"})");
}

}  // namespace action_model_test
