#include "export/converters/draft_to_export_converter.h"

#include "export/export_fixture.h"
#include "support/coro.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

#include <QtCore/QDir>
#include <QtCore/QFile>

#include <algorithm>

namespace draft_to_export_test {

using namespace export_fixture;

struct Converted {
    ExportDocument doc;
    std::shared_ptr<FakeVault> vault;
    QList<InkCanvasAttrs> drawn;
};

std::shared_ptr<FakeVault> fixtureVault() { return everyBlockVault(); }

Converted convertFixture(bool withRasterizer, bool resolve = true, bool pageInk = true) {
    Converted out;
    out.vault = fixtureVault();
    const ExportContext context = contextFor(out.vault, {QStringLiteral("n1")}, ExportFormat::markdownFolder);
    auto resolver = std::make_shared<ResourceResolver>(context.resolveResource);
    InkCanvasRasterizer rasterizer;
    if (withRasterizer) {
        rasterizer = [&out](InkCanvasAttrs attrs, std::optional<QByteArray> strokes) -> QCoro::Task<std::optional<QByteArray>> {
            out.drawn.append(attrs);
            EXPECT_EQ(strokes.value_or(QByteArray()), QByteArrayLiteral("QVINK-strokes"));
            co_return fixtureBytes(QStringLiteral("photo.png"));
        };
    }
    DraftToExportConverter converter(resolver, true, rasterizer);
    const Json primary = fixtureJson(QStringLiteral("every_block.primary.json"));
    ExportMetadata meta;
    meta.title = QStringLiteral("Every block");
    meta.coverImageId = QStringLiteral("cover.png");
    out.doc = coro::waitFor(converter.convert(primary, pageInk, meta, QStringLiteral("n1"), resolve));
    return out;
}

// The expected document was worked out by hand from the stored note, block
// by block; on a difference the test writes what came out beside it.
TEST(DraftToExportConverter, EveryStoredBlockKindBecomesItsExpectedDocument) {
    const Converted c = convertFixture(true);
    const Json actual = documentJson(c.doc);
    const Json expected = fixtureJson(QStringLiteral("every_block.expected.json"));
    if (actual != expected) {
        QFile out(QDir::temp().filePath(QStringLiteral("every_block.actual.json")));
        if (out.open(QIODevice::WriteOnly)) out.write(json::dumpPretty(actual));
        ADD_FAILURE() << "written to " << out.fileName().toStdString();
    }
    const Json& blocks = actual.at("blocks");
    const Json& expectedBlocks = expected.at("blocks");
    EXPECT_EQ(blocks.size(), expectedBlocks.size());
    for (size_t i = 0; i < std::min(blocks.size(), expectedBlocks.size()); ++i) {
        EXPECT_EQ(jsonText(blocks[i]), jsonText(expectedBlocks[i])) << "block " << i;
    }
    for (const char* key : {"noteId", "resources", "decorations", "editor"}) {
        EXPECT_EQ(jsonText(actual.at(key)), jsonText(expected.at(key))) << key;
    }

    // Page ink: the blob's bytes and no place among the resources.
    ASSERT_TRUE(c.doc.hasPageInk());
    EXPECT_EQ(*c.doc.pageInkBytes, QByteArrayLiteral("QVINK-page"));
    EXPECT_FALSE(c.doc.resources.contains(QStringLiteral("ink-page")));
    // The ink canvas was drawn once at the size its settings give.
    ASSERT_EQ(c.drawn.size(), 1);
    EXPECT_DOUBLE_EQ(c.drawn.first().width, 640.7);
    EXPECT_DOUBLE_EQ(c.drawn.first().height, 1500);
}

TEST(DraftToExportConverter, LoadsEachResourceOnceInDocumentOrder) {
    const Converted c = convertFixture(true);
    const QStringList expected = {
        QStringLiteral("n1:cell pic.png"),   QStringLiteral("n1:photo.png"),      QStringLiteral("n1:photo"),
        QStringLiteral("n1:anim%20file"),    QStringLiteral("n1:lossy.webp"),     QStringLiteral("n1:lossless.webp"),
        QStringLiteral("n1:../../alpha.webp"), QStringLiteral("n1:https://example.org/gone.png"),
        QStringLiteral("n1:report.pdf"),     QStringLiteral("n1:strokes-1"),      QStringLiteral("n1:ink-page"),
        QStringLiteral("n1:cover.png")};
    EXPECT_EQ(c.vault->resolved, expected);
}

TEST(DraftToExportConverter, WithoutResolvingOrInkCodeTheInkCanvasStaysAsStored) {
    for (const bool resolve : {true, false}) {
        const Converted c = convertFixture(false, resolve, false);
        const auto ink = std::find_if(c.doc.blocks.begin(), c.doc.blocks.end(),
                                      [](const ExportBlock& b) { return b.id == u"ink"; });
        ASSERT_NE(ink, c.doc.blocks.end());
        EXPECT_EQ(ink->type, ExportBlockType::inkCanvas);
        EXPECT_FALSE(ink->resourceId().has_value());
        EXPECT_EQ(ink->attrs["width"], 640);
        EXPECT_EQ(ink->attrs["height"], 1500);
        EXPECT_FALSE(c.doc.hasPageInk());
        if (!resolve) {
            EXPECT_TRUE(c.vault->resolved.isEmpty());
            EXPECT_TRUE(c.doc.resources.isEmpty());
        }
    }
}

ExportDocument convertText(std::string_view primary, bool resolve = false) {
    auto vault = std::make_shared<FakeVault>();
    const ExportContext context = contextFor(vault, {QStringLiteral("n")}, ExportFormat::markdownFolder);
    DraftToExportConverter converter(std::make_shared<ResourceResolver>(context.resolveResource), true);
    return coro::waitFor(converter.convert(parseJson(primary), true, ExportMetadata(), QStringLiteral("n"), resolve));
}

TEST(DraftToExportConverter, NumbersOrderedItemsByIndent) {
    struct Case {
        const char* name;
        std::string_view items;  // blocks in order: "o<indent>", "u<indent>", "p", "t"
        QList<std::optional<int>> numbers;
    };
    const QList<Case> cases = {
        {"indents 0 1 1 0", "o0 o1 o1 o0", {1, 1, 2, 2}},
        {"an unordered item restarts", "o0 u0 o0", {1, std::nullopt, 1}},
        {"a paragraph does not", "o0 p o0", {1, std::nullopt, 2}},
        {"a task does not", "o0 t o0", {1, std::nullopt, 2}},
        {"deeper numbers are dropped", "o0 o1 o0 o1", {1, 1, 2, 1}},
        {"an unordered item keeps shallower ones", "o0 o1 u1 o1 o0", {1, 1, std::nullopt, 1, 2}},
    };
    for (const Case& c : cases) {
        Json root = Json::array();
        Json blocks = Json::object();
        int i = 0;
        for (const QString& item : QString::fromLatin1(c.items.data(), qsizetype(c.items.size())).split(u' ')) {
            const std::string id = "b" + std::to_string(i++);
            Json b = Json::object();
            b["content"] = Json::object({{"text", id}});
            if (item.startsWith(u'o') || item.startsWith(u'u')) {
                b["type"] = "list_item";
                b["attrs"] = Json::object({{"indent", item.mid(1).toInt()}});
                if (item.startsWith(u'o')) b["attrs"]["list_type"] = "ordered";
            } else {
                b["type"] = item == u"t" ? "todo_item" : "paragraph";
            }
            root.push_back(id);
            blocks[id] = b;
        }
        Json primary = Json::object({{"doc", Json::object({{"root", root}, {"blocks", blocks}})}});
        const ExportDocument doc = convertText(jsonText(primary));
        QList<std::optional<int>> numbers;
        for (const ExportBlock& b : doc.blocks) numbers.append(b.listNumber);
        EXPECT_EQ(numbers, c.numbers) << c.name;
    }
}

TEST(DraftToExportConverter, ANoteWithoutBlocksKeepsItsDecorationsAndGeometry) {
    const ExportDocument doc = convertText(
        R"({"meta": {"decorations": [{"id": "d"}], "_export_editor_page_h_px": 1000, "page_ink_blob_id": "x"}})");
    EXPECT_TRUE(doc.blocks.isEmpty());
    EXPECT_EQ(doc.decorations.size(), 1);
    EXPECT_EQ(doc.editorPageHeightPx, 1000);
    EXPECT_FALSE(doc.hasPageInk());

    const ExportDocument onlyRaw = convertText(
        R"({"doc": {"root": ["_raw_md"], "blocks": {"_raw_md": {"type": "raw", "content": {"raw": "# x"}}}}})");
    EXPECT_TRUE(onlyRaw.blocks.isEmpty());

    const ExportDocument twice = convertText(
        R"({"doc": {"root": ["a", "a"], "blocks": {"a": {"type": "list_item", "attrs": {"list_type": "ordered"}}}}})");
    ASSERT_EQ(twice.blocks.size(), 2);
    EXPECT_EQ(twice.blocks[1].listNumber, 2);
}

TEST(DraftToExportConverter, AValueOfTheWrongKindFailsTheNote) {
    for (const std::string_view bad : {
             std::string_view(R"({"doc": {"root": ["h"], "blocks": {"h": {"type": "heading", "attrs": {"level": "2"}}}}})"),
             std::string_view(R"({"doc": {"root": ["p"], "blocks": {"p": {"type": "paragraph", "content": "text"}}}})"),
             std::string_view(R"({"doc": {"root": ["p"], "blocks": {"p": {"type": "paragraph", "content": {"text": "ab", "spans": [{"kind": "bold", "start": "0", "end": 1}]}}}}})"),
             std::string_view(R"({"doc": {"root": ["p"], "blocks": {"p": {"type": "paragraph", "content": {"text": "ab", "spans": [{"kind": "link", "start": 0, "end": 1, "data": 5}]}}}}})"),
             std::string_view(R"({"doc": {"root": "p"}})"),
         }) {
        EXPECT_THROW(convertText(bad), TypeError) << bad;
    }
}

TEST(DraftToExportConverter, ExtractsResourceIdsFromImageUrls) {
    EXPECT_EQ(DraftToExportConverter::extractResourceId(QStringLiteral("att://a%20b.png")), QStringLiteral("a b.png"));
    EXPECT_EQ(DraftToExportConverter::extractResourceId(QStringLiteral("attachment://a%2Fb")), QStringLiteral("a/b"));
    EXPECT_EQ(DraftToExportConverter::extractResourceId(QStringLiteral("qv://asset/a%20b")), QStringLiteral("a%20b"));
    EXPECT_EQ(DraftToExportConverter::extractResourceId(QStringLiteral("https://x.org/a.png")),
              QStringLiteral("https://x.org/a.png"));
}

}  // namespace draft_to_export_test
