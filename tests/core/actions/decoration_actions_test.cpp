#include "action_fixture.h"
#include "core/actions/decoration_action_params.h"
#include "core/agent_api/injected_content_sanitizer.h"
#include "core/sticker/material_library_service.h"
#include "foundation/crypto/crypto_core.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_blob_store.h"
#include "support/ai_fakes.h"
#include "support/ai_test_server.h"
#include "support/image_bytes.h"

#include <set>

namespace decoration_actions_test {

using namespace action_test;
using namespace decoration_params;

TEST(DecorationParamsTest, AnchorsTransformsAndExtrasAreCheckedOrRefused) {
    struct AnchorCase {
        const char* json;
        QString message;  // empty: accepted
    };
    const QList<AnchorCase> anchors = {
        {R"({"rel":"after"})", "anchor.rel=\"after\" requires a blockId."},
        {R"({"rel":"free"})", ""},
        {R"({"rel":"before","blockId":null,"block_id":"b1"})", ""},
        {R"({"rel":"before","blockId":"b 1"})", "anchor.blockId contains illegal characters."},
        {R"({"rel":"free","blockId":"b1"})", "anchor.rel=\"free\" must not have a blockId."},
        {R"({"rel":"inside","blockId":"b1"})", "anchor.rel must be one of: before, after, overlay, free."},
        {R"({"rel":"free","dx":"12"})", ""},
        {R"({"rel":"free","dx":1000000})", ""},
        {R"({"rel":"free","dy":1000000.5})", "anchor.dy must be a finite number within ±1000000.0."},
        {R"(null)", "anchor must be an object."},
    };
    for (const AnchorCase& c : anchors) {
        const auto [anchor, message] = parseAnchor(parseJson(c.json));
        EXPECT_EQ(message.value_or(QString()), c.message) << c.json;
        EXPECT_EQ(anchor.has_value(), c.message.isEmpty()) << c.json;
    }
    EXPECT_EQ(parseAnchor(Json{{"rel", "after"}, {"blockId", std::string(201, 'b')}}).second.value_or(QString()),
              "anchor.blockId length must be in (0, 200].");
    EXPECT_EQ(parseAnchor(parseJson(R"({"rel":"before","block_id":"b1"})")).first->blockId, QStringLiteral("b1"));
    EXPECT_EQ(parseAnchor(parseJson(R"({"rel":"free","dx":"12"})")).first->dx, 0.0);

    const DecorationTransform defaults = *parseTransform(Json::object()).second;
    EXPECT_EQ(defaults, DecorationTransform());
    const DecorationTransform clamped = *parseTransform(parseJson(R"({"scale":50,"opacity":0,"z_index":3,"zIndex":null})")).second;
    EXPECT_EQ(clamped.scale, 20.0);
    EXPECT_EQ(clamped.opacity, 0.15);
    EXPECT_EQ(clamped.zIndex, 3);
    EXPECT_EQ(parseTransform(parseJson(R"({"zIndex":2.7})")).second->zIndex, 2);
    EXPECT_EQ(parseTransform(parseJson(R"({"zIndex":"3"})")).first.value_or(QString()), "transform.zIndex must be an integer.");
    EXPECT_FALSE(parseTransform(Json()).second);

    EXPECT_EQ(validateExtras(parseJson(R"({"":1})")).first.value_or(QString()), "extras key length must be in (0, 64].");
    Json fits = Json{{"k", std::string(4096 - 8, 'x')}};  // {"k":"…"} is 8 bytes around the text
    EXPECT_FALSE(validateExtras(fits).first);
    fits["k"] = std::string(4096 - 7, 'x');
    EXPECT_EQ(validateExtras(fits).first.value_or(QString()), "extras serialized size (4097 bytes) exceeds max (4096).");

    EXPECT_EQ(mergeStickerDefaults("sticky-note-pink", std::nullopt),
              parseJson(R"({"pack_id":"builtin.stickyNotes","bg_color":"#F8BBD0","text_color":"#212121","text":""})"));
    EXPECT_EQ((*mergeStickerDefaults("sticky-note-pink", parseJson(R"({"text":"hi"})")))["text"], "hi");
    EXPECT_EQ(mergeStickerDefaults("sticker-heart", std::nullopt), parseJson(R"({"tint_color":"#E53935","pack_id":"builtin.stickers"})"));
    EXPECT_FALSE(mergeStickerDefaults("att-unknown", std::nullopt));
    EXPECT_TRUE(validateKind("Sticker"));
    EXPECT_FALSE(validateKind("sticky_note"));
    EXPECT_EQ(generateDecorationId().size(), 41);

    // A user sticker's id names a library file: only "user-" + a canonical UUID passes.
    EXPECT_FALSE(validateResourceId("user-123e4567-e89b-12d3-a456-426614174000"));
    for (const char* hostile : {"user-..", "user-x", "user-123E4567-E89B-12D3-A456-426614174000", "user-123e4567-e89b-12d3-a456-4266141740001"}) {
        EXPECT_TRUE(validateResourceId(QString::fromLatin1(hostile))) << hostile;
    }
    EXPECT_FALSE(validateResourceId("sticker-heart"));
}

TEST(CanvasSanitizerTest, DangerousMarkupAndForeignEmbedsAreRemoved) {
    EXPECT_EQ(stripDangerous("a<script>alert(1)</script>b<IFRAME src=x>c<img src=x onerror=\"go()\">"), "abc<img src=x >");
    EXPECT_EQ(stripDangerous("<style>p{}</style><embed src=x/>kept <b>bold</b>"), "kept <b>bold</b>");
    Json canvas = parseJson(R"({"nodes":[{"id":"1","label":"<form>x</form>ok"},{"id":"2","type":"web_embed","url":" https://a.b"}],
                               "edges":[{"from":"1","to":"2","label":"<script>x</script>rel"}]})");
    sanitizeInjectedCanvasInPlace(canvas);
    EXPECT_EQ(canvas["nodes"][0]["label"], "ok");
    EXPECT_EQ(canvas["nodes"][1]["url"], " https://a.b") << "the url is checked trimmed and kept as it was";
    EXPECT_EQ(canvas["edges"][0]["label"], "rel");
    Json bad = parseJson(R"j({"nodes":[{"type":"web_embed","url":"javascript:alert(1)"}],"edges":[]})j");
    EXPECT_THROW(sanitizeInjectedCanvasInPlace(bad), StateError);
}

class DecorationActionsTest : public ActionFixture {
protected:
    Json storedDecorations(const QString& id) {
        const Json meta = stored(id)["meta"];
        return meta.contains("decorations") ? meta["decorations"] : Json();
    }
};

TEST_F(DecorationActionsTest, AddUpdateMoveRemoveAndUndoRoundTrip) {
    const QString id = makeNote("Plan", {"first"});
    QList<QPair<QString, int>> told;
    WorkspaceContext ctx = openOn(id);
    ctx.callbacks.applyDecorations = [&told](QString noteId, QList<Decoration> list) { told << qMakePair(noteId, int(list.size())); };

    EXPECT_EQ(run("decoration.list", Json::object()).message.value_or(QString()), "noteId is required (and no current note in context).");
    EXPECT_EQ((*run("decoration.list", Json::object(), ctx).data)["count"], 0);
    EXPECT_EQ(run("decoration.add", parseJson(R"({"kind":"Sticker","resourceId":"sticker-heart","anchor":{"rel":"free"}})"), ctx)
                  .message.value_or(QString()),
              "Invalid kind \"Sticker\". Must be one of: sticker, tape, stamp, sticky_note.");
    EXPECT_TRUE(storedDecorations(id).is_null()) << "a refused call writes nothing";

    const ActionResult added = run("decoration.add",
                                   parseJson(R"({"kind":"sticker","resourceId":"sticker-heart","anchor":{"rel":"after","blockId":"p0"}})"), ctx);
    ASSERT_TRUE(added.success) << qPrintable(added.message.value_or(QString()));
    const std::string decoId = (*added.data)["decorationId"];
    const Json one = storedDecorations(id);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0]["extras"], parseJson(R"({"tint_color":"#E53935","pack_id":"builtin.stickers"})"));
    EXPECT_EQ(one[0]["anchor"], parseJson(R"({"block_id":"p0","rel":"after","dx":0.0,"dy":0.0})"));

    const Json update = Json{{"decorationId", decoId}, {"patch", parseJson(R"({"transform":{"scale":2},"clearExtras":true,"extras":{"a":1}})")}};
    EXPECT_EQ(run("decoration.update", update, ctx).message.value_or(QString()), "Decoration updated (transform, extras (cleared)).");
    EXPECT_FALSE(storedDecorations(id)[0].contains("extras"));
    EXPECT_EQ(storedDecorations(id)[0]["transform"]["scale"], 2.0);
    EXPECT_EQ(run("decoration.update", Json{{"decorationId", decoId}, {"patch", parseJson(R"({"kind":"tape"})")}}, ctx)
                  .message.value_or(QString()),
              "patch key \"kind\" is not allowed. id/kind/resourceId are immutable. Allowed: anchor, transform, extras, clearExtras.");
    EXPECT_EQ(run("decoration.update", Json{{"decorationId", decoId}, {"patch", parseJson(R"({"anchor":null})")}}, ctx)
                  .message.value_or(QString()),
              "anchor must be an object.");
    EXPECT_EQ(run("decoration.update", Json{{"decorationId", decoId}, {"patch", Json::object()}}, ctx).message.value_or(QString()),
              "Decoration updated ().");
    EXPECT_EQ(run("decoration.move", Json{{"decorationId", decoId}, {"newAnchor", parseJson(R"({"rel":"free","dx":5})")}}, ctx)
                  .message.value_or(QString()),
              "Decoration moved.");
    EXPECT_EQ(storedDecorations(id)[0]["anchor"]["rel"], "free");
    EXPECT_EQ(run("decoration.remove", parseJson(R"({"decorationId":"nope"})"), ctx).message.value_or(QString()),
              "Decoration not found: nope");

    // Undo puts back each list before its change: the move, the empty patch, the update.
    ASSERT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_EQ(storedDecorations(id)[0]["anchor"]["rel"], "after");
    ASSERT_TRUE(runSync(executor.undoLastAction()));
    ASSERT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_EQ(storedDecorations(id)[0]["extras"]["tint_color"], "#E53935");

    EXPECT_EQ(run("decoration.remove", Json{{"decorationId", decoId}}, ctx).message.value_or(QString()), "Decoration removed.");
    EXPECT_FALSE(stored(id)["meta"].contains("decorations")) << "removing the last one drops the key";
    ASSERT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_EQ(storedDecorations(id).size(), 1u);
    ASSERT_TRUE(runSync(executor.undoLastAction()));
    EXPECT_FALSE(stored(id)["meta"].contains("decorations")) << "undoing the add restores the note without any";
    EXPECT_EQ(told.size(), 5) << "undo changes only the stored note";
}

TEST_F(DecorationActionsTest, AddingALibraryStickerCopiesItsPictureIntoTheVaultFirst) {
    MaterialLibraryService& library = MaterialLibraryService::instance();
    ASSERT_TRUE(runSync(library.init()));
    QImage image(6, 6, QImage::Format_ARGB32);
    image.fill(0xFF22AA66);
    const AddPngResult added = runSync(library.addPng(test_images::encode(image, "PNG")));
    ASSERT_TRUE(added.item) << qPrintable(added.error.value_or(QString()));
    const QString resourceId = added.item->resourceId;
    const std::optional<QByteArray> bytes = runSync(library.readBytes(resourceId));
    ASSERT_TRUE(bytes);
    const QString id = makeNote("Trip", {"day one"});
    const ActionResult r = run("decoration.add",
                               Json{{"noteId", json::toStd(id)}, {"kind", "sticker"}, {"resourceId", json::toStd(resourceId)},
                                    {"anchor", Json{{"rel", "free"}}}});
    ASSERT_TRUE(r.success) << qPrintable(r.message.value_or(QString()));
    const Json one = storedDecorations(id);
    ASSERT_EQ(one.size(), 1u);
    const std::string hash = crypto_core::sha256Hex(*bytes).toStdString();
    EXPECT_EQ(one[0]["extras"]["sha256"], hash) << "the note names the vault copy";
    VaultBlobStore blobs = EncryptedRepo::to()->blobs();
    EXPECT_EQ(runSync(blobs.readDecorationBlob(json::toQ(hash))), bytes);
    // A library id this machine lacks is placed as it is: nothing to copy.
    const ActionResult unknown = run("decoration.add",
                                     Json{{"noteId", json::toStd(id)}, {"kind", "sticker"},
                                          {"resourceId", "user-00000000-0000-4000-8000-000000000000"}, {"anchor", Json{{"rel", "free"}}}});
    ASSERT_TRUE(unknown.success);
    EXPECT_FALSE(storedDecorations(id)[1].contains("extras") && storedDecorations(id)[1]["extras"].contains("sha256"));
    EXPECT_TRUE(runSync(library.removeItem(resourceId)));
}

TEST_F(DecorationActionsTest, SuggestAndGenerateDefaults) {
    const QString id = makeNote("Sprint", {"Finish the urgent deadline items"});
    const ActionResult many = run("decoration.suggest", Json{{"noteId", json::toStd(id)}, {"maxN", 50}});
    EXPECT_EQ((*many.data)["count"], 10);
    const ActionResult text = run("decoration.suggest", Json{{"noteId", json::toStd(id)}, {"maxN", "5"}});
    EXPECT_EQ((*text.data)["count"], 3);
    // "urgent" lifts the flag and the urgent stamp above every other entry.
    const std::set<std::string> top = {(*text.data)["suggestions"][0]["resourceId"].get<std::string>(),
                                       (*text.data)["suggestions"][1]["resourceId"].get<std::string>()};
    EXPECT_EQ(top, (std::set<std::string>{"sticker-flag", "stamp-urgent"}));
    EXPECT_EQ((*run("decoration.suggest", Json{{"noteId", json::toStd(id)}, {"maxN", 0}}).data)["count"], 1);
    EXPECT_EQ(run("decoration.suggest", parseJson(R"({"noteId":"current"})")).message.value_or(QString()), "Note not found: current");

    EXPECT_EQ(run("decoration.generate", parseJson(R"({"prompt":"cat","count":5})")).message.value_or(QString()),
              "AI service is not configured.");
    EXPECT_EQ(previews("decoration.generate", parseJson(R"({"prompt":" cat ","count":"7"})")),
              qMakePair(QStringLiteral("Generate 4 transparent PNG sticker(s) for \"cat\" and store them in My Library."),
                        QStringLiteral("为「cat」生成 4 张透明背景贴纸并存入\"我的库\"。")));
}

TEST_F(DecorationActionsTest, SuggestSendsTheModelAnOpenNotesTextButNeverAPasswordProtectedOnes) {
    auto provider = std::make_shared<FakeAiProvider>();
    provider->result.text = QStringLiteral(R"({"suggestions":[{"resourceId":"stamp-paid","reason":"Paid"}]})");
    ScopedFakeAiProvider ai(provider);
    const QString open = makeNote("Bills", {"The invoice is settled"});
    const ActionResult asked = run("decoration.suggest", Json{{"noteId", json::toStd(open)}, {"maxN", 1}});
    ASSERT_EQ(provider->requests.size(), 1);
    EXPECT_TRUE(provider->requests[0].userPrompt.contains(QStringLiteral("The invoice is settled")));
    EXPECT_EQ((*asked.data)["suggestions"][0]["resourceId"], "stamp-paid");
    const QString locked = makeNote("Diary", {"An urgent secret"});
    runSync(repo->notePasswords().setNotePassword(locked, QStringLiteral("np")));
    // Its text stays here: the agent cannot read it without the note's password.
    const ActionResult local = run("decoration.suggest", Json{{"noteId", json::toStd(locked)}, {"maxN", 10}});
    EXPECT_FALSE(local.success);
    EXPECT_EQ(provider->requests.size(), 1) << "the protected note's text went to the model";
}

TEST_F(DecorationActionsTest, GenerateAddsTheServersImagesOrSaysWhyNot) {
    MaterialLibraryService& library = MaterialLibraryService::instance();
    ASSERT_TRUE(runSync(library.init()));
    AiTestServer server;
    ASSERT_TRUE(server.listen());
    ScopedFakeAiProvider ai(std::make_shared<FakeAiProvider>(), server.openAiConfig());
    server.imageReplies << AiTestServer::imagesReply(3, 16, 900);
    const ActionResult made = run("decoration.generate", parseJson(R"({"prompt":" tiny owl ","count":4})"));
    ASSERT_TRUE(made.success);
    EXPECT_EQ(made.message.value_or(QString()), "Generated 3/4 sticker(s) into My Library.");
    EXPECT_EQ(*made.data, parseJson(R"({"requestedCount":4,"successCount":3,"fullSuccess":false})"));
    server.faults << AiServerFault{429, "{}"};
    const ActionResult refused = run("decoration.generate", parseJson(R"({"prompt":"owl","count":7})"));
    EXPECT_FALSE(refused.success);
    EXPECT_EQ(refused.message.value_or(QString()), "Generation failed: quota.");
    EXPECT_EQ(*refused.data, parseJson(R"({"errorToken":"quota","requestedCount":7,"successCount":0})"));
    for (const MaterialLibraryItem& item : runSync(library.listItems())) {
        if (item.displayName.startsWith(QStringLiteral("AI: tiny owl"))) EXPECT_TRUE(runSync(library.removeItem(item.resourceId)));
    }
}

}  // namespace decoration_actions_test
