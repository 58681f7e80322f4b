// Reading declared references and the reference card's mode and preview names.
#include "core/derived/index_builders.h"
#include "core/refs/ref_model.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace ref_model_test {

TEST(RefDeclData, ReadFromDeclaredDroppingThoseWithoutATargetNote) {
    NoteRefData data;
    data.noteId = QStringLiteral("src");
    data.refs = parseJson(R"({"declared": {
        "r1": {"target": {"note_id": "n1", "block_id": "b1"}, "context": "see", "mode": "embed"},
        "r2": {"target": {"note_id": ""}},
        "r3": {"context": "no target"},
        "r4": {"target": {"note_id": "n4"}}
    }})");
    const QList<RefDeclData> refs = data.declaredRefs();
    const QList<RefDeclData> expected{
        {QStringLiteral("r1"), QStringLiteral("n1"), QStringLiteral("b1"), QStringLiteral("see")},
        {QStringLiteral("r4"), QStringLiteral("n4"), std::nullopt, std::nullopt},
    };
    EXPECT_EQ(refs, expected);
}

TEST(RefNames, ModeAndPreviewFromMetadataTexts) {
    const struct {
        std::optional<QString> name;
        RefPreview preview;
    } previews[] = {
        {QStringLiteral("title"), RefPreview::title}, {QStringLiteral("snippet"), RefPreview::snippet},
        {QStringLiteral("full"), RefPreview::full},   {QStringLiteral("FULL"), RefPreview::snippet},
        {QString(), RefPreview::snippet},             {std::nullopt, RefPreview::snippet},
    };
    for (const auto& c : previews) EXPECT_EQ(refPreviewFromName(c.name), c.preview) << c.name.value_or("none").toStdString();
    EXPECT_EQ(refModeFromName(std::nullopt), RefMode::reference);
    EXPECT_EQ(refModeFromName(QStringLiteral("Embed")), RefMode::reference);
    EXPECT_EQ(refModeFromName(QStringLiteral("embed")), RefMode::embed);
    for (RefPreview p : {RefPreview::title, RefPreview::snippet, RefPreview::full})
        EXPECT_EQ(refPreviewFromName(refPreviewName(p)), p);
}

}  // namespace ref_model_test
