// The note header and links footer in the pane's rich editor, the header's
// fields, the cover image's imports, the drop cap and the page zoom.
#include "editor_pane_fixture.h"
#include "widgets/editor_pane/editor_pane_toolbox.h"
#include "widgets/editor_pane/editor_pane_header.h"
#include "widgets/editor_pane/editor_pane_cover.h"
#include "widgets/editor_pane/editor_pane_links_tab.h"

#include "core/secure_temp_manager/secure_temp_manager.h"
#include "services/enc_store/vault_attachments.h"
#include "support/link_index.h"
#include "support/loopback_http_server.h"
#include "core/derived/derived_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "widgets/rich_doc_editor/rich_doc_editor_state.h"
#include "widgets/toolbox/tabs/links_tab.h"
#include "widgets/toolbox/toolbox_controller.h"
#include "widgets/virtual_blocks/note_footer_builder.h"
#include "widgets/virtual_blocks/note_header_builder.h"
#include "widgets/editor_pane/editor_pane_page.h"
#include "widgets/editor_pane/editor_pane_pen.h"
#include "widgets/editor_pane/editor_pane_binding.h"
#include "widgets/rich_doc_editor/rich_doc_editor_virtual_header.h"

#include <QtCore/QBuffer>
#include <QtCore/QDirIterator>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>

namespace editor_pane_header_test {

using namespace editor_pane_test;

QByteArray pngBytes() {
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::darkGreen);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Every file below `dir`, folders left out.
QStringList filesBelow(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << it.next();
    return out;
}

class EditorPaneHeaderTest : public EditorPaneTest {
protected:
    EditorPaneState& mountWith(std::shared_ptr<NoteEntry> note, const std::function<void(EditorPaneArgs&)>& edit) {
        EditorPaneArgs a = argsFor(std::move(note));
        edit(a);
        panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        runSync(pane.load());
        frame(pane);
        return pane;
    }

    const blocks::NoteHeaderNode* shownHeader(EditorPaneState& pane) {
        const auto& nodes = editorOf(pane).document()->nodes();
        if (nodes.isEmpty()) return nullptr;
        return dynamic_cast<const blocks::NoteHeaderNode*>(nodes.first().get());
    }

    Json storedMeta(const QString& id) {
        store->clearAllPrimaryJsonCache();
        const std::optional<Json> doc = runSync(repo->readPrimaryJson(id));
        return doc ? (*doc)["meta"] : Json();
    }
};

TEST_F(EditorPaneHeaderTest, ModernLayoutShowsHeaderFirstAndFooterLastClassicShowsNeither) {
    auto note = newNote(QStringLiteral("Trip"), {QStringLiteral("first"), QStringLiteral("second")});
    note->meta().setTags({QStringLiteral("travel")});
    EditorPaneState& modern = mount(note);
    RichDocEditorState& s = editorOf(modern);
    ASSERT_GE(s.document()->nodes().size(), 4);
    const blocks::NoteHeaderNode* header = shownHeader(modern);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->title(), QStringLiteral("Trip"));
    EXPECT_EQ(header->tags(), QStringList{QStringLiteral("travel")});
    EXPECT_EQ(header->noteId(), note->id());
    EXPECT_EQ(s.document()->nodes().last()->id(), blocks::kVirtualFooterId);
    ASSERT_EQ(s.params().virtualBlockBuilders.size(), 2);
    // The editor's header field menu reaches the same builder the pane keeps.
    ASSERT_NE(modern.part<EditorPaneHeader>()->headerBuilder(), nullptr);
    EXPECT_EQ(s.virtualHeader().headerBuilder(), modern.part<EditorPaneHeader>()->headerBuilder());
    // The header and footer never reach the stored text.
    EXPECT_EQ(modern.paragraphs(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));

    auto other = newNote(QStringLiteral("Plain"), {QStringLiteral("body")});
    EditorPaneState& classic = mountWith(other, [](EditorPaneArgs& a) { a.settings.editorLayoutMode = QStringLiteral("classic"); });
    RichDocEditorState& c = editorOf(classic);
    EXPECT_EQ(shownHeader(classic), nullptr);
    EXPECT_TRUE(c.params().virtualBlockBuilders.isEmpty());
    EXPECT_FALSE(c.params().footerNode);
    EXPECT_EQ(c.virtualHeader().headerBuilder(), nullptr);
}

TEST_F(EditorPaneHeaderTest, HeaderBuilderTakesMarginFamilyAndColoursFromTheSettings) {
    struct Case {
        const char* sizeMode;
        const char* density;
        const char* style;
        double windowWidth;
        std::optional<QString> family;
        double margin;
        std::optional<QString> expectedFamily;
    };
    const Case cases[] = {
        {"adaptive", "comfortable", "", 1000, QStringLiteral("System Default"), 40, std::nullopt},
        {"adaptive", "expanded", "academic", 1300, QStringLiteral("系统默认"), 60 * 1.2 * 1.3, std::nullopt},
        {"adaptive", "nonsense", "nonsense", 1000, QString(), 40, std::nullopt},
        {"fixed", "expanded", "academic", 1300, QStringLiteral("Serif"), 0, QStringLiteral("Serif")},
    };
    for (const Case& c : cases) {
        auto note = newNote(QStringLiteral("Margins"));
        if (*c.style) note->meta().headerPresetId = QString::fromLatin1(c.style);
        EditorPaneState& pane = mountWith(note, [&](EditorPaneArgs& a) {
            a.settings.pageSizeMode = QString::fromLatin1(c.sizeMode);
            a.settings.headerDensity = QString::fromLatin1(c.density);
            a.settings.editorFontFamily = c.family;
            a.settings.editorFontColorHex = QStringLiteral("#112233");
            a.paperColorHex = QStringLiteral("#FAFAF0");
        });
        const QList<docedit::BuilderPtr> builders = pane.part<EditorPaneHeader>()->buildVirtualBlockBuilders(c.windowWidth);
        ASSERT_EQ(builders.size(), 2);
        const auto* header = dynamic_cast<const NoteHeaderComponentBuilder*>(builders.first().get());
        const auto* footer = dynamic_cast<const NoteFooterComponentBuilder*>(builders.last().get());
        ASSERT_NE(header, nullptr);
        ASSERT_NE(footer, nullptr);
        EXPECT_NEAR(header->topMargin, c.margin, 1e-9) << c.sizeMode << c.density << c.style;
        EXPECT_EQ(header->fontFamily, c.expectedFamily) << c.sizeMode << c.density << c.style;
        EXPECT_EQ(header->paperColorHex, QStringLiteral("#FAFAF0"));
        EXPECT_EQ(header->fontColorHex, QStringLiteral("#112233"));
        EXPECT_EQ(footer->fontColorHex, QStringLiteral("#112233"));
    }
}

TEST_F(EditorPaneHeaderTest, FieldChangesRedrawTheHeaderAndReachTheStoredMetaOnlyWhenTheyChange) {
    auto note = newNote(QStringLiteral("Fields"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    const int before = contentChanges;

    pane.part<EditorPaneHeader>()->handleSubtitleChanged(QStringLiteral("A subtitle"));
    pane.part<EditorPaneHeader>()->handleAuthorLineChanged(QStringLiteral("Ann"));
    pane.part<EditorPaneHeader>()->handleTitleAlignChanged(QStringLiteral("center"));
    pane.part<EditorPaneHeader>()->handleHeaderStyleChanged(HeaderStyle::magazine);
    EXPECT_EQ(contentChanges, before + 4);
    const blocks::NoteHeaderNode* shown = shownHeader(pane);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->subtitle(), QStringLiteral("A subtitle"));
    EXPECT_EQ(shown->authorLine(), QStringLiteral("Ann"));
    EXPECT_EQ(shown->titleAlign(), QStringLiteral("center"));
    EXPECT_EQ(shown->headerStyle(), HeaderStyle::magazine);
    runSync(pane.flushSaveChainAsync());
    Json meta = storedMeta(note->id());
    EXPECT_EQ(meta.value("subtitle", std::string()), "A subtitle");
    EXPECT_EQ(meta.value("author_line", std::string()), "Ann");
    EXPECT_EQ(meta.value("title_align", std::string()), "center");
    EXPECT_EQ(meta.value("header_preset_id", std::string()), "magazine");

    // The same values again change nothing.
    const int settled = contentChanges;
    pane.part<EditorPaneHeader>()->handleSubtitleChanged(QStringLiteral("A subtitle"));
    pane.part<EditorPaneHeader>()->handleHeaderStyleChanged(HeaderStyle::magazine);
    pane.part<EditorPaneHeader>()->handleTitleAlignChanged(QStringLiteral("center"));
    EXPECT_EQ(contentChanges, settled);

    // "left" and empty texts are stored as absent.
    pane.part<EditorPaneHeader>()->handleTitleAlignChanged(QStringLiteral("left"));
    pane.part<EditorPaneHeader>()->handleSubtitleChanged(QString());
    EXPECT_EQ(note->meta().titleAlign, std::nullopt);
    EXPECT_EQ(note->meta().subtitle, std::nullopt);
    runSync(pane.flushSaveChainAsync());
    meta = storedMeta(note->id());
    EXPECT_FALSE(meta.contains("title_align"));
    EXPECT_FALSE(meta.contains("subtitle"));
    EXPECT_EQ(meta.value("author_line", std::string()), "Ann");

    // "left" on a note without an alignment is no change.
    auto plain = newNote(QStringLiteral("Plain"));
    EditorPaneState& other = mount(plain);
    const int quiet = contentChanges;
    other.part<EditorPaneHeader>()->handleTitleAlignChanged(QStringLiteral("left"));
    EXPECT_EQ(contentChanges, quiet);
}

// The header's title field commits a rename; a later rebuild of the editor's
// document (an undo, a table change) puts the header node back, which used to
// hold the title the note was opened with.
TEST_F(EditorPaneHeaderTest, ACommittedTitleSurvivesTheNextRebuildOfTheDocument) {
    auto note = newNote(QStringLiteral("Dec 19, 2026 10:01"), {QStringLiteral("body")});
    EditorPaneState& pane = mount(note);
    const NoteHeaderComponentBuilder* builder = pane.part<EditorPaneHeader>()->headerBuilder();
    ASSERT_NE(builder, nullptr);
    builder->callbacks.onTitleChanged(QStringLiteral("Garden Plans"));
    frame(pane);
    EXPECT_EQ(renames, QStringList{QStringLiteral("Dec 19, 2026 10:01 -> Garden Plans")});

    RichDocEditorState& s = editorOf(pane);
    QList<docedit::NodePtr> body;
    for (const auto& n : s.document()->nodes()) {
        if (!dynamic_cast<const blocks::NoteHeaderNode*>(n.get()) && !dynamic_cast<const blocks::NoteFooterNode*>(n.get()))
            body << n;
    }
    s.initEditorWithNodes(body);
    settle();
    const blocks::NoteHeaderNode* shown = shownHeader(pane);
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), QStringLiteral("Garden Plans"));
    EXPECT_EQ(pane.paragraphs(), QStringList{QStringLiteral("body")});
}

TEST_F(EditorPaneHeaderTest, FooterLinksOpenTheListedNoteOrNothing) {
    auto a = newNote(QStringLiteral("A"));
    auto b = newNote(QStringLiteral("B"));
    auto open = newNote(QStringLiteral("Open"));
    QList<std::shared_ptr<NoteEntry>> opened;
    EditorPaneState& pane = mountWith(open, [&](EditorPaneArgs& args) {
        args.allNotes = [a, b, open] { return QList<std::shared_ptr<NoteEntry>>{a, b, open}; };
        args.onOpenNote = [&opened](std::shared_ptr<NoteEntry> e) { opened << e; };
    });
    pane.part<EditorPaneHeader>()->openLinkedNote(b->id());
    pane.part<EditorPaneHeader>()->openLinkedNote(QStringLiteral("not-listed"));
    pane.part<EditorPaneHeader>()->openLinkedNote(QString());
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened.first(), b);

    // The footer's own taps go the same way.
    const auto* footer = dynamic_cast<const NoteFooterComponentBuilder*>(editorOf(pane).params().virtualBlockBuilders.last().get());
    ASSERT_NE(footer, nullptr);
    footer->callbacks.onOpenNote(QStringLiteral("missing"), QStringLiteral("Missing"));
    footer->callbacks.onOpenNoteAtBlock(a->id(), QStringLiteral("A"), QStringLiteral("blk"));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened.last(), a);
}

// Before the link index is loaded the footer still lists the notes whose
// wiki links name this one (it listed none).
TEST_F(EditorPaneHeaderTest, WithoutTheLinkIndexWikiLinksGiveTheIncomingLinks) {
    ASSERT_FALSE(DerivedService::instance().isInitialized());
    KnowledgeService knowledge;
    KnowledgeService::setInstance(&knowledge);
    auto linking = newNote(QStringLiteral("Linking"));
    auto open = newNote(QStringLiteral("Garden"));
    indexPlainTexts(knowledge, {linking, open}, {{linking->id(), QStringLiteral("see [[garden]]")}});
    EditorPaneState& pane = mountWith(open, [&](EditorPaneArgs& args) {
        args.allNotes = [linking, open] { return QList<std::shared_ptr<NoteEntry>>{linking, open}; };
    });
    const QList<blocks::BacklinkEntry> incoming = pane.part<EditorPaneHeader>()->incomingBacklinks();
    const int count = pane.part<EditorPaneHeader>()->buildHeaderNode()->fields().backlinkCount;
    KnowledgeService::setInstance(nullptr);
    ASSERT_EQ(incoming.size(), 1);
    EXPECT_EQ(incoming.first().noteId, linking->id());
    EXPECT_EQ(incoming.first().title, QStringLiteral("Linking"));
    EXPECT_TRUE(incoming.first().exists);
    EXPECT_EQ(count, 1);
}

// A note that links here, indexed after this one opened (a save a busy
// machine makes late): the open header's badge and the footer follow it.
TEST_F(EditorPaneHeaderTest, ALinkIndexedAfterTheNoteOpenedReachesTheHeaderAndFooter) {
    ASSERT_FALSE(DerivedService::instance().isInitialized());
    KnowledgeService knowledge;
    KnowledgeService::setInstance(&knowledge);
    auto linking = newNote(QStringLiteral("Linking"));
    auto open = newNote(QStringLiteral("Garden"));
    EditorPaneState& pane = mountWith(open, [&](EditorPaneArgs& args) {
        args.allNotes = [linking, open] { return QList<std::shared_ptr<NoteEntry>>{linking, open}; };
    });
    const auto shownFooter = [&]() -> const blocks::NoteFooterNode* {
        return dynamic_cast<const blocks::NoteFooterNode*>(editorOf(pane).document()->nodes().last().get());
    };
    ASSERT_NE(shownHeader(pane), nullptr);
    ASSERT_NE(shownFooter(), nullptr);
    const int before = shownHeader(pane)->backlinkCount();
    const QStringList paragraphs = pane.paragraphs();
    indexPlainTexts(knowledge, {linking, open}, {{linking->id(), QStringLiteral("see [[garden]]")}});
    Q_EMIT DerivedService::instance().updates(DerivedIndexEvent::noteUpdated(linking->id()));
    frame(pane);
    const int after = shownHeader(pane)->backlinkCount();
    const QList<blocks::BacklinkEntry> incoming = shownFooter() ? shownFooter()->incomingLinks() : QList<blocks::BacklinkEntry>();
    KnowledgeService::setInstance(nullptr);
    EXPECT_EQ(before, 0);
    EXPECT_EQ(after, 1);
    ASSERT_EQ(incoming.size(), 1);
    EXPECT_EQ(incoming.first().noteId, linking->id());
    EXPECT_EQ(pane.paragraphs(), paragraphs) << "the note's own blocks stay as they were";
}

// The note a start reopens can open before the vault's saved index has
// loaded: once it has, the footer lists the note's links and the header's
// badge counts them, with no save of any note in between.
TEST_F(EditorPaneHeaderTest, TheVaultsIndexLoadedAfterTheNoteOpenedReachesTheHeaderAndFooter) {
    DerivedService derived;
    DerivedService::setInstance(&derived);
    auto linking = newNote(QStringLiteral("Linking"));
    auto open = newNote(QStringLiteral("Garden"));
    auto target = newNote(QStringLiteral("Hills"));
    EditorPaneState& pane = mountWith(open, [&](EditorPaneArgs& args) {
        args.allNotes = [=] { return QList<std::shared_ptr<NoteEntry>>{linking, open, target}; };
    });
    const auto shownFooter = [&]() -> const blocks::NoteFooterNode* {
        return dynamic_cast<const blocks::NoteFooterNode*>(editorOf(pane).document()->nodes().last().get());
    };
    ASSERT_NE(shownFooter(), nullptr);
    const bool emptyBefore = shownFooter()->outgoingLinks().isEmpty() && shownFooter()->incomingLinks().isEmpty();
    test_links::load(derived, {test_links::entry(open->id(), target->id()), test_links::entry(linking->id(), open->id())});
    frame(pane);
    const blocks::NoteFooterNode* footer = shownFooter();
    const QList<blocks::BacklinkEntry> outgoing = footer ? footer->outgoingLinks() : QList<blocks::BacklinkEntry>();
    const QList<blocks::BacklinkEntry> incoming = footer ? footer->incomingLinks() : QList<blocks::BacklinkEntry>();
    const int badge = shownHeader(pane) ? shownHeader(pane)->backlinkCount() : -1;
    DerivedService::setInstance(nullptr);
    EXPECT_TRUE(emptyBefore);
    ASSERT_EQ(outgoing.size(), 1);
    EXPECT_EQ(outgoing.first().title, QStringLiteral("Hills"));
    ASSERT_EQ(incoming.size(), 1);
    EXPECT_EQ(incoming.first().noteId, linking->id());
    EXPECT_EQ(badge, 1);
}

// The badge opens Links on its first segment; the user's segment then stays
// through other changes of the drawer (its introduction ending), until the
// badge asks again.
TEST_F(EditorPaneHeaderTest, TheLinksSegmentChosenStaysUntilTheBadgeAsksAgain) {
    EditorPaneState& pane = mount(newNote(QStringLiteral("Garden"), {QStringLiteral("text")}));
    ToolboxController& toolbox = *pane.part<EditorPaneToolbox>()->controller();
    LinksTabState& links = *pane.part<EditorPaneLinksTab>()->linksTab();
    toolbox.openLinks();
    links.selectSegment(2);
    toolbox.markIntroShown();
    toolbox.switchTab(ToolboxController::outlineTab);
    toolbox.switchTab(ToolboxController::linksTab);
    EXPECT_EQ(links.segment(), 2);
    toolbox.openLinks();
    EXPECT_EQ(links.segment(), 0);
}

TEST_F(EditorPaneHeaderTest, ResourceIdsOfAttachmentReferences) {
    const std::pair<std::optional<QString>, std::optional<QString>> cases[] = {
        {std::nullopt, std::nullopt},
        {QString(), std::nullopt},
        {QStringLiteral("https://x/y.png"), std::nullopt},
        {QStringLiteral("att://cover.png"), QStringLiteral("cover.png")},
        {QStringLiteral("att://my%20cover.png"), QStringLiteral("my cover.png")},
        {QStringLiteral("att://cover.png@@300x200"), QStringLiteral("cover.png")},
        {QStringLiteral("att://@@odd.png"), QStringLiteral("@@odd.png")},
    };
    for (const auto& [reference, id] : cases)
        EXPECT_EQ(EditorPaneCover::extractResourceIdFromUrl(reference), id) << qPrintable(reference.value_or("<none>"));
}

TEST_F(EditorPaneHeaderTest, CoverBytesAreStoredFromMemoryAndNoPlaintextFileIsLeft) {
    QTemporaryDir temp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());

    auto note = newNote(QStringLiteral("Cover"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    const QByteArray png = pngBytes();
    EXPECT_EQ(runSync(pane.part<EditorPaneCover>()->handleCoverImageImport(CoverImageFromBytes{QByteArray()})), std::nullopt);
    const std::optional<QString> id = runSync(pane.part<EditorPaneCover>()->handleCoverImageImport(CoverImageFromBytes{png}));
    ASSERT_TRUE(id.has_value());
    EXPECT_TRUE(id->endsWith(QStringLiteral(".png")));
    EXPECT_EQ(note->meta().coverImageId, id);
    EXPECT_EQ(runSync(repo->attachments().readAttachment(note->id(), *id)), png);
    ASSERT_NE(shownHeader(pane), nullptr);
    EXPECT_EQ(shownHeader(pane)->coverImageId(), id);
    EXPECT_EQ(filesBelow(temp.path()), QStringList());
    if (oldTmp.isNull()) qunsetenv("TMPDIR");
    else qputenv("TMPDIR", oldTmp);

    // An owner that imports files gets a private temporary file, gone afterwards.
    auto second = newNote(QStringLiteral("Second"));
    QString handed;
    bool existedDuringImport = false;
    EditorPaneState& owned = mountWith(second, [&](EditorPaneArgs& a) {
        a.onImportAttachment = [&](QString path) -> QCoro::Task<std::optional<QString>> {
            handed = path;
            QFile f(path);
            existedDuringImport = f.open(QIODevice::ReadOnly) && f.readAll() == png;
            co_return QStringLiteral("att://imported%20cover.png@@1x1");
        };
    });
    const std::optional<QString> importedId = runSync(owned.part<EditorPaneCover>()->importBytesAsResource(png));
    EXPECT_EQ(importedId, QStringLiteral("imported cover.png"));
    EXPECT_TRUE(existedDuringImport);
    EXPECT_TRUE(handed.startsWith(SecureTempManager::instance().rootPath())) << qPrintable(handed);
    EXPECT_FALSE(QFile::exists(handed));
    // Empty bytes write nothing at all.
    handed.clear();
    EXPECT_EQ(runSync(owned.part<EditorPaneCover>()->importBytesAsResource(QByteArray())), std::nullopt);
    EXPECT_TRUE(handed.isEmpty());
    runSync(SecureTempManager::instance().cleanupAll());

    // Removing keeps the attachment; removing again does nothing.
    const int before = contentChanges;
    pane.part<EditorPaneCover>()->handleCoverImageRemove();
    EXPECT_EQ(note->meta().coverImageId, std::nullopt);
    pane.part<EditorPaneCover>()->handleCoverImageRemove();
    EXPECT_EQ(contentChanges, before + 1);
    EXPECT_EQ(runSync(repo->attachments().readAttachment(note->id(), *id)), png);
}

TEST_F(EditorPaneHeaderTest, CoverFromAWebAddressOnlyOverHttpWithinLimitsAndOnlyForPictures) {
    LoopbackHttpServer server;
    const QByteArray png = pngBytes();
    server.answers["/cover.png"] = LoopbackHttpServer::reply("200 OK", png);
    server.answers["/page.png"] = LoopbackHttpServer::reply("200 OK", "<html>not a picture</html>");
    server.answers["/huge.png"] = LoopbackHttpServer::reply("200 OK", png + QByteArray(4096, '\0'));

    auto note = newNote(QStringLiteral("Web"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    pane.part<EditorPaneCover>()->setCoverDownloadLimits(DownloadLimits{std::chrono::seconds(5), std::chrono::milliseconds(800), 2048});

    const struct {
        QString url;
        bool stored;
    } cases[] = {
        {QStringLiteral("file:///etc/hostname"), false},
        {QStringLiteral("ftp://127.0.0.1/cover.png"), false},
        {QStringLiteral("data:image/png;base64,AAAA"), false},
        {server.url("/page.png").toString(), false},
        {server.url("/huge.png").toString(), false},
        {server.url("/silent.png").toString(), false},  // never answers: the time limit ends it
        {server.url("/cover.png").toString(), true},
    };
    for (const auto& c : cases) {
        note->meta().coverImageId.reset();
        const std::optional<QString> id = runSync(pane.part<EditorPaneCover>()->handleCoverImageImport(CoverImageFromUrl{c.url}));
        EXPECT_EQ(id.has_value(), c.stored) << qPrintable(c.url);
        EXPECT_EQ(note->meta().coverImageId.has_value(), c.stored) << qPrintable(c.url);
        if (id) {
            EXPECT_EQ(runSync(repo->attachments().readAttachment(note->id(), *id)), png);
        }
    }
    // The other schemes never reached the network.
    EXPECT_EQ(server.heads.size(), 4);
}

TEST_F(EditorPaneHeaderTest, DropCapToggledRightAfterTypingKeepsTheText) {
    auto note = newNote(QStringLiteral("Cap"), {QStringLiteral("Once")});
    EditorPaneState& pane = mount(note);
    typeAtEnd(pane, QStringLiteral(" upon a time"));
    ASSERT_EQ(pane.paragraphs().value(0), QStringLiteral("Once upon a time"));
    const RichDocEditor* before = pane.editorItem();
    pane.part<EditorPaneHeader>()->handleDropCapChanged(true);
    frame(pane);
    EXPECT_NE(pane.editorItem(), before);  // laid out anew
    EXPECT_TRUE(editorOf(pane).params().dropCapEnabled);
    EXPECT_EQ(pane.paragraphs().value(0), QStringLiteral("Once upon a time"));
    runSync(pane.flushSaveChainAsync());
    EXPECT_EQ(stored(note->id()).value(0), QStringLiteral("Once upon a time"));
    EXPECT_TRUE(storedMeta(note->id()).value("drop_cap_enabled", false));

    // The same flag again does nothing.
    const RichDocEditor* current = pane.editorItem();
    pane.part<EditorPaneHeader>()->handleDropCapChanged(true);
    EXPECT_EQ(pane.editorItem(), current);
}

TEST_F(EditorPaneHeaderTest, ZoomIsClampedStoredWithTheNoteAndPinchedInSteps) {
    auto note = newNote(QStringLiteral("Zoom"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    EXPECT_EQ(pane.part<EditorPanePage>()->pageZoom(), 1.0);
    pane.part<EditorPanePage>()->setPageZoom(1.0005);
    EXPECT_FALSE(note->isDirty());
    pane.part<EditorPanePage>()->setPageZoom(5);
    EXPECT_EQ(pane.part<EditorPanePage>()->pageZoom(), 4.0);
    EXPECT_EQ(note->meta().pageZoom, 4.0);
    EXPECT_TRUE(note->isDirty());
    pane.part<EditorPanePage>()->setPageZoom(0.3);
    pane.part<EditorPanePage>()->pageZoomOut();
    EXPECT_EQ(pane.part<EditorPanePage>()->pageZoom(), 0.25);
    pane.part<EditorPanePage>()->setPageZoom(3.95);
    pane.part<EditorPanePage>()->pageZoomIn();
    EXPECT_EQ(pane.part<EditorPanePage>()->pageZoom(), 4.0);
    pane.part<EditorPanePage>()->pageZoomReset();
    EXPECT_EQ(pane.part<EditorPanePage>()->pageZoom(), 1.0);
    pane.part<EditorPanePage>()->wheelZoom(-120);
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 1.1, 1e-12);
    pane.part<EditorPanePage>()->wheelZoom(120);
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 1.0, 1e-12);

    pane.part<EditorPanePage>()->onPagePinchUpdate(1.5);  // no pinch started
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 1.0, 1e-12);
    pane.part<EditorPanePage>()->onPagePinchStart();
    pane.part<EditorPanePage>()->onPagePinchUpdate(1.004);
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 1.0, 1e-12);
    pane.part<EditorPanePage>()->onPagePinchUpdate(1.26);
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 1.25, 1e-12);
    pane.part<EditorPanePage>()->onPagePinchEnd();
    pane.part<EditorPanePage>()->onPagePinchUpdate(2);
    EXPECT_NEAR(pane.part<EditorPanePage>()->pageZoom(), 1.25, 1e-12);

    // Saved with the note's next save; another note without a zoom opens at 1.0.
    typeAtEnd(pane, QStringLiteral("!"));
    runSync(pane.flushSaveChainAsync());
    EXPECT_NEAR(storedMeta(note->id()).value("page_zoom", 0.0), 1.25, 1e-12);
    auto other = newNote(QStringLiteral("Other"), {QStringLiteral("y")});
    pane.updateArgs(argsFor(other));
    ASSERT_TRUE(pumpUntil([&] {
        advance(0ms);
        return pane.note() == other && !pane.part<EditorPaneBinding>()->loadingPrimaryJson() && pane.paragraphs() == QStringList{QStringLiteral("y")};
    }));
    EXPECT_EQ(pane.part<EditorPanePage>()->pageZoom(), 1.0);
}

TEST_F(EditorPaneHeaderTest, PageGeometryFollowsTheSizeMode) {
    auto note = newNote(QStringLiteral("Page"));
    EditorPaneState& fixed = mountWith(note, [](EditorPaneArgs& a) {
        a.settings.pageSizeMode = QStringLiteral("fixed");
        a.settings.pageMarginTopMm = 25.4;
        a.settings.pageMarginLeftMm = 12.7;
    });
    ASSERT_TRUE(fixed.part<EditorPanePage>()->getEditorPageSizePx().has_value());
    EXPECT_NEAR(fixed.part<EditorPanePage>()->getEditorPageSizePx()->width(), 793.7007874015749, 1e-9);
    EXPECT_DOUBLE_EQ(fixed.part<EditorPanePage>()->getEditorMarginTopPx(), 96);
    EXPECT_DOUBLE_EQ(fixed.part<EditorPanePage>()->getEditorMarginLeftPx(), 48);
    EXPECT_TRUE(editorOf(fixed).params().fixedPageMode);

    auto flowing = newNote(QStringLiteral("Flow"));
    EditorPaneState& flow = mount(flowing);
    EXPECT_FALSE(flow.part<EditorPanePage>()->getEditorPageSizePx().has_value());
    EXPECT_EQ(flow.part<EditorPanePage>()->getEditorMarginTopPx(), 20);
    flow.setWindowWidth(599);
    EXPECT_EQ(flow.part<EditorPanePage>()->getEditorMarginLeftPx(), 14);
    flow.setWindowWidth(960);
    EXPECT_EQ(flow.part<EditorPanePage>()->getEditorMarginLeftPx(), 60);
}

TEST_F(EditorPaneHeaderTest, PenModeNeedsPageInkAndAnEncryptedNote) {
    auto note = newNote(QStringLiteral("Ink"), {QStringLiteral("x")});
    EditorPaneState& pane = mount(note);
    ASSERT_TRUE(pane.part<EditorPanePen>()->isPenAvailable());
    pane.part<EditorPanePen>()->togglePenMode();
    EXPECT_TRUE(pane.part<EditorPanePen>()->penMode());
    pane.part<EditorPanePen>()->togglePenMode();
    EXPECT_FALSE(pane.part<EditorPanePen>()->penMode());

    auto off = newNote(QStringLiteral("No ink"));
    EditorPaneState& disabled = mountWith(off, [](EditorPaneArgs& a) { a.settings.pageInkEnabled = false; });
    disabled.part<EditorPanePen>()->togglePenMode();
    EXPECT_FALSE(disabled.part<EditorPanePen>()->penMode());
}

}  // namespace editor_pane_header_test
