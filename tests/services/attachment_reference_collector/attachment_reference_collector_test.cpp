#include "services/attachment_reference_collector/attachment_reference_collector.h"
#include "utils/errors.h"
#include "support/json_text.h"

#include <gtest/gtest.h>

namespace {

Json doc(const char* text) { return parseJson(text); }

QSet<QString> ids(std::initializer_list<const char*> list) {
    QSet<QString> out;
    for (const char* s : list) out.insert(QString::fromUtf8(s));
    return out;
}

}  // namespace

TEST(AttachmentUrlTest, OnlyAttachmentUrlsNameAttachments) {
    struct Case {
        const char* url;
        std::optional<QString> id;
    };
    const Case cases[] = {
        {"att://img%201.png?w=300", QStringLiteral("img 1.png")},
        {"attachment://x", QStringLiteral("x")},
        {"att://%E5%9B%BE.png", QString::fromUtf8("图.png")},
        {"att://100%.png", QStringLiteral("100%.png")},  // does not decode: kept as it is
        {"att://%FF.png", QStringLiteral("%FF.png")},    // not UTF-8 once decoded
        {"att://a+b.png", QStringLiteral("a+b.png")},
        {"att://", std::nullopt},
        {"att://?w=1", std::nullopt},
        {"https://example.com/a.png", std::nullopt},
        {"ATT://x", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(attachmentIdFromUrl(QString::fromUtf8(c.url)), c.id) << c.url;
}

TEST(AttachmentReferenceCollectorTest, BlocksLinksAndMetaNameTheirAttachments) {
    const Json d = doc(R"({
      "format": "qvnote.primary",
      "doc": {"root": ["b1"], "blocks": {
        "b1": {"type": "asset", "attrs": {"resource_id": "file.pdf"}},
        "b2": {"type": "asset_block", "attrs": {"resource_id": "other.zip"}},
        "b3": {"type": "image", "content": {"resource_id": "pic.png", "url": "att://ignored.png"}},
        "b4": {"type": "image", "content": {"resource_id": "", "url": "att://img%201.png?w=300"}},
        "b5": {"type": "image", "content": {"url": "https://example.com/x.png"}},
        "b6": {"type": "ink_canvas", "attrs": {"stroke_blob_id": "ink_1"}},
        "b7": {"type": "paragraph", "content": {"text": "see", "spans": [
          {"kind": "link", "data": {"url": "attachment://linked.txt"}},
          {"type": "link", "data": {"url": "att://typed.txt"}},
          {"kind": "bold", "data": {"url": "att://not-a-link.txt"}},
          {"kind": "link", "data": {"url": "https://example.com"}},
          "not an object"
        ]}},
        "b8": "not an object",
        "b9": {"type": "asset", "attrs": {"resource_id": ""}}
      }},
      "meta": {"cover_image_id": "cover.jpg", "page_ink_blob_id": "page_ink"}
    })");
    EXPECT_EQ(collectReferencedAttachmentIds(d),
              ids({"file.pdf", "other.zip", "pic.png", "img 1.png", "ink_1", "linked.txt", "typed.txt", "cover.jpg",
                   "page_ink"}));

    EXPECT_EQ(collectReferencedAttachmentIds(doc(R"({"meta": {"cover_image_id": "", "page_ink_blob_id": "p"}})")),
              ids({"p"}));
    EXPECT_TRUE(collectReferencedAttachmentIds(doc(R"({"doc": {"root": []}})")).isEmpty());
}

TEST(AttachmentReferenceCollectorTest, ValuesOfTheWrongKindFailTheWholeCall) {
    for (const char* text : {
             R"({"doc": []})",
             R"({"doc": {"blocks": []}})",
             R"({"doc": {"blocks": {"b": {"type": "asset", "attrs": "x"}}}})",
             R"({"doc": {"blocks": {"b": {"type": "asset", "attrs": {"resource_id": 5}}}}})",
             R"({"doc": {"blocks": {"b": {"content": {"spans": {}}}}}})",
             R"({"doc": {"blocks": {"b": {"content": {"spans": [{"kind": "link", "data": "x"}]}}}}})",
             R"({"meta": "x"})",
             R"({"meta": {"cover_image_id": 1}})",
         }) {
        EXPECT_THROW(collectReferencedAttachmentIds(doc(text)), TypeError) << text;
    }
}
