// The slash menu and the Insert menu of the pane's editor: every entry the
// menu offers puts its block into the note the vault keeps; picked files are
// imported into the note first.
#include "editor_pane_window_fixture.h"
#include "widgets/editor_pane/editor_pane_cover.h"
#include "widgets/editor_pane/editor_pane_inserts.h"

#include "support/image_bytes.h"
#include "services/enc_store/vault_attachments.h"
#include "support/loopback_http_server.h"

#include "platform/file_open_dialog.h"
#include "services/file_service/attachment_import.h"
#include "core/blocks/virtual_nodes.h"
#include "core/table/qv_table_node.h"
#include "utils/bilingual.h"
#include "widgets/dialogs/table_size_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor_links.h"
#include "widgets/table/qv_table_grid_item.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"
#include "widgets/rich_doc_editor/rich_doc_editor_table_host.h"
#include "widgets/rich_doc_editor/universal_link_dialog.h"
#include "widgets/rich_doc_editor/rich_doc_editor_slash_menu.h"
#include "widgets/rich_doc_editor/rich_doc_editor_menus.h"

#include <QtCore/QRegularExpression>
#include <QtCore/QTemporaryDir>

namespace editor_pane_insert_test {

using namespace editor_pane_test;

class EditorPaneInsertTest : public EditorPaneWindowTest {
protected:
    void SetUp() override {
        EditorPaneWindowTest::SetUp();
        FileService::setInstance(std::make_unique<FileService>());
        FileService::instance().injectRepo(repo);
        FileOpenDialog::setInstance(nullptr);
    }
    void TearDown() override {
        panes.clear();
        EditorPaneWindowTest::TearDown();
        FileOpenDialog::setInstance(nullptr);
        FileService::setInstance(nullptr);
    }

    // Installs a scripted file dialog (before the pane is built: the menu is
    // made with the editor).
    MemoryFileOpenDialog& installDialog() {
        auto memory = std::make_unique<MemoryFileOpenDialog>();
        MemoryFileOpenDialog& ref = *memory;
        FileOpenDialog::setInstance(std::move(memory));
        return ref;
    }

    EditorPaneState& mountImporting(std::shared_ptr<NoteEntry> note, bool sourceMode = false) {
        EditorPaneArgs a = argsFor(note);
        if (sourceMode) a.settings.previewMode = QStringLiteral("markdown");
        a.onImportAttachment = [this, note](QString path) -> QCoro::Task<std::optional<QString>> {
            ++imports;
            importedPaths << path;
            auto importing = attachment_import::importFileAsAttachment(note->id(), std::move(path));
            co_return co_await std::move(importing);
        };
        a.showSnack = [this](const QString& text) { snacks << text; };
        panes.push_back(std::make_unique<EditorPaneState>(std::move(a), nullptr, timers, clock));
        EditorPaneState& pane = *panes.back();
        runSync(pane.load());
        frame(pane);
        return pane;
    }

    static QVTableGridItem* gridUnder(QQuickItem* root) {
        if (!root) return nullptr;
        if (auto* g = qobject_cast<QVTableGridItem*>(root); g && g->isVisible()) return g;
        for (QQuickItem* child : root->childItems()) {
            if (QVTableGridItem* found = gridUnder(child)) return found;
        }
        return nullptr;
    }

    // The note's own blocks, without the header and footer the editor shows.
    int blockCount(EditorPaneState& pane) {
        int n = 0;
        for (const docedit::NodePtr& node : editorOf(pane).document()->nodes()) n += !blocks::isVirtualNodeId(node->id());
        return n;
    }

    bool slashRowShown(EditorPaneState& pane, const QString& id) {
        QQuickItem* row = findItem(pane.editorItem()->menusOverlay(), QStringLiteral("slashRow_") + id);
        return row && row->isVisible();
    }

    // The stored note's blocks as "type" or "type|text".
    QStringList storedBlocks(EditorPaneState& pane, const QString& id) {
        runSync(pane.flushSaveChainAsync());
        store->clearAllPrimaryJsonCache();
        const std::optional<Json> doc = runSync(repo->readPrimaryJson(id));
        if (!doc) return {QStringLiteral("<none>")};
        QStringList out;
        const Json& d = (*doc)["doc"];
        for (const Json& rid : d["root"]) storedJson << json::dumpString(d["blocks"][rid.get<std::string>()]);
        for (const Json& rid : d["root"]) {
            const Json& b = d["blocks"][rid.get<std::string>()];
            out << json::toQ(b["type"].get<std::string>());
        }
        return out;
    }

    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = files.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    QTemporaryDir files;
    QStringList snacks;
    QStringList storedJson;
    int imports = 0;
    QStringList importedPaths;
};

TEST_F(EditorPaneInsertTest, EverySlashEntryPutsItsBlockIntoTheStoredNote) {
    struct Case {
        const char* typed;
        // A block of this stored type holds `needle` in its JSON.
        const char* type;
        const char* needle;
        std::function<void(MemoryFileOpenDialog&)> prepare;
        // What the user does after the choice (fills a dialog, types).
        std::function<void(EditorPaneState&)> finish{};
    };
    const QList<Case> cases = {
        {"/link", "paragraph", "https://example.org/x", {},
         [this](EditorPaneState& pane) {
             UniversalLinkDialogState* d = editorOf(pane).links().linkDialog();
             ASSERT_NE(d, nullptr) << "the link dialog opens";
             d->editDisplayText(QStringLiteral("site"));
             d->editTarget(QStringLiteral("https://example.org/x"));
             d->settleTarget();
             ASSERT_TRUE(d->confirm());
             frames(pane);
         }},
        // Typed text after the choice is inline code.
        {"/code", "paragraph", "code", {}, [this](EditorPaneState& pane) { type(pane, QStringLiteral("x")); }},
        // The size asked for is the table's.
        {"/table", "table", "", {},
         [this](EditorPaneState& pane) {
             ASSERT_TRUE(pumpUntil([] { return qobject_cast<TableSizeDialogState*>(DialogController::topDialog()); }));
             auto* d = qobject_cast<TableSizeDialogState*>(DialogController::topDialog());
             d->editRows(QStringLiteral("3"));
             d->editColumns(QStringLiteral("4"));
             d->insert();
             ASSERT_TRUE(pumpUntil([&] { return blockCount(pane) > 1; }));
             frames(pane);
             int tables = 0;
             for (const docedit::NodePtr& n : editorOf(pane).document()->nodes()) {
                 if (auto t = std::dynamic_pointer_cast<const table::QVTableNode>(n)) {
                     ++tables;
                     EXPECT_EQ(t->rowCount(), 3);
                     EXPECT_EQ(t->columnCount(), 4);
                 }
             }
             EXPECT_EQ(tables, 1);
             // And the user sees it as a table, not as a bare block.
             EXPECT_TRUE(pumpUntil([&] { return gridUnder(pane.editorItem()) != nullptr; }));
             // A new document in the same editor keeps the host the table's
             // builder holds.
             const table::QVTableEditHost* host = editorOf(pane).tables().tableEditHost().get();
             QList<docedit::NodePtr> kept;
             for (const docedit::NodePtr& n : editorOf(pane).document()->nodes()) {
                 if (!blocks::isVirtualNodeId(n->id())) kept << n;
             }
             editorOf(pane).initEditorWithNodes(kept);
             frames(pane);
             EXPECT_EQ(editorOf(pane).tables().tableEditHost().get(), host);
             EXPECT_TRUE(pumpUntil([&] { return gridUnder(pane.editorItem()) != nullptr; }));
         }},
        {"/hr", "hr", "", {}},
        {"/fence", "code_block", "", {}},
        {"/quote", "blockquote", "", {}},
        {"/fold", "collapsible", "", {}},
        {"/image", "image", "att://cat%20photo.png",
         [this](MemoryFileOpenDialog& d) {
             d.answer(writeFile(QStringLiteral("cat photo.png"), QByteArray("\x89PNG-picture")));
         }},
        {"/attach", "asset", "att://minutes.txt",
         [this](MemoryFileOpenDialog& d) {
             d.answer(writeFile(QStringLiteral("minutes.txt"), QByteArray("the minutes")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        MemoryFileOpenDialog& dialog = installDialog();
        if (c.prepare) c.prepare(dialog);
        auto note = newNote(QStringLiteral("Slash"));
        EditorPaneState& pane = mountImporting(note);
        show(pane);
        type(pane, QString::fromLatin1(c.typed));
        ASSERT_TRUE(editorOf(pane).slashMenu().slashMenu_.showing);
        key(pane, Qt::Key_Return);
        // The picked file is imported off the GUI thread.
        if (c.prepare) {
            ASSERT_TRUE(pumpUntil([&] { return blockCount(pane) > 1; }));
        }
        frames(pane);
        if (c.finish) c.finish(pane);
        EXPECT_FALSE(editorOf(pane).slashMenu().slashMenu_.showing);
        EXPECT_FALSE(pane.paragraphs().join(QString()).contains(QLatin1Char('/'))) << "the typed command is gone";

        storedJson.clear();
        const QStringList blocks = storedBlocks(pane, note->id());
        const int at = int(blocks.indexOf(QString::fromLatin1(c.type)));
        ASSERT_GE(at, 0) << qPrintable(blocks.join(QLatin1Char(',')));
        EXPECT_TRUE(storedJson.at(at).contains(QString::fromLatin1(c.needle))) << qPrintable(storedJson.at(at));
        if (c.prepare) {
            EXPECT_EQ(dialog.imagesOnlyAsked(), QList<bool>{QString::fromLatin1(c.typed) == u"/image"});
        }
        window.hide();
        panes.clear();
    }
}

// The slash menu's maths row opens the pane's formula strip on its LaTeX tab;
// the formula chosen there goes in as inline maths.
TEST_F(EditorPaneInsertTest, SlashMathOpensTheFormulaStripOnItsLatexTab) {
    auto note = newNote(QStringLiteral("Maths"));
    EditorPaneState& pane = mountImporting(note);
    show(pane);
    type(pane, QStringLiteral("/math"));
    ASSERT_TRUE(editorOf(pane).slashMenu().slashMenu_.showing);
    key(pane, Qt::Key_Return);
    frames(pane);
    ASSERT_TRUE(pane.toolbar()->symbolPanelOpen());
    EXPECT_EQ(pane.toolbar()->symbolPanel()->currentTab(), 0);
    EXPECT_FALSE(pane.paragraphs().join(QString()).contains(QLatin1Char('/')));
    pane.toolbar()->symbolPanel()->insert(QStringLiteral("\\frac{a}{b}"), true);
    frames(pane);
    storedJson.clear();
    storedBlocks(pane, note->id());
    EXPECT_TRUE(storedJson.join(QString()).contains(QStringLiteral("frac{a}{b}"))) << qPrintable(storedJson.join(QLatin1Char('\n')));
}

// The arrow keys walk the narrowed list: "/co" offers inline code first and
// the code block second.
TEST_F(EditorPaneInsertTest, DownAndEnterOnANarrowedSlashListInsertTheSecondBlock) {
    auto note = newNote(QStringLiteral("Arrows"));
    EditorPaneState& pane = mountImporting(note);
    show(pane);
    type(pane, QStringLiteral("/co"));
    ASSERT_TRUE(editorOf(pane).slashMenu().slashMenu_.showing);
    EXPECT_EQ(editorOf(pane).layers().filterInsertMenuItems(editorOf(pane).slashMenu().slashMenu_.query).mid(0, 2),
              (QStringList{QStringLiteral("codeInline"), QStringLiteral("fenceCode")}));
    key(pane, Qt::Key_Down);
    EXPECT_EQ(editorOf(pane).slashMenu().slashMenu_.highlighted, 1);
    key(pane, Qt::Key_Return);
    frames(pane);
    EXPECT_FALSE(editorOf(pane).slashMenu().slashMenu_.showing);
    EXPECT_FALSE(pane.paragraphs().join(QString()).contains(QStringLiteral("/co")));
    storedJson.clear();
    const QStringList blocks = storedBlocks(pane, note->id());
    EXPECT_TRUE(blocks.contains(QStringLiteral("code_block"))) << qPrintable(blocks.join(QLatin1Char(',')));
}

TEST_F(EditorPaneInsertTest, ImportedFilesAreStoredEncryptedUnderTheirNames) {
    auto note = newNote(QStringLiteral("Files"), {QStringLiteral("x")});
    struct Case {
        QString name;
        QByteArray bytes;
        std::optional<QString> url;
    };
    // The sealed file is JSON with base64 strings: the bytes hold a "!",
    // which neither has, so finding them means the plain bytes were stored.
    const QList<Case> cases = {
        {QStringLiteral("a b.png"), QByteArray("PNG!"), QStringLiteral("att://a%20b.png")},
        {QStringLiteral("notes.txt"), QByteArray("text!"), QStringLiteral("att://notes.txt")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        const QString path = writeFile(c.name, c.bytes);
        EXPECT_EQ(runSync(attachment_import::importFileAsAttachment(note->id(), path)), c.url);
        EXPECT_EQ(runSync(repo->attachments().readAttachment(note->id(), c.name)), c.bytes);
        // Only the sealed copy is in the vault.
        QFile raw(repo->attachments().attachmentPath(note->id(), c.name));
        ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
        EXPECT_EQ(raw.readAll().indexOf(c.bytes), -1);
    }
    EXPECT_EQ(runSync(attachment_import::importFileAsAttachment(note->id(), files.filePath(QStringLiteral("gone.png")))),
              std::nullopt);
    FileService::setInstance(std::make_unique<FileService>());
    EXPECT_EQ(runSync(attachment_import::importFileAsAttachment(note->id(), writeFile(QStringLiteral("late.png"), "x"))),
              std::nullopt)
        << "no vault open";
}

TEST_F(EditorPaneInsertTest, TheMenusOfferOnlyBlocksThatHaveAnAction) {
    const QStringList blocks = {QStringLiteral("link"),      QStringLiteral("codeInline"), QStringLiteral("hr"),
                                QStringLiteral("table"),     QStringLiteral("fenceCode"),  QStringLiteral("quote"),
                                QStringLiteral("fold"),      QStringLiteral("math"),       QStringLiteral("decoration"),
                                QStringLiteral("inkCanvas"), QStringLiteral("diagram"),    QStringLiteral("canvas")};
    const QStringList files = {QStringLiteral("image"), QStringLiteral("attach")};
    for (const bool withDialog : {false, true}) {
        SCOPED_TRACE(withDialog ? "with a file dialog" : "without a file dialog");
        if (withDialog) installDialog();
        auto note = newNote(QStringLiteral("Menu"));
        EditorPaneState& pane = mountImporting(note);
        show(pane);
        type(pane, QStringLiteral("/"));
        ASSERT_TRUE(editorOf(pane).slashMenu().slashMenu_.showing);
        // The list lays its rows out over frames; a late frame leaves its last rows unmade for a while.
        ASSERT_TRUE(QTest::qWaitFor([&] { return slashRowShown(pane, QStringLiteral("decoration")); }, 10000))
            << "the menu's last row laid out";
        const QStringList offered = editorOf(pane).layers().filterInsertMenuItems(QString());
        for (const QString& id : blocks) {
            EXPECT_TRUE(offered.contains(id)) << qPrintable(id);
            EXPECT_TRUE(slashRowShown(pane, id)) << qPrintable(id);
        }
        for (const QString& id : files) {
            EXPECT_EQ(offered.contains(id), withDialog) << qPrintable(id);
            EXPECT_EQ(slashRowShown(pane, id), withDialog) << qPrintable(id);
        }
        const QSet<QString> contextHidden = editorOf(pane).menus().menuRowsWithoutAction();
        EXPECT_FALSE(contextHidden.contains(QStringLiteral("canvas"))) << "the Insert submenu offers the whiteboard";
        EXPECT_EQ(contextHidden.contains(QStringLiteral("image")), !withDialog);
        EXPECT_FALSE(contextHidden.contains(QStringLiteral("table")));
        EXPECT_FALSE(contextHidden.contains(QStringLiteral("decoration")));
        // "/whiteb" then Enter: a whiteboard block and an empty paragraph after it.
        type(pane, QStringLiteral("whiteb"));
        EXPECT_EQ(editorOf(pane).layers().filterInsertMenuItems(QStringLiteral("whiteb")), QStringList{QStringLiteral("canvas")});
        key(pane, Qt::Key_Return);
        EXPECT_FALSE(editorOf(pane).slashMenu().slashMenu_.showing);
        int boards = 0;
        for (const auto& n : editorOf(pane).document()->nodes()) {
            if (n->meta(QStringLiteral("qvBlockType")).toString() == u"canvas") ++boards;
        }
        EXPECT_EQ(boards, 1);
        window.hide();
        panes.clear();
    }
}

TEST_F(EditorPaneInsertTest, PickerFailuresAndDismissalsInsertNothing) {
    MemoryFileOpenDialog& dialog = installDialog();
    auto note = newNote(QStringLiteral("Pick"), {QStringLiteral("x")});
    EditorPaneState& pane = mountImporting(note);
    const int before = int(editorOf(pane).document()->nodes().size());
    const int importsBefore = imports;

    dialog.failNext();
    runSync(pane.part<EditorPaneInserts>()->handleImage(true));
    ASSERT_EQ(snacks.size(), 1);
    EXPECT_TRUE(snacks.first().startsWith(bilingual(QStringLiteral("Cannot open file picker: "),
                                                    QStringLiteral("无法打开文件选择器："))))
        << qPrintable(snacks.first());

    runSync(pane.part<EditorPaneInserts>()->handleImage(false));  // dismissed: the script gives nothing
    dialog.answer(files.filePath(QStringLiteral("vanished.png")));
    runSync(pane.part<EditorPaneInserts>()->handleImage(true));  // the file is gone before the import
    EXPECT_EQ(int(editorOf(pane).document()->nodes().size()), before);
    EXPECT_EQ(imports, importsBefore + 1);
    EXPECT_EQ(runSync(repo->attachments().listAttachmentNames(note->id())), QStringList());
}

TEST_F(EditorPaneInsertTest, AFilePickedForANoteLeftMeanwhileLandsNowhere) {
    MemoryFileOpenDialog& dialog = installDialog();
    auto a = newNote(QStringLiteral("A"), {QStringLiteral("x")});
    auto b = newNote(QStringLiteral("B"), {QStringLiteral("y")});
    EditorPaneState& pane = mountImporting(a);
    dialog.answer(writeFile(QStringLiteral("late.png"), "PNG"));
    auto picking = pane.part<EditorPaneInserts>()->handleImage(true);
    pane.updateArgs(argsFor(b));
    advance(0ms);
    ASSERT_TRUE(pumpUntil([&] { return pane.isLoaded(); }));
    runSync(std::move(picking));
    frames(pane);
    EXPECT_EQ(pane.paragraphs(), QStringList{QStringLiteral("y")});
    for (const docedit::NodePtr& n : editorOf(pane).document()->nodes()) {
        EXPECT_EQ(docedit::nodeAs<docedit::ImageNode>(n), nullptr) << "B got A's picture";
    }
}

TEST_F(EditorPaneInsertTest, PastedPicturesAreImportedThroughAPrivateFileNamedByTheirKind) {
    const std::pair<QByteArray, const char*> kinds[] = {
        {QByteArray("\x89PNG\r\n\x1a\n", 8), ".png"},  {QByteArray("\xFF\xD8\xFF\xE0", 4), ".jpg"},
        {QByteArray("GIF89a"), ".gif"},                  {QByteArray("BM\x10\x00", 4), ".bmp"},
        {QByteArray("RIFF\0\0\0\0WEBPVP8 ", 16), ".webp"}, {QByteArray("RIFF\0\0\0\0WAVE", 12), ".png"},
        {QByteArray("II*\0", 4), ".tiff"},              {QByteArray("MM\0*", 4), ".tiff"},
        {QByteArray("GIF"), ".png"},                      {QByteArray("text"), ".png"},
    };
    for (const auto& [bytes, ext] : kinds) {
        EXPECT_EQ(EditorPaneInserts::imageExtFromBytes(bytes), QString::fromLatin1(ext)) << bytes.toHex().toStdString();
    }

    auto note = newNote(QStringLiteral("Paste"), {QStringLiteral("x")});
    EditorPaneState& pane = mountImporting(note);
    const QByteArray jpeg("\xFF\xD8\xFF\xE0-picture", 12);
    // The editor's own paste route reaches the pane.
    const std::optional<QString> md = runSync(editorOf(pane).params().savePastedImage(jpeg));
    ASSERT_TRUE(md.has_value());
    static const QRegularExpression form(QStringLiteral("^!\\[image\\]\\(att://(qv_clip_\\d+\\.jpg)\\)$"));
    const QRegularExpressionMatch m = form.match(*md);
    ASSERT_TRUE(m.hasMatch()) << qPrintable(*md);
    EXPECT_EQ(runSync(repo->attachments().readAttachment(note->id(), m.captured(1))), jpeg);
    ASSERT_EQ(importedPaths.size(), 1);
    EXPECT_TRUE(importedPaths.first().contains(QStringLiteral("tessik_secure_temp"))) << qPrintable(importedPaths.first());
    EXPECT_FALSE(QFile::exists(importedPaths.first())) << "the temporary copy is removed";

    EXPECT_EQ(runSync(pane.part<EditorPaneInserts>()->savePastedImageForWys(QByteArray())), std::nullopt);
    EXPECT_EQ(importedPaths.size(), 1) << "nothing to import";
}

TEST_F(EditorPaneInsertTest, SourceModeWritesEachPickedFileAsMarkdownOfItsKind) {
    const QList<std::pair<const char*, const char*>> forms = {
        {"photo.jpeg", "![photo.jpeg;400;align=left](att://photo.jpeg)"},
        {"Clip.MP4", "[\u25B6 Clip.MP4](att://Clip.MP4)"},
        {"song.ogg", "[\U0001F3B5 song.ogg](att://song.ogg)"},
        {"scan.tiff", "[\U0001F4CE scan.tiff](att://scan.tiff)"},
        {"archive", "[\U0001F4CE archive](att://archive)"},
    };
    for (const auto& [name, form] : forms) {
        EXPECT_EQ(EditorPaneInserts::markdownForFile(QString::fromUtf8(name), QStringLiteral("att://") + QString::fromUtf8(name)),
                  QString::fromUtf8(form));
    }

    MemoryFileOpenDialog& dialog = installDialog();
    auto note = newNote(QStringLiteral("Source"), {QStringLiteral("x")});
    EditorPaneState& pane = mountImporting(note, true);
    ASSERT_FALSE(pane.isWysiwyg());
    pane.source()->load(QStringLiteral("before after"));
    pane.source()->setValue({pane.source()->text(), 6, 7}, true);
    // The middle one is gone before its import: only it is skipped.
    dialog.answerFiles(QStringList{writeFile(QStringLiteral("Clip.MP4"), "video"), files.filePath(QStringLiteral("gone.png")),
                              writeFile(QStringLiteral("photo.jpeg"), "jpeg")});
    runSync(pane.part<EditorPaneInserts>()->handleImage(false));
    EXPECT_EQ(pane.source()->text(),
              QStringLiteral("before\n[\u25B6 Clip.MP4](att://Clip.MP4)\n![photo.jpeg;400;align=left](att://photo.jpeg)\nafter"));
    EXPECT_EQ(runSync(repo->attachments().readAttachment(note->id(), QStringLiteral("photo.jpeg"))), QByteArray("jpeg"));
    EXPECT_EQ(imports, 3);
}

TEST_F(EditorPaneInsertTest, APictureAtAWebAddressIsStoredUnderTheTypeItCameAs) {
    const QList<std::tuple<const char*, const char*, const char*>> extensions = {
        {"image/JPEG", "https://e.com/a.png", "jpg"},  {"image/jpg", "https://e.com/a", "jpg"},
        {"image/GIF", "https://e.com/a", "gif"},       {"image/webp; q=1", "https://e.com/a", "webp"},
        {"application/octet-stream", "https://e.com/a.jpg", "png"},
        {"", "https://e.com/a.JPEG", "jpg"},           {"", "https://e.com/x.gif?v=1", "gif"},
        {"", "https://e.com/a.WebP", "webp"},          {"", "https://e.com/a", "png"},
    };
    for (const auto& [type, url, ext] : extensions) {
        EXPECT_EQ(EditorPaneCover::urlImageExtension(QString::fromLatin1(type), QUrl(QString::fromLatin1(url))),
                  QString::fromLatin1(ext))
            << type << " " << url;
    }

    LoopbackHttpServer server;
    using S = LoopbackHttpServer;
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    const QByteArray jpeg = test_images::encode(image, "JPG");
    server.answers["/typed"] = S::reply("200 OK", jpeg, "Content-Type: image/JPEG\r\n");
    server.answers["/untyped.JPEG"] = S::reply("200 OK", jpeg);
    server.answers["/moved"] = S::reply("302 Found", "", "Location: /typed\r\n");
    server.answers["/cached"] = S::reply("304 Not Modified", "");
    server.answers["/empty"] = S::reply("200 OK", "", "Content-Type: image/png\r\n");
    server.answers["/page"] = S::reply("200 OK", "<html></html>", "Content-Type: image/png\r\n");
    server.answers["/big"] = S::reply("200 OK", jpeg + QByteArray(4000, 'x'), "Content-Type: image/jpeg\r\n");
    server.answers["/to-file"] = S::reply("302 Found", "", "Location: file:///etc/passwd\r\n");
    // "/slow" is never answered.

    auto note = newNote(QStringLiteral("Cover"), {QStringLiteral("x")});
    EditorPaneState& pane = mountImporting(note);
    DownloadLimits limits;
    limits.response = std::chrono::milliseconds(400);
    limits.maxBytes = jpeg.size() + 1000;
    pane.part<EditorPaneCover>()->setCoverDownloadLimits(limits);

    static const QRegularExpression stored(QStringLiteral("^qv_url_\\d+\\.jpg$"));
    for (const char* path : {"/typed", "/untyped.JPEG", "/moved"}) {
        SCOPED_TRACE(path);
        const std::optional<QString> id = runSync(pane.part<EditorPaneCover>()->downloadAndImportUrl(server.url(path).toString()));
        ASSERT_TRUE(id.has_value());
        EXPECT_TRUE(stored.match(*id).hasMatch()) << qPrintable(*id);
        EXPECT_EQ(runSync(repo->attachments().readAttachment(note->id(), *id)), jpeg);
    }
    for (const char* path : {"/cached", "/empty", "/page", "/big", "/to-file", "/slow"}) {
        SCOPED_TRACE(path);
        EXPECT_EQ(runSync(pane.part<EditorPaneCover>()->downloadAndImportUrl(server.url(path).toString())), std::nullopt);
    }
    EXPECT_EQ(runSync(pane.part<EditorPaneCover>()->downloadAndImportUrl(QStringLiteral("file:///etc/hostname"))), std::nullopt);
    EXPECT_EQ(importedPaths.size(), 3) << "only pictures reach the import";
    for (const QString& path : importedPaths) {
        EXPECT_FALSE(QFileInfo::exists(QFileInfo(path).absolutePath())) << "temporary folder left: " << qPrintable(path);
    }
}

}  // namespace editor_pane_insert_test
