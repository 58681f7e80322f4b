#include "ui/sidebar/views/note_card_grid.h"

#include "core/app_settings/app_settings.h"
#include "models/note_model.h"
#include "support/json_text.h"
#include "utils/bilingual.h"

#include <gtest/gtest.h>

#include <QtCore/QCoreApplication>
#include <QtCore/QEventLoop>

#include <coroutine>
#include <vector>

namespace tessik::detail_note_card_grid_test {

Json docOf(const QList<QPair<QString, QString>>& blocks) {
    Json root = Json::array();
    Json map = Json::object();
    int i = 0;
    for (const auto& [type, text] : blocks) {
        const std::string id = "b" + std::to_string(i++);
        root.push_back(id);
        map[id] = Json{{"type", type.toStdString()}, {"content", Json{{"text", text.toStdString()}}}};
    }
    return Json{{"doc", Json{{"root", root}, {"blocks", map}}}};
}

std::shared_ptr<NoteEntry> noteAt(const QString& id, qint64 updatedMs) {
    return std::make_shared<NoteEntry>(QStringLiteral("/v/notes/%1.md.enc").arg(id), NoteMeta(id), QString(),
                                       QDateTime::fromMSecsSinceEpoch(updatedMs));
}

void pump() {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// A load held until the test lets it go on.
struct Gate {
    // Shared by the copies the awaiting may make of it.
    struct State {
        bool open = false;
        std::vector<std::coroutine_handle<>> waiting;
    };
    std::shared_ptr<State> state = std::make_shared<State>();
    bool await_ready() const noexcept { return state->open; }
    void await_suspend(std::coroutine_handle<> h) { state->waiting.push_back(h); }
    void await_resume() const noexcept {}
    void release() {
        state->open = true;
        for (std::coroutine_handle<> h : std::exchange(state->waiting, {})) h.resume();
    }
};

}  // namespace tessik::detail_note_card_grid_test

using namespace tessik::detail_note_card_grid_test;

TEST(NoteCardGrid, ColourTextsFallBackPerAxis) {
    struct Case {
        const char* text;
        quint32 expect;
    };
    const QColor fallback = QColor::fromRgba(0xFF123456);
    const QList<Case> cases{
        {"#2A3420", 0xFF2A3420}, {"2a3420", 0xFF2A3420}, {"  #2A3420 ", 0xFF2A3420},
        {"80112233", 0x80112233}, {"#FFF", 0xFFFFFFFF},  {"#abc", 0xFFAABBCC},
        {"zz", 0xFF123456},       {"#12345", 0xFF123456}, {"", 0xFF123456}, {"#GG0000", 0xFF123456},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(card_grid::parseHex(QString::fromLatin1(c.text), fallback).rgba(), c.expect) << c.text;
    }
    // An unreadable ink keeps the ink default: it never turns into the paper.
    AppSettings settings;
    settings.editorPaperColorHex = QStringLiteral("zz");
    settings.editorFontColorHex = QStringLiteral("nonsense");
    const card_grid::VisualAxes axes = card_grid::loadVisualAxes(nullptr, &settings);
    EXPECT_EQ(axes.paper.rgba(), 0xFFEFF3E8);
    EXPECT_EQ(axes.ink.rgba(), 0xFF2A3420);
}

TEST(NoteCardGrid, FontFamilyFromSettingsAndTheNotesOverride) {
    AppSettings settings;
    settings.editorFontFamily = QStringLiteral("Serif A");
    const Json systemOverride = parseJson(R"({"meta":{"style_override":{"font_family":"系统默认","paper_color":"#000000"}}})");
    const card_grid::VisualAxes a = card_grid::loadVisualAxes(&systemOverride, &settings);
    EXPECT_EQ(a.fontFamily, std::optional<QString>("Serif A")) << "the note's system font falls back to the settings";
    EXPECT_EQ(a.paper.rgba(), 0xFF000000);
    settings.editorFontFamily = QString::fromUtf8("系统默认");
    EXPECT_FALSE(card_grid::loadVisualAxes(nullptr, &settings).fontFamily.has_value());
    // Settings that could not be read: the defaults.
    const card_grid::VisualAxes none = card_grid::loadVisualAxes(nullptr, nullptr);
    EXPECT_EQ(none.ink.rgba(), 0xFF2A3420);
    EXPECT_FALSE(none.fontFamily.has_value());
}

TEST(NoteCardGrid, PreviewTakesTextBlocksOfTheFirstEight) {
    QList<QPair<QString, QString>> headings;
    for (int i = 0; i < 8; ++i) headings.append(qMakePair(QStringLiteral("heading"), QStringLiteral("H%1").arg(i)));
    headings.append(qMakePair(QStringLiteral("paragraph"), QStringLiteral("late")));
    EXPECT_EQ(card_grid::extractPreview(docOf(headings)), QString()) << "eight headings use up the count";
    EXPECT_EQ(card_grid::extractPreview(docOf({{"paragraph", "one"}, {"todo_item", "  two  "}, {"image", "x"},
                                               {"code_block", "three"}})),
              "one  two  three");
    const QString long300(300, QChar('a'));
    EXPECT_EQ(card_grid::extractPreview(docOf({{"paragraph", long300}})), QString(220, QChar('a')) + QChar(0x2026));
    const QString exact(220, QChar('b'));
    EXPECT_EQ(card_grid::extractPreview(docOf({{"paragraph", exact}, {"paragraph", "more"}})), exact);
    // Ids without a block, and blocks that are not objects, do not count.
    Json odd = docOf({{"paragraph", "kept"}});
    for (int i = 0; i < 10; ++i) odd["doc"]["root"].insert(odd["doc"]["root"].begin(), "missing");
    odd["doc"]["blocks"]["missing"] = 5;
    EXPECT_EQ(card_grid::extractPreview(odd), "kept");
    EXPECT_EQ(card_grid::extractPreview(parseJson(R"({"meta":{}})")), QString());
}

TEST(NoteCardGrid, DatesAndGridGeometry) {
    const QDateTime now(QDate(2024, 3, 14), QTime(12, 0));
    struct Case {
        qint64 agoMs;
        const char* en;
    };
    const QList<Case> cases{
        {23LL * 3600 * 1000, "13:00"},
        {30LL * 3600 * 1000, "1 days ago"},
        {6LL * 86400 * 1000, "6 days ago"},
        {7LL * 86400 * 1000, "2024-03-07"},
        {-3600LL * 1000, "13:00"},  // ahead of now: a time of day
    };
    for (const Case& c : cases) {
        EXPECT_EQ(card_grid::formatNoteDate(now.addMSecs(-c.agoMs), now, false), c.en) << c.en;
    }
    EXPECT_EQ(card_grid::formatNoteDate(now.addDays(-3), now, true), QString::fromUtf8("3天前"));

    const card_grid::Geometry narrow = card_grid::gridGeometry(279);
    EXPECT_EQ(narrow.columns, 1);
    EXPECT_EQ(narrow.width, 279);
    const card_grid::Geometry two = card_grid::gridGeometry(280);
    EXPECT_EQ(two.columns, 2);
    const card_grid::Geometry wide = card_grid::gridGeometry(1000);
    EXPECT_EQ(wide.width, 716);
    EXPECT_EQ(wide.left, 142);
    EXPECT_EQ(wide.cardWidth, 340);
    EXPECT_NEAR(wide.cardWidth / wide.cardHeight, 0.72, 1e-9);
}

TEST(NoteCardGrid, OneLoadPerVersionAndOnlyTheNewestVersionIsKept) {
    NoteCardGridModel model;
    QStringList loads;
    model.setLoader([&loads](std::shared_ptr<NoteEntry> n) -> QCoro::Task<card_grid::PreviewData> {
        loads << n->id();
        card_grid::PreviewData d;
        d.previewText = QStringLiteral("text of ") + n->id();
        co_return d;
    });
    auto a = noteAt("a", 1000);
    auto b = noteAt("b", 2000);
    model.setContent({a, b}, a->file(), {}, QDateTime::fromMSecsSinceEpoch(5000));
    EXPECT_TRUE(model.data(model.index(0), NoteCardGridModel::LoadingRole).toBool());
    model.cardShown(0);
    model.cardShown(0);
    model.cardShown(1);
    pump();
    EXPECT_EQ(loads, QStringList({"a", "b"}));
    EXPECT_EQ(model.data(model.index(0), NoteCardGridModel::PreviewRole).toString(), "text of a");
    EXPECT_TRUE(model.data(model.index(0), NoteCardGridModel::ActiveRole).toBool());
    // A card built again (scrolled back, list rebuilt) reads nothing again.
    model.setContent({b, a}, {}, {}, QDateTime::fromMSecsSinceEpoch(5000));
    model.cardShown(0);
    model.cardShown(1);
    pump();
    EXPECT_EQ(loads.size(), 2);
    // An edit is a new version: a fresh load, and the old one is let go.
    for (int edit = 1; edit <= 5; ++edit) {
        a->setUpdated(QDateTime::fromMSecsSinceEpoch(1000 + edit));
        model.cardShown(1);
        pump();
    }
    EXPECT_EQ(loads.size(), 7);
    EXPECT_EQ(model.cachedPreviews(), 2);
    // Another list mode drops the previews; coming back loads them anew.
    model.clearPreviews();
    model.cardShown(0);
    pump();
    EXPECT_EQ(loads.size(), 8);
}

TEST(NoteCardGrid, AKeptCardOfAnEditedNoteLoadsItsNewVersion) {
    NoteCardGridModel model;
    int edits = 0;
    QStringList loads;
    model.setLoader([&](std::shared_ptr<NoteEntry> n) -> QCoro::Task<card_grid::PreviewData> {
        loads << n->id();
        card_grid::PreviewData d;
        d.previewText = QStringLiteral("%1 after %2 edits").arg(n->id()).arg(edits);
        co_return d;
    });
    auto a = noteAt("a", 1000);
    auto b = noteAt("b", 2000);
    auto c = noteAt("c", 3000);
    const auto now = QDateTime::fromMSecsSinceEpoch(5000);
    model.setContent({a, b, c}, {}, {}, now);
    model.cardShown(0);
    model.cardShown(1);
    pump();
    ASSERT_EQ(loads, QStringList({"a", "b"}));
    // The same notes in the same order keep their cards, which are not built
    // again: the refresh itself has to start the edited note's load.
    edits = 1;
    a->setUpdated(QDateTime::fromMSecsSinceEpoch(1500));
    c->setUpdated(QDateTime::fromMSecsSinceEpoch(3500));
    model.setContent({a, b, c}, {}, {}, now);
    pump();
    EXPECT_EQ(loads, QStringList({"a", "b", "a"}));  // b unchanged, c never shown
    EXPECT_FALSE(model.data(model.index(0), NoteCardGridModel::LoadingRole).toBool());
    EXPECT_EQ(model.data(model.index(0), NoteCardGridModel::PreviewRole).toString(), "a after 1 edits");
    EXPECT_EQ(model.data(model.index(1), NoteCardGridModel::PreviewRole).toString(), "b after 0 edits");
    EXPECT_TRUE(model.data(model.index(2), NoteCardGridModel::LoadingRole).toBool());
}

TEST(NoteCardGrid, AShownCardIsReadAgainWhenItsNoteSaysItChanged) {
    NoteCardGridModel model;
    QString onDisk = QStringLiteral("before the save");
    int loads = 0;
    model.setLoader([&](std::shared_ptr<NoteEntry>) -> QCoro::Task<card_grid::PreviewData> {
        ++loads;
        card_grid::PreviewData d;
        d.previewText = onDisk;
        co_return d;
    });
    auto a = noteAt("a", 1000);
    auto b = noteAt("b", 2000);
    const auto now = QDateTime::fromMSecsSinceEpoch(5000);
    model.setContent({a, b}, {}, {}, now);
    model.cardShown(0);
    pump();
    // Rebuilt lists keep listening, whichever way they were rebuilt.
    model.setContent({b, a}, {}, {}, now);
    model.cardShown(1);
    model.setContent({b, a}, {}, {}, now);
    pump();
    ASSERT_EQ(loads, 1);
    // The save lands after its change time was stamped and read: only the
    // entry's notice tells the card its text is out of date.
    onDisk = QStringLiteral("after the save");
    Q_EMIT a->changed();
    pump();
    EXPECT_EQ(loads, 2);
    EXPECT_EQ(model.data(model.index(1), NoteCardGridModel::PreviewRole).toString(), "after the save");
    // A note without a shown card, or a grid that went away, reads nothing.
    Q_EMIT b->changed();
    model.clearPreviews();
    Q_EMIT a->changed();
    pump();
    EXPECT_EQ(loads, 2);
}

TEST(NoteCardGrid, AnEditedCardKeepsItsPictureUntilTheNewOneIsRead) {
    NoteCardGridModel model;
    Gate gate;
    model.setLoader([&gate](std::shared_ptr<NoteEntry> n) -> QCoro::Task<card_grid::PreviewData> {
        const qint64 version = n->updated().toMSecsSinceEpoch();
        card_grid::PreviewData d;
        if (version == 1000) {
            d.thumbnail = QByteArrayLiteral("first picture");
        } else {
            co_await gate;
            d.coverImage = QByteArrayLiteral("second picture");
        }
        co_return d;
    });
    const auto url = [](const char* bytes) {
        return QStringLiteral("data:image;base64,") + QString::fromLatin1(QByteArray(bytes).toBase64());
    };
    auto a = noteAt("a", 1000);
    model.setContent({a}, {}, {}, QDateTime::fromMSecsSinceEpoch(5000));
    const QModelIndex at = model.index(0);
    // Nothing shown before the first load: the card waits on its ring.
    EXPECT_EQ(model.data(at, NoteCardGridModel::ImageRole).toString(), QString());
    model.cardShown(0);
    pump();
    EXPECT_EQ(model.data(at, NoteCardGridModel::ImageRole).toString(), url("first picture"));
    // Two edits while the new picture is drawn: the first picture stays up.
    a->setUpdated(QDateTime::fromMSecsSinceEpoch(2000));
    model.cardShown(0);
    Q_EMIT a->changed();
    pump();
    EXPECT_TRUE(model.data(at, NoteCardGridModel::LoadingRole).toBool());
    EXPECT_EQ(model.data(at, NoteCardGridModel::ImageRole).toString(), url("first picture"));
    gate.release();
    pump();
    EXPECT_FALSE(model.data(at, NoteCardGridModel::LoadingRole).toBool());
    EXPECT_EQ(model.data(at, NoteCardGridModel::ImageRole).toString(), url("second picture"));
    // A note that gets its own password shows its lock, not the old picture.
    a->meta().hasNp = true;
    a->setUpdated(QDateTime::fromMSecsSinceEpoch(3000));
    model.cardShown(0);
    EXPECT_EQ(model.data(at, NoteCardGridModel::ImageRole).toString(), QString());
    pump();
}
