// The slides screen against a note held in memory and a driven clock: what
// it writes, when, into which block, and what happens when a write fails or
// another writer changes the deck meanwhile.
#include "core/ai/ai_service.h"
#include "core/images/image_compression_service.h"
#include "support/ai_fakes.h"
#include "support/ai_test_server.h"
#include "support/coro.h"
#include "support/event_wait.h"
#include "support/image_bytes.h"
#include "support/json_text.h"
#include "support/missing_package.h"
#include "support/patient_ai_providers.h"
#include "ui/slides/slides_presentation_screen_state.h"
#include "utils/bilingual.h"
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_overlay.h"

#include <gtest/gtest.h>

#include <QCoro/QCoroFuture>
#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtCore/QElapsedTimer>
#include <QtCore/QFile>
#include <QtCore/QProcess>
#include <QtCore/QPromise>
#include <QtCore/QStandardPaths>
#include <QtCore/QTemporaryDir>
#include <QtGui/QImage>
#include <QtGui/QImageReader>

namespace slides_screen_test {

using namespace std::chrono_literals;

// A note with a deck block, written as the note store would.
class MemoryDeckStore final : public DeckNoteStore {
public:
    Json doc;
    int writes = 0;
    int failWrites = 0;
    // While set, a write waits for it before it lands.
    std::shared_ptr<QPromise<void>> hold;
    QList<Json> kept;
    QHash<QString, QByteArray> attachments;
    QList<std::function<void(const QString&)>> watchers;

    QCoro::Task<std::optional<Json>> readPrimaryJson(QString noteId) override {
        if (noteId != "n1") co_return std::nullopt;
        // A copy: g++ moved the member out for a plain `co_return doc`.
        co_return std::optional<Json>(doc);
    }
    QCoro::Task<NoteService::DeckBlockWrite> writeDeck(Json deck, QString noteId, QString blockKey,
                                                       std::optional<Json> expected) override {
        if (hold) {
            QFuture<void> gate = hold->future();
            co_await gate;
        }
        ++writes;
        NoteService::DeckBlockWrite out;
        if (failWrites > 0) {
            --failWrites;
            out.failure = bilingual(QStringLiteral("disk full"), QStringLiteral("磁盘已满"));
            co_return out;
        }
        Json& block = doc["doc"]["blocks"][json::toStd(blockKey)];
        const Json before = block["content"].value("deck_data", Json());
        if (expected && before != *expected && before != deck) out.replaced = before;
        block["content"]["deck_data"] = deck;
        out.written = true;
        co_return out;
    }
    QCoro::Task<std::optional<QString>> keepOtherVersion(Json deck, QString) override {
        kept << deck;
        co_return QStringLiteral("copy");
    }
    QCoro::Task<std::optional<QString>> saveAttachment(QByteArray bytes, QString name, QString) override {
        attachments.insert(name, bytes);
        co_return name;
    }
    QCoro::Task<QStringList> listAttachments(QString) override { co_return attachments.keys(); }
    QCoro::Task<std::optional<QByteArray>> readAttachment(QString, QString id) override {
        if (!attachments.contains(id)) co_return std::nullopt;
        co_return attachments.value(id);
    }
    void watch(QObject*, std::function<void(const QString&)> changed) override { watchers << std::move(changed); }

    Json deckIn(const char* key) const { return doc["doc"]["blocks"][key]["content"].value("deck_data", Json()); }
    // Another writer (the Agent API, another window) changes the deck.
    void writeElsewhere(const char* key, const Json& deck) {
        doc["doc"]["blocks"][key]["content"]["deck_data"] = deck;
        for (const auto& w : watchers) w("n1");
    }
};

Json twoBlockNote() {
    return parseJson(R"({"meta":{"title":"Talk"},"doc":{"root":["p","d1","d2"],"blocks":{
        "p":{"id":"p","type":"paragraph","content":{"text":""}},
        "d1":{"id":"d1","type":"deck","content":{}},
        "d2":{"id":"d2","type":"deck","content":{"deck_data":{"version":1,"title":"","theme":"editorial",
              "aspect_ratio":"16:9","slides":[{"id":"a","layout":"cover","title":"Start"},
              {"id":"b","layout":"bullets","title":"Points","bullets":[{"text":"one"}]}]}}}}}})");
}

void settle() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

class SlidesScreenTest : public ::testing::Test {
protected:
    void SetUp() override { store->doc = twoBlockNote(); }
    std::unique_ptr<SlidesPresentationScreenState> open() {
        SlidesPresentationScreenState::Deps d;
        d.store = store;
        d.timers = timers;
        d.nowUs = [this] { return timers->clock()->nowMs() * 1000 + 7; };
        d.pickImage = [this]() -> QCoro::Task<std::optional<QString>> { co_return picked; };
        d.hasAiProvider = hasAiProvider;
        d.hasNotePassword = [this](const QString& id) { return id == "n1" && notePassword; };
        auto s = std::make_unique<SlidesPresentationScreenState>(std::move(d));
        s->setNoteTitle(QStringLiteral("Talk"));
        s->setNoteId(QStringLiteral("n1"));
        settle();
        return s;
    }
    QString titleStored(int slide, const char* block = "d2") const {
        return json::toQ(store->deckIn(block)["slides"][slide]["title"].get<std::string>());
    }

    std::shared_ptr<MemoryDeckStore> store = std::make_shared<MemoryDeckStore>();
    std::shared_ptr<ManualTimerSource> timers = std::make_shared<ManualTimerSource>();
    std::optional<QString> picked;
    // Unset: whether the AI service has a provider.
    std::function<bool()> hasAiProvider = [] { return true; };
    bool notePassword = false;
};

TEST_F(SlidesScreenTest, ABurstOfChangesIsOneWrite600msAfterTheLastIntoTheBlockItCameFrom) {
    auto screen = open();
    ASSERT_TRUE(screen->hasDeck());
    EXPECT_EQ(screen->count(), 2) << "the second deck block, the first holding deck data";
    for (const char* t : {"S", "St", "Sta"}) {
        screen->setTitle(0, QString::fromLatin1(t));
        timers->advance(200ms);
    }
    EXPECT_EQ(store->writes, 0);
    timers->advance(399ms);
    EXPECT_EQ(store->writes, 0) << "599 ms after the third change";
    timers->advance(1ms);
    settle();
    EXPECT_EQ(store->writes, 1);
    EXPECT_EQ(titleStored(0), "Sta");
    EXPECT_TRUE(store->deckIn("d1").is_null()) << "the first deck block of all is left alone";
    EXPECT_FALSE(screen->hasUnsaved());

    // The same layout again is no change.
    screen->setIndex(1);
    screen->setCurrentLayout(QStringLiteral("bullets"));
    timers->advance(1s);
    EXPECT_EQ(store->writes, 1);
}

TEST_F(SlidesScreenTest, LeavingEditModeWritesAtOnceAndClosingWritesOnlyWhatIsUnsaved) {
    {
        auto screen = open();
        screen->toggleEdit();
        screen->toggleEdit();
        settle();
        EXPECT_EQ(store->writes, 0) << "nothing changed";
    }
    settle();
    EXPECT_EQ(store->writes, 0) << "closing unchanged writes nothing";

    {
        auto screen = open();
        screen->toggleEdit();
        ASSERT_TRUE(screen->editing());
        screen->setBulletText(1, 0, QStringLiteral("first"));
        screen->toggleEdit();
        settle();
        EXPECT_EQ(store->writes, 1) << "without waiting 600 ms";
        timers->advance(600ms);
        EXPECT_EQ(store->writes, 1) << "and not again";
        screen->setTitle(1, QStringLiteral("Closing soon"));
    }
    settle();
    EXPECT_EQ(store->writes, 2) << "closing writes the unsaved change once";
    EXPECT_EQ(titleStored(1), "Closing soon");
    timers->advance(5s);
    EXPECT_EQ(store->writes, 2);
}

TEST_F(SlidesScreenTest, OneWriteRunsAtATimeAndTheNewestDeckLandsLast) {
    auto screen = open();
    store->hold = std::make_shared<QPromise<void>>();
    store->hold->start();
    screen->setTitle(0, QStringLiteral("older"));
    screen->flushNow();
    screen->setTitle(0, QStringLiteral("newer"));
    screen->flushNow();
    screen->setTitle(0, QStringLiteral("newest"));
    screen->flushNow();
    settle();
    EXPECT_EQ(store->writes, 0) << "the first write waits; the others wait behind it";
    EXPECT_TRUE(screen->hasUnsaved());
    store->hold->finish();
    store->hold.reset();
    settle();
    EXPECT_EQ(store->writes, 2) << "the first, then only the newest";
    EXPECT_EQ(titleStored(0), "newest");
    EXPECT_FALSE(screen->hasUnsaved());
}

TEST_F(SlidesScreenTest, AFailedWriteIsShownInBothLanguagesKeptUnsavedAndTriedAgain) {
    auto screen = open();
    store->failWrites = 1;
    screen->setTitle(0, QStringLiteral("kept"));
    timers->advance(600ms);
    settle();
    EXPECT_EQ(store->writes, 1);
    EXPECT_TRUE(screen->hasUnsaved());
    EXPECT_TRUE(screen->status().contains("disk full")) << qPrintable(screen->status());
    setInterfaceChinese(true);
    screen->setTitle(0, QStringLiteral("kept!"));
    store->failWrites = 1;
    screen->flushNow();
    settle();
    EXPECT_TRUE(screen->status().startsWith(QStringLiteral("幻灯片未能保存"))) << qPrintable(screen->status());
    setInterfaceChinese(false);
    EXPECT_EQ(titleStored(0), "Start") << "nothing written yet";
    timers->advance(SlidesPresentationScreenState::kRetryDelay);
    settle();
    EXPECT_EQ(store->writes, 3);
    EXPECT_EQ(titleStored(0), "kept!");
    EXPECT_TRUE(screen->status().isEmpty());
    EXPECT_FALSE(screen->hasUnsaved());
}

TEST_F(SlidesScreenTest, AnotherWritersDeckIsTakenInOrKeptBesideUnsavedEdits) {
    auto screen = open();
    Json theirs = store->deckIn("d2");
    theirs["slides"][0]["title"] = "From the agent";
    store->writeElsewhere("d2", theirs);
    settle();
    EXPECT_EQ(screen->slide(0).value("title").toString(), "From the agent") << "nothing unsaved here: reloaded";
    EXPECT_EQ(store->writes, 0);

    screen->setTitle(1, QStringLiteral("Mine"));
    Json again = theirs;
    again["slides"][0]["title"] = "Agent again";
    store->writeElsewhere("d2", again);
    settle();
    EXPECT_EQ(screen->slide(1).value("title").toString(), "Mine") << "unsaved edits are not thrown away";
    timers->advance(600ms);
    settle();
    EXPECT_EQ(titleStored(1), "Mine");
    EXPECT_EQ(titleStored(0), "From the agent") << "this screen's deck is written";
    ASSERT_EQ(store->kept.size(), 1);
    EXPECT_EQ(store->kept[0]["slides"][0]["title"], "Agent again") << "the other version is kept";
    EXPECT_TRUE(screen->status().contains("changed elsewhere")) << qPrintable(screen->status());
}

TEST_F(SlidesScreenTest, SlidesAreAddedDeletedAndMovedAroundTheCurrentOne) {
    auto screen = open();
    screen->setIndex(1);
    screen->addSlide();
    EXPECT_EQ(screen->count(), 3);
    EXPECT_EQ(screen->index(), 2);
    EXPECT_TRUE(screen->slide(2).value("id").toString().startsWith("s_"));
    EXPECT_EQ(screen->slide(2).value("layout"), "bullets");
    screen->deleteSlide(2);
    EXPECT_EQ(screen->index(), 1) << "the last slide went: the new last one shows";
    screen->reorderSlide(0, 2);
    EXPECT_EQ(screen->slide(1).value("id"), "a");
    EXPECT_EQ(screen->index(), 1) << "the moved slide is selected";
    screen->deleteSlide(0);
    screen->deleteSlide(0);
    EXPECT_EQ(screen->count(), 1) << "the last slide is never deleted";
    screen->setIndex(9);
    EXPECT_EQ(screen->index(), 0);
    timers->advance(600ms);
    settle();
    EXPECT_EQ(store->deckIn("d2")["slides"].size(), 1u);
}

TEST_F(SlidesScreenTest, InPlaceEditsStoreEmptyTextsAsEachFieldDoes) {
    auto screen = open();
    screen->setBody(0, QStringLiteral("x"));
    screen->setBody(0, QString());
    EXPECT_FALSE(screen->slide(0).value("hasBody").toBool()) << "a cleared body is absent";
    screen->setQuoteText(0, QString());
    EXPECT_TRUE(screen->slide(0).value("hasBody").toBool()) << "a cleared quote stays an empty quote";
    screen->setEmphasisLabel(1, QStringLiteral("of all"));
    const DeckSlide& s = screen->deck()->slides[1];
    ASSERT_TRUE(s.emphasis);
    EXPECT_EQ(s.emphasis->value, "");
    EXPECT_EQ(s.emphasis->label, "of all");
    screen->addBullet(1);
    screen->addBullet(1);
    screen->setBulletText(1, 2, QStringLiteral("third"));
    screen->removeBullet(1, 1);
    EXPECT_EQ(screen->slide(1).value("bullets").toList().at(1).toMap().value("text"), "third");

    screen->createTable(0);
    EXPECT_EQ(screen->slide(0).value("columns"), 2);
    screen->addTableColumn(0);
    screen->setCell(0, 1, 2, QStringLiteral("c"));
    screen->removeTableRow(0, 0);
    screen->removeTableRow(0, 0);
    screen->removeTableRow(0, 0);
    EXPECT_EQ(screen->slide(0).value("rows").toList().size(), 1) << "one row stays";
    timers->advance(600ms);
    settle();
    EXPECT_EQ(jsonText(store->deckIn("d2")["slides"][0]["table"]), R"({"rows":[["","",""]]})");
}

TEST_F(SlidesScreenTest, AnImportedPhotoIsStoredScaledAndShownOnTheSlideCurrentWhenStored) {
    QTemporaryDir dir;
    // Grain that PNG cannot pack, as in a photograph.
    QImage photo(4000, 3000, QImage::Format_RGB32);
    quint32 seed = 7;
    for (int y = 0; y < photo.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(photo.scanLine(y));
        for (int x = 0; x < photo.width(); ++x) {
            seed = seed * 1664525u + 1013904223u;
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    const QString path = dir.filePath(QStringLiteral("Photo.PNG"));
    ASSERT_TRUE(photo.save(path, "PNG"));
    auto screen = open();
    picked = path;
    screen->setIndex(1);
    runSync(screen->importMediaNow());
    const QVariantMap shown = screen->slide(1);
    const QString name = shown.value("mediaId").toString();
    EXPECT_EQ(name, QStringLiteral("deck_%1.jpg").arg(timers->clock()->nowMs() * 1000 + 7));
    EXPECT_EQ(shown.value("mediaFit"), "contain");
    EXPECT_EQ(screen->deck()->slides[1].media->mime, "image/jpeg");
    EXPECT_EQ(QImage::fromData(store->attachments.value(name)).size(), QSize(1920, 1440));

    picked.reset();
    const int before = screen->revision();
    runSync(screen->importMediaNow());
    EXPECT_EQ(screen->revision(), before) << "a dismissed dialog changes nothing";

    screen->setMediaFit(QStringLiteral("contain"));
    EXPECT_EQ(screen->revision(), before) << "the fit it has";
    screen->removeMedia();
    timers->advance(600ms);
    settle();
    EXPECT_FALSE(store->deckIn("d2")["slides"][1].contains("media"));
}

TEST_F(SlidesScreenTest, PicturesAreReadOnceByNamesThatStayInsideTheNote) {
    store->attachments.insert(QStringLiteral("a.png"), test_images::encode(QImage(4, 2, QImage::Format_RGB32), "PNG"));
    store->attachments.insert(QStringLiteral("../a.png"), store->attachments.value(QStringLiteral("a.png")));
    auto screen = open();
    QStringList read;
    QObject::connect(screen.get(), &SlidesPresentationScreenState::mediaChanged, [&](const QString& id) { read << id; });
    screen->mediaState(QStringLiteral("a.png"));
    settle();
    EXPECT_EQ(screen->mediaState(QStringLiteral("a.png")), 1);
    EXPECT_EQ(screen->mediaImage(QStringLiteral("a.png")).size(), QSize(4, 2));
    screen->mediaState(QStringLiteral("gone.png"));
    settle();
    EXPECT_EQ(screen->mediaState(QStringLiteral("gone.png")), 2) << "unavailable";
    for (const char* outside : {"../a.png", "x/a.png", "x\\a.png", ".."}) {
        EXPECT_EQ(screen->mediaState(QString::fromLatin1(outside)), 2) << outside;
    }
    settle();
    EXPECT_EQ(read, (QStringList{"a.png", "gone.png"})) << "nothing read for a name leaving the note";
}

TEST_F(SlidesScreenTest, TheBottomBarHides3sAfterThePointerLastMovedExceptWhileEditing) {
    auto screen = open();
    screen->bumpChrome();
    timers->advance(2999ms);
    EXPECT_TRUE(screen->chromeVisible());
    screen->bumpChrome();
    timers->advance(2999ms);
    EXPECT_TRUE(screen->chromeVisible()) << "a movement starts the wait again";
    timers->advance(1ms);
    EXPECT_FALSE(screen->chromeVisible());
    screen->toggleEdit();
    EXPECT_TRUE(screen->chromeVisible());
    timers->advance(10s);
    EXPECT_TRUE(screen->chromeVisible()) << "never hidden while editing";
    screen->toggleEdit();
    settle();
    timers->advance(3s);
    EXPECT_FALSE(screen->chromeVisible()) << "3 s after edit mode ends";
}

TEST(DeckImageUpload, NameTypeAndBytesAgree) {
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(Qt::red);
    // A TIFF as a camera or a scanner writes it.
    const QString convert = QStandardPaths::findExecutable(QStringLiteral("convert"));
    if (convert.isEmpty()) GTEST_SKIP() << missingPackage("imagemagick", QStringLiteral("convert is not installed"));
    QTemporaryDir dir;
    ASSERT_TRUE(small.save(dir.filePath(QStringLiteral("in.png")), "PNG"));
    QProcess tool;
    tool.start(convert, {dir.filePath(QStringLiteral("in.png")), dir.filePath(QStringLiteral("photo.tiff"))});
    ASSERT_TRUE(tool.waitForFinished(30000));
    QFile f(dir.filePath(QStringLiteral("photo.tiff")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray tiff = f.readAll();
    ASSERT_TRUE(tiff.startsWith("II*") || tiff.startsWith("MM\0*"));
    const CompressionResult unchanged{tiff, tiff.size(), false};
    const DeckImageUpload t = prepareDeckImage(tiff, QStringLiteral("photo.TIFF"), unchanged);
    if (QImageReader::supportedImageFormats().contains("tiff")) {
        EXPECT_EQ(t.extension, "png");
        EXPECT_EQ(t.mime, "image/png");
        EXPECT_TRUE(t.bytes.startsWith("\x89PNG")) << "written again as the PNG it is named";
        EXPECT_EQ(QImage::fromData(t.bytes).size(), QSize(8, 8));
    } else {
        EXPECT_EQ(t.bytes, tiff) << "no reader here: its own bytes, name and type";
        EXPECT_EQ(t.extension, "tiff");
        EXPECT_EQ(t.mime, "image/tiff");
    }

    const QByteArray png = test_images::encode(small, "PNG");
    const DeckImageUpload p = prepareDeckImage(png, QStringLiteral("tiny.png"), CompressionResult{png, png.size(), false});
    EXPECT_EQ(p.bytes, png);
    EXPECT_EQ(p.extension, "png");
    const DeckImageUpload j = prepareDeckImage(png, QStringLiteral("tiny.png"), CompressionResult{"jpeg", 4, true});
    EXPECT_EQ(j.extension, "jpg");
    EXPECT_EQ(j.mime, "image/jpeg");
    const QByteArray text("not a picture");
    const DeckImageUpload n = prepareDeckImage(text, QStringLiteral("notes.tiff"), CompressionResult{text, text.size(), false});
    EXPECT_EQ(n.bytes, text) << "no picture: stored as it came";
    EXPECT_EQ(n.extension, "tiff");
}

// The presenter's clock: started by presenter mode, reset to zero and
// running, never stopped by the views; the time is read once a second
// while the layout shows and not at all otherwise.
TEST_F(SlidesScreenTest, ThePresenterStopwatchRunsOnOnceStartedAndTicksOnlyWhileShown) {
    auto screen = open();
    int ticks = 0;
    QObject::connect(screen.get(), &SlidesPresentationScreenState::elapsedChanged, [&] { ++ticks; });
    timers->advance(5000ms);
    EXPECT_EQ(screen->elapsedText(), "00:00") << "stopped at zero until presenting";
    screen->resetStopwatch();
    EXPECT_EQ(screen->elapsedUs(), 0) << "reset before it ran starts it";
    timers->advance(2000ms);
    EXPECT_EQ(screen->elapsedText(), "00:02");
    screen->setPresenterMode(true);
    ticks = 0;
    timers->advance(3000ms);
    EXPECT_EQ(ticks, 3) << "one reading a second while shown";
    EXPECT_EQ(screen->elapsedText(), "00:05") << "presenter mode leaves a running stopwatch as it is";
    screen->setPresenterMode(false);
    ticks = 0;
    timers->advance(60000ms);
    EXPECT_EQ(ticks, 0) << "nothing is read while the layout is away";
    screen->togglePresenter();
    EXPECT_EQ(screen->elapsedText(), "01:05") << "the time grew while the layout was closed";
    screen->resetStopwatch();
    timers->advance(1000ms);
    EXPECT_EQ(screen->elapsedText(), "00:01");
    screen->setIndex(1);
    EXPECT_EQ(screen->elapsedText(), "00:01") << "moving between slides leaves it running";

    struct Case {
        qint64 seconds;
        const char* text;
    };
    for (const Case& c : {Case{0, "00:00"}, Case{65, "01:05"}, Case{3599, "59:59"}, Case{3600, "1:00:00"}, Case{45296, "12:34:56"}}) {
        EXPECT_EQ(SlidesPresentationScreenState::formatElapsed(c.seconds * 1000000 + 999999), c.text) << c.seconds;
    }
}

// The window's one floating chat, left as the next test expects it.
struct OverlayReset {
    ~OverlayReset() {
        AiChatOverlayManager::instance().hide();
        AiChatOverlayManager::instance().hasProvider = nullptr;
    }
};

TEST_F(SlidesScreenTest, TheDeckChatIsOfferedOnlyWhenEditableWithAModelAndNoNotePassword) {
    struct Case {
        bool canEdit, provider, password, offered;
    };
    for (const Case& c : {Case{true, true, false, true}, Case{false, true, false, false}, Case{true, false, false, false},
                          Case{true, true, true, false}}) {
        hasAiProvider = [c] { return c.provider; };
        notePassword = c.password;
        auto screen = open();
        screen->setCanEdit(c.canEdit);
        EXPECT_EQ(screen->aiOffered(), c.offered) << c.canEdit << c.provider << c.password;
        screen->openAi();
        EXPECT_EQ(screen->aiChat() != nullptr, c.offered) << "a chat is made only where it is offered";
        AiChatOverlayManager::instance().hide();
    }

    // A model set up while the deck shows offers the chat; taken away, it
    // withdraws it and closes the deck's open panel.
    OverlayReset reset;
    hasAiProvider = nullptr;
    notePassword = false;
    auto screen = open();
    ASSERT_EQ(AiService::instance().provider(), nullptr);
    EXPECT_FALSE(screen->aiOffered());
    int notices = 0;
    QObject::connect(screen.get(), &SlidesPresentationScreenState::aiOfferedChanged, [&] { ++notices; });
    {
        ScopedFakeAiProvider model(std::make_shared<FakeAiProvider>());
        EXPECT_TRUE(screen->aiOffered());
        EXPECT_EQ(notices, 1);
        screen->openAi();
        EXPECT_TRUE(AiChatOverlayManager::instance().isPanelOpen());
    }
    EXPECT_FALSE(screen->aiOffered());
    EXPECT_EQ(notices, 2);
    EXPECT_FALSE(AiChatOverlayManager::instance().isShowing());
    // Edit mode leaving the screen (a console elsewhere) withdraws it too.
    hasAiProvider = [] { return true; };
    auto editable = open();
    editable->setCanEdit(false);
    EXPECT_FALSE(editable->aiOffered());
}

TEST_F(SlidesScreenTest, TheDeckChatOpensAndClosesTheWindowsPanelWithTheNoteAsItsOnlyContext) {
    OverlayReset reset;
    AiChatOverlayManager& overlay = AiChatOverlayManager::instance();
    auto screen = open();
    screen->setProperty("aiLanguageCode", QStringLiteral("zh"));
    screen->openAi();
    AiChatController* chat = screen->aiChat();
    ASSERT_NE(chat, nullptr);
    EXPECT_TRUE(overlay.isPanelOpen());
    EXPECT_EQ(overlay.controller(), chat);
    EXPECT_EQ(overlay.textColor(), screen->theme().foreground);
    EXPECT_EQ(overlay.paperColor(), screen->theme().background);
    ASSERT_EQ(chat->chips().size(), 1);
    EXPECT_EQ(chat->chips().first().type, ContextChipType::currentNote);
    EXPECT_EQ(chat->chips().first().label, "Talk");
    EXPECT_EQ(chat->chips().first().noteId, "n1");
    EXPECT_FALSE(chat->chips().first().content.contains("Points")) << "the slides are not the note's text";
    EXPECT_EQ(chat->getAiLanguageCode(), "zh");
    EXPECT_FALSE(chat->hasSelection());
    EXPECT_TRUE(chat->getSelectedText().isEmpty());
    // Nothing through which an answer could change the deck or the note.
    EXPECT_FALSE(chat->insertAtCursor || chat->replaceSelection || chat->setNoteTitle || chat->setNoteTags ||
                 chat->adoptToCurrentNote || chat->appendContentToNote || chat->getVaultPath);

    screen->openAi();
    EXPECT_FALSE(overlay.isPanelOpen()) << "a second opening closes it";
    EXPECT_EQ(screen->aiChat(), chat) << "the same chat, made once";

    // A removed note chip comes back only while no other chip is left.
    chat->removeChip(ContextChipType::currentNote);
    screen->openAi();
    EXPECT_EQ(chat->chips().size(), 1);
    screen->openAi();
    chat->removeChip(ContextChipType::currentNote);
    chat->toggleChip(ContextChipType::allNotes);
    screen->openAi();
    ASSERT_EQ(chat->chips().size(), 1);
    EXPECT_EQ(chat->chips().first().type, ContextChipType::allNotes);

    // The screen going takes its open panel with it.
    QPointer<AiChatController> gone = chat;
    screen.reset();
    EXPECT_TRUE(gone.isNull());
    EXPECT_FALSE(overlay.isShowing());
    EXPECT_EQ(overlay.controller(), nullptr);

    // A panel a note's pane took over stays when the deck screen goes.
    auto again = open();
    again->openAi();
    AiChatController paneChat;
    overlay.updateController(&paneChat);
    again.reset();
    EXPECT_TRUE(overlay.isPanelOpen());
    EXPECT_EQ(overlay.controller(), &paneChat);
    overlay.hide();
}

TEST_F(SlidesScreenTest, TheDeckChatAsksTheModelAboutTheDeckNoteAndLeavesTheDeckAsItWas) {
    OverlayReset reset;
    AiTestServer server;
    ASSERT_TRUE(server.listen());
    server.answer = QStringLiteral("Add a closing slide.");
    AiConfig c = AiConfig::initial();
    c.providerType = AiProviderType::openaiCompatible;
    c.baseUrl = server.openAiBase();
    c.apiKey = QStringLiteral("key-test");
    c.model = QStringLiteral("test-chat");
    c.enabled = true;
    const ScopedPatientAiProviders patient;
    runSync(AiService::instance().init(c));
    struct Off {
        ~Off() { runSync(AiService::instance().init(AiConfig::initial())); }
    } off;
    hasAiProvider = nullptr;
    auto screen = open();
    const Json before = store->deckIn("d2");
    ASSERT_TRUE(screen->aiOffered());
    screen->setProperty("aiLanguageCode", QStringLiteral("zh"));
    screen->openAi();
    AiChatController* chat = screen->aiChat();
    chat->submit(QStringLiteral("What is missing?"));
    QElapsedTimer t;
    t.start();
    while (!(chat->messages().size() == 2 && !chat->isStreaming()) && t.elapsed() < 30000) processEventsOrSleep(20);
    ASSERT_EQ(chat->messages().size(), 2);
    EXPECT_FALSE(chat->messages().last().hasError) << qPrintable(chat->messages().last().errorMessage.value_or(QString()));
    EXPECT_EQ(chat->messages().last().content, "Add a closing slide.");
    const std::string sent = jsonText(server.requests.last().json());
    EXPECT_NE(sent.find("Title: Talk"), std::string::npos) << "the deck note's title goes with the question";
    EXPECT_NE(sent.find("respond in Chinese"), std::string::npos) << sent;
    EXPECT_NE(sent.find("What is missing?"), std::string::npos);
    timers->advance(5000ms);
    settle();
    EXPECT_EQ(store->writes, 0);
    EXPECT_EQ(store->deckIn("d2"), before);
}

}  // namespace slides_screen_test
