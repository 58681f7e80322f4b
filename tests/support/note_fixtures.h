#pragma once
// Note metadata with every field a primary document carries set to a value
// that differs from its default.
#include "models/note_model.h"
#include "support/json_text.h"

namespace note_test {

// Every field a primary document carries (the index record carries task
// status, priority and reminder times).
inline NoteMeta everyField() {
    NoteMeta m(QStringLiteral("Full note"));
    m.aliases = {QStringLiteral("Alias one"), QStringLiteral("第二")};
    m.pinned = true;
    m.kind = NoteKind::task;
    m.hidden = true;
    m.hasNp = true;
    m.createdMs = 1'600'000'000'000;
    m.updatedMs = 1'700'000'000'123;
    m.headerPresetId = QStringLiteral("");
    m.subtitle = QStringLiteral("Sub");
    m.authorLine = QStringLiteral("By me");
    m.abstractText = QStringLiteral("Short");
    m.coverImageId = QStringLiteral("cover.png");
    m.customPresetId = QStringLiteral("custom");
    m.dropCapEnabled = true;
    m.titleAlign = QStringLiteral("center");
    m.pageZoom = 1.25;
    m.dueDateMs = 1'800'000'000'000;
    m.aiTopic = parseJson(R"({"override":"work","score":0.5})");
    m.isDeck = true;
    NoteStyleOverride style;
    style.fontSize = 18.0;
    style.paperColorHex = QStringLiteral("#FFF8E1");
    m.styleOverride = style;
    Decoration d;
    d.id = QStringLiteral("d1");
    d.kind = DecorationKind::stickyNote;
    d.resourceId = QStringLiteral("res");
    d.anchor = {QStringLiteral("b1"), AnchorRelation::after, 3.5, -2};
    d.transform = {1.5, 10, 2, 0.8};
    d.locked = true;
    d.extras = parseJson(R"({"sha256":"ab"})");
    m.decorations = QList<Decoration>{d};
    m.pageInkBlobId = QStringLiteral("ink-1");
    PageInkAnchors anchors;
    anchors.insert(42, {QStringLiteral("b1"), 12.5});
    anchors.insert(7, {QStringLiteral("b2"), -1});
    m.pageInkAnchors = anchors;
    TagAssignment a = TagAssignment::userStatic(QStringLiteral("t1"), 99);
    TagAssignment b = TagAssignment::userStatic(QStringLiteral("t2"), 98);
    b.kind = TagKind::dynamic;
    b.source = TagSource::ai;
    b.visibility = TagVisibility::private_;
    b.confidence = 0.75;
    b.evidence = QStringLiteral("model");
    TagPolicy policy;
    policy.maxTags = 5;
    policy.allowMultiParent = true;
    m.tagsV2 = NoteTags{{a, b}, policy, Json::object()};
    return m;
}

}  // namespace note_test
