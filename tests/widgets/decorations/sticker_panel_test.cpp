#include "widgets/decorations/sticker_panel.h"

#include "core/sticker/recent_usage_service.h"
#include "platform/clipboard.h"
#include "platform/file_open_dialog.h"
#include "platform/keychain.h"
#include "support/ai_fakes.h"
#include "support/coro.h"
#include "support/json_text.h"
#include "support/qt_printers.h"
#include "widgets/dialogs/dialog_view_fixture.h"

#include <QtCore/QBuffer>
#include <QtCore/QDir>
#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>

#include <QtGui/QImage>

#include <gtest/gtest.h>

namespace sticker_panel_test {

QStringList tabIds(const StickerPanelState& s) {
    QStringList out;
    for (const QVariant& t : s.tabs()) out << t.toMap().value("id").toString();
    return out;
}

QStringList tileIds(const StickerPanelState& s) {
    QStringList out;
    for (const QVariant& t : s.tiles()) out << t.toMap().value("resourceId").toString();
    return out;
}

struct StickerPanelStateTest : ::testing::Test {
    QTemporaryDir vault;
    RecentUsageService recent;
    void SetUp() override { recent.init(vault.path()); }
    void TearDown() override { setInterfaceChinese(false); }
    std::unique_ptr<StickerPanelState> open(QStringList favourites = {}) {
        return std::make_unique<StickerPanelState>(StickerPanelInputs{std::move(favourites), QStringLiteral("#FDF6E3"), &recent});
    }
    void writeRecent(const QByteArray& bytes) {
        QFile f(QDir(vault.path()).filePath(".decoration_usage.json"));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }
};

TEST_F(StickerPanelStateTest, WithNothingUsedTheAssetPackLeadsAndAPickMakesRecentTheFirstTab) {
    auto panel = open();
    EXPECT_EQ(tabIds(*panel),
              (QStringList{"__library__", "builtin.dude", "builtin.stickers", "builtin.stamps", "builtin.tape", "builtin.stickyNotes"}));
    EXPECT_EQ(panel->selectedTab(), "builtin.dude");
    EXPECT_EQ(tileIds(*panel).size(), 12);
    panel->selectTab("builtin.tape");
    EXPECT_EQ(tileIds(*panel).first(), "tape-yellow-solid");
    // A tile of another tab is not on show: nothing is picked.
    panel->pick("stamp-done");
    EXPECT_TRUE(panel->isOpen());
    panel->pick("tape-blue-stripe");
    EXPECT_FALSE(panel->isOpen());
    ASSERT_TRUE(panel->result());
    EXPECT_EQ(panel->result()->resourceId, "tape-blue-stripe");
    EXPECT_EQ(recent.getRecent(), QStringList{"tape-blue-stripe"});

    auto again = open({"builtin.stickers"});
    EXPECT_EQ(tabIds(*again).mid(0, 4), (QStringList{"__recent__", "__library__", "builtin.tape", "builtin.stickers"}));
    EXPECT_EQ(again->selectedTab(), "__recent__");
    EXPECT_EQ(tileIds(*again), QStringList{"tape-blue-stripe"});
    again->close();
    EXPECT_FALSE(again->result());
    EXPECT_EQ(recent.getRecent(), QStringList{"tape-blue-stripe"});
}

TEST_F(StickerPanelStateTest, SealStampsShowOnlyInChineseInTheGridAndTheRecentTab) {
    writeRecent(R"(["stamp-cn-yin","stamp-done"])");
    for (const bool chinese : {false, true}) {
        SCOPED_TRACE(chinese);
        setInterfaceChinese(chinese);
        auto panel = open();
        EXPECT_EQ(tileIds(*panel), chinese ? (QStringList{"stamp-cn-yin", "stamp-done"}) : QStringList{"stamp-done"});
        panel->selectTab("builtin.stamps");
        EXPECT_EQ(tileIds(*panel).size(), chinese ? 15 : 10);
        panel->pick("stamp-cn-yue");
        EXPECT_EQ(panel->isOpen(), !chinese);
    }
}

TEST_F(StickerPanelStateTest, TheRecentTabShowsTwelveItCanResolveInOrder) {
    QStringList ids{"user-3f2a8c1e-0b7d-4e55-9a61-2d4f7c9e8b10", "placeholder-coffee", "no-such-sticker"};
    for (int i = 0; i < 12; ++i) ids << StickerPackRegistry::instance().allPacks().at(0).items.at(i).resourceId;
    ids << "stamp-done";
    const QList<StickerSpec> shown = StickerPanelState::resolveRecent(ids, false);
    ASSERT_EQ(shown.size(), 12);
    EXPECT_EQ(shown.first().resourceId, "placeholder-coffee");
    EXPECT_EQ(shown.last().resourceId, "sticker-check");
    // A placeholder can be picked again from the recent tab.
    writeRecent(R"(["placeholder-coffee"])");
    auto panel = open();
    panel->pick("placeholder-coffee");
    ASSERT_TRUE(panel->result());
    EXPECT_EQ(panel->result()->icon, "local_cafe");
}

TEST(StickerPanelLayout, TheWidePanelIsAtMostFourFifthsOfTheWindowAndAtMost720High) {
    EXPECT_EQ(StickerPanelState::panelMaxHeightFor(600), 480);
    EXPECT_EQ(StickerPanelState::panelMaxHeightFor(1200), 720);
}

struct StickerPanelView : DialogViewTest {
    QTemporaryDir vault;
    RecentUsageService recent;
    StickerPanelState* state = nullptr;
    QCoro::Task<std::optional<StickerSpec>> show() {
        recent.init(vault.path());
        state = new StickerPanelState(StickerPanelInputs{{}, QStringLiteral("#FDF6E3"), &recent});
        DialogPresentation how;
        how.dismissOnOutsideTap = true;
        return runDialog<std::optional<StickerSpec>>(page(), state, QStringLiteral("widgets/decorations/StickerPanel.qml"), how,
                                                     std::nullopt);
    }
};

TEST_F(StickerPanelView, NarrowWindowsGetTheFullScreenFormAndWideOnesAFramedPanelThatTheHeaderMoves) {
    for (const int width : {599, 600}) {
        SCOPED_TRACE(width);
        openWindow(width, 800);
        auto showing = show();
        shown();
        QQuickItem* panel = find("dialogPanel");
        ASSERT_TRUE(panel);
        if (width < 600) {
            EXPECT_EQ(panel->width(), 599);
            EXPECT_EQ(panel->height(), 800);
        } else {
            EXPECT_LE(panel->width(), 576);
            EXPECT_LE(panel->height(), 640);
            EXPECT_TRUE(insideWindow(panel));
            const QPointF before = panel->mapToScene(QPointF(0, 0));
            QQuickItem* header = find("stickerPanelHeader");
            ASSERT_TRUE(header);
            const QPoint from = itemPoint(header, 10, header->height() / 2);
            QTest::mousePress(window(), Qt::LeftButton, Qt::NoModifier, from);
            for (int i = 1; i <= 6; ++i) QTest::mouseMove(window(), from + QPoint(5 * i, 3 * i));
            QTest::mouseRelease(window(), Qt::LeftButton, Qt::NoModifier, from + QPoint(30, 18));
            settle(60);
            const QPointF after = panel->mapToScene(QPointF(0, 0));
            EXPECT_GT(after.x() - before.x(), 10);
            EXPECT_GT(after.y() - before.y(), 5);
        }
        // Tiles of the chosen chip; a tap on one answers it.
        click(find("stickerTab_builtin.stickyNotes"));
        click(find("stickerTile_sticky-note-green"));
        const std::optional<StickerSpec> chosen = runSync(std::move(showing));
        ASSERT_TRUE(chosen);
        EXPECT_EQ(chosen->resourceId, "sticky-note-green");
        ASSERT_TRUE(goneSoon("stickerPanel"));
        QFile::remove(QDir(vault.path()).filePath(".decoration_usage.json"));
    }
}

TEST_F(StickerPanelView, TheCloseButtonAndATapBesideThePanelAnswerNothing) {
    openWindow(900, 700);
    setInterfaceChinese(true);
    auto showing = show();
    shown();
    QQuickItem* title = find("stickerPanelTitle");
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "装饰");
    click(find("stickerPanelClose"));
    EXPECT_FALSE(runSync(std::move(showing)));
    ASSERT_TRUE(goneSoon("stickerPanel"));
    auto again = show();
    shown();
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(6, 6));
    settle(30);
    EXPECT_FALSE(runSync(std::move(again)));
    EXPECT_EQ(recent.getRecent(), QStringList());
}

struct StickerPanelSuggestionsView : StickerPanelView {
    QCoro::Task<std::optional<StickerSpec>> showFor(std::optional<StickerPanelNote> note) {
        recent.init(vault.path());
        StickerPanelInputs inputs{{}, QStringLiteral("#FDF6E3"), &recent};
        inputs.note = std::move(note);
        state = new StickerPanelState(std::move(inputs));
        DialogPresentation how;
        return runDialog<std::optional<StickerSpec>>(page(), state, QStringLiteral("widgets/decorations/StickerPanel.qml"), how,
                                                     std::nullopt);
    }
    bool waitStatus(const QString& status) {
        QElapsedTimer t;
        t.start();
        while (state->suggestStatus() != status && t.elapsed() < 5000) settle(10);
        return state->suggestStatus() == status;
    }
    void TearDown() override {
        DecorationSuggester::instance().setPacks({});
        setInterfaceChinese(false);
        StickerPanelView::TearDown();
    }
};

TEST_F(StickerPanelSuggestionsView, AiPickShowsTheModelsPicksAndAPickIsPlacedWithoutEnteringTheRecentList) {
    auto provider = std::make_shared<FakeAiProvider>();
    provider->result.text = QStringLiteral(
        R"({"suggestions":[{"resourceId":"sticky-note-pink","reason":"A memo"},{"resourceId":"tape-yellow-solid","reason":"t"},)"
        R"J({"resourceId":"stamp-done","reason":"Finished [see](https://x.y)"}]})J");
    ScopedFakeAiProvider scope(provider);
    openWindow(900, 700);
    auto showing = showFor(StickerPanelNote{QStringLiteral("Sprint"), QStringLiteral("All done"), NoteKind::task});
    shown();
    QQuickItem* pick = find("stickerSuggestPick");
    ASSERT_TRUE(shownItem(pick));
    click(pick);
    ASSERT_TRUE(waitStatus("results"));
    ASSERT_EQ(provider->requests.size(), 1);
    EXPECT_TRUE(provider->requests[0].userPrompt.contains(QStringLiteral("<note_content>\nAll done\n</note_content>")));
    settle(30);
    // The tape has no tile; the sticky note shows its colour, the stamp its look.
    EXPECT_FALSE(find("stickerSuggestion_tape-yellow-solid"));
    ASSERT_TRUE(shownItem(find("stickerSuggestion_sticky-note-pink")));
    QQuickItem* stamp = find("stickerSuggestion_stamp-done");
    ASSERT_TRUE(shownItem(stamp));
    EXPECT_EQ(stamp->property("modelData").toMap().value("reason").toString(), "Finished see");
    EXPECT_TRUE(shownItem(find("stickerSuggestDismiss")));
    // Closing brings the button back; asking again asks the model again.
    click(find("stickerSuggestDismiss"));
    ASSERT_TRUE(waitStatus("idle"));
    settle(30);
    click(find("stickerSuggestPick"));
    ASSERT_TRUE(waitStatus("results"));
    EXPECT_EQ(provider->requests.size(), 2);
    settle(30);
    click(find("stickerSuggestion_stamp-done"));
    const std::optional<StickerSpec> chosen = runSync(std::move(showing));
    ASSERT_TRUE(chosen);
    EXPECT_EQ(chosen->resourceId, "stamp-done");
    EXPECT_EQ(recent.getRecent(), QStringList());
}

TEST_F(StickerPanelSuggestionsView, NothingSuggestedShowsTheErrorRowWithRetryAndNoNoteOrNoAiShowsNoRow) {
    openWindow(900, 700);
    {
        // No AI service: no row, even for a note.
        auto showing = showFor(StickerPanelNote{QStringLiteral("T"), QString(), NoteKind::note});
        shown();
        EXPECT_FALSE(shownItem(find("stickerSuggestions")));
        state->close();
        EXPECT_FALSE(runSync(std::move(showing)));
        ASSERT_TRUE(goneSoon("stickerPanel"));
    }
    auto provider = std::make_shared<FakeAiProvider>();
    provider->failure = std::make_exception_ptr(std::runtime_error("down"));
    ScopedFakeAiProvider scope(provider);
    {
        // Opened without a note (the ink canvas): no row.
        auto showing = showFor(std::nullopt);
        shown();
        EXPECT_FALSE(shownItem(find("stickerSuggestions")));
        state->close();
        EXPECT_FALSE(runSync(std::move(showing)));
        ASSERT_TRUE(goneSoon("stickerPanel"));
    }
    setInterfaceChinese(true);
    DecorationSuggester::instance().setPacks([] { return QList<StickerPack>(); });
    auto showing = showFor(StickerPanelNote{QStringLiteral("T"), QStringLiteral("x"), NoteKind::note});
    shown();
    click(find("stickerSuggestPick"));
    ASSERT_TRUE(waitStatus("error"));
    settle(30);
    EXPECT_EQ(find("stickerSuggestErrorText")->property("text").toString(), "推荐失败");
    DecorationSuggester::instance().setPacks({});
    click(find("stickerSuggestRetry"));
    ASSERT_TRUE(waitStatus("results"));
    EXPECT_EQ(provider->requests.size(), 2);
    state->close();
    EXPECT_FALSE(runSync(std::move(showing)));
}

}  // namespace sticker_panel_test

namespace sticker_panel_library_test {

using sticker_panel_test::tabIds;
using sticker_panel_test::tileIds;

QByteArray png(int w, int h, QRgb colour = 0xFF3366CC) {
    QImage image(w, h, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

struct StickerPanelLibraryTest : ::testing::Test {
    QTemporaryDir vault, support;
    RecentUsageService recent;
    MemoryKeychain keychain{true};
    MaterialLibraryService library{MaterialLibraryService::Options{QDir(support.path()).filePath("material_library"), &keychain, {}}};
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    MemoryFileOpenDialog* files = nullptr;
    void SetUp() override {
        recent.init(vault.path());
        auto dialog = std::make_unique<MemoryFileOpenDialog>();
        files = dialog.get();
        FileOpenDialog::setInstance(std::move(dialog));
        Clipboard::setInstance(std::make_unique<MemoryClipboard>());
    }
    void TearDown() override {
        FileOpenDialog::setInstance(nullptr);
        setInterfaceChinese(false);
    }
    std::unique_ptr<StickerPanelState> open() {
        auto panel = std::make_unique<StickerPanelState>(
            StickerPanelInputs{{}, QStringLiteral("#FDF6E3"), &recent, &library, timers});
        QTest::qWait(1);
        return panel;
    }
    QString file(const QString& name, const QByteArray& bytes) {
        const QString path = QDir(vault.path()).filePath(name);
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return path;
    }
};

TEST_F(StickerPanelLibraryTest, AnImageFromTheChooserJoinsTheLibraryAndIsPlacedAndRemembered) {
    ASSERT_TRUE(runSync(library.init()));
    auto panel = open();
    EXPECT_EQ(tabIds(*panel).mid(0, 2), (QStringList{"__library__", "builtin.dude"}));
    EXPECT_EQ(panel->selectedTab(), "builtin.dude");
    panel->selectTab("__library__");
    EXPECT_TRUE(panel->libraryItems().isEmpty());
    files->answer(file("Fern.png", png(40, 30)));
    runSync(panel->runAdd());
    ASSERT_EQ(panel->libraryItems().size(), 1);
    EXPECT_EQ(panel->libraryError(), "");
    const QString id = panel->libraryItems().first();
    EXPECT_EQ(runSync(library.listItems()).first().displayName, "Fern");
    // The same picture again: no error, no second item.
    files->answer(file("Fern again.png", png(40, 30)));
    runSync(panel->runAdd());
    EXPECT_EQ(panel->libraryItems().size(), 1);
    EXPECT_EQ(panel->libraryError(), "");
    panel->pick(id);
    ASSERT_TRUE(panel->result());
    EXPECT_EQ(panel->result()->packId, "user.library");
    EXPECT_EQ(jsonText(*buildDecorationFromSpec(*panel->result()).extras), R"({"pack_id":"user.library"})");
    EXPECT_EQ(recent.getRecent(), QStringList{id});
    // The next panel lists it among the recent ones.
    auto again = open();
    EXPECT_EQ(again->selectedTab(), "__recent__");
    EXPECT_EQ(tileIds(*again), QStringList{id});
}

TEST_F(StickerPanelLibraryTest, FailedAdditionsSayWhyForFourSecondsInTheInterfaceLanguage) {
    ASSERT_TRUE(runSync(library.init()));
    setInterfaceChinese(true);
    auto panel = open();
    QByteArray heic("\0\0\0\x18" "ftypheic" "\0\0\0\0mif1heic", 24);
    const struct {
        const char* name;
        QByteArray bytes;
        const char* text;
    } cases[] = {
        {"notes.txt", "just words", "无法读取这张图片 — 换一种格式试试（PNG、JPG、BMP、GIF、WebP 或 TIFF）"},
        {"photo.heic", heic, "桌面端暂不支持 HEIC 格式 — 请先转成 JPG 或 PNG 再添加（iPhone/iPad 上可直接添加）"},
    };
    for (const auto& c : cases) {
        files->answer(file(c.name, c.bytes));
        runSync(panel->runAdd());
        EXPECT_EQ(panel->libraryError(), QString::fromUtf8(c.text)) << c.name;
    }
    timers->advance(std::chrono::milliseconds(3999));
    EXPECT_FALSE(panel->libraryError().isEmpty());
    timers->advance(std::chrono::milliseconds(1));
    EXPECT_EQ(panel->libraryError(), "");
    // Only text on the clipboard.
    Clipboard::instance().setText("a word");
    runSync(panel->runPaste());
    EXPECT_EQ(panel->libraryError(), "剪贴板中没有图片");
    EXPECT_TRUE(panel->libraryItems().isEmpty());
    EXPECT_EQ(StickerPanelState::errorTextFor("full"), "素材库已满（最多 100 张）");
    EXPECT_EQ(StickerPanelState::errorTextFor("something_else"), "贴纸保存失败");
}

TEST_F(StickerPanelLibraryTest, APastedPngJoinsTheLibraryAndAnOffLibrarySaysWhy) {
    ASSERT_TRUE(runSync(library.init()));
    auto panel = open();
    static_cast<MemoryClipboard&>(Clipboard::instance()).setData("image/png", png(12, 12, 0xFF00AA00));
    runSync(panel->runPaste());
    ASSERT_EQ(panel->libraryItems().size(), 1);
    EXPECT_TRUE(runSync(library.listItems()).first().displayName.startsWith("Pasted "));

    // The keychain lost the key while the library's files stay: the next start keeps them and says why.
    runSync(keychain.remove(MachineBoundCipher::kKeyEntry));
    MaterialLibraryService restarted{MaterialLibraryService::Options{library.folder(), &keychain, {}}};
    EXPECT_FALSE(runSync(restarted.init()));
    auto off = std::make_unique<StickerPanelState>(StickerPanelInputs{{}, QStringLiteral("#FDF6E3"), &recent, &restarted, timers});
    QTest::qWait(1);
    EXPECT_TRUE(tabIds(*off).contains("__library__"));
    EXPECT_FALSE(off->libraryNote().isEmpty());
    EXPECT_TRUE(off->libraryItems().isEmpty());
}

}  // namespace sticker_panel_library_test
