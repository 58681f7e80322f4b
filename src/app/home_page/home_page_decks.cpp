#include "app/home_page/home_page_decks.h"

#include "app/home_page/home_page_context.h"
#include "core/window_manager/sub_window_args.h"
#include "models/note_model.h"
#include "services/note_service/note_service.h"
#include "utils/bilingual.h"
#include "utils/errors.h"

#include <QtCore/QDebug>
#include <QtCore/QPointer>

namespace {

constexpr QPoint kExternalOffset{48, 48};

int cascade(int windowId) { return (((windowId % 6) + 6) % 6) * 32; }

}  // namespace

HomePageDecks::HomePageDecks(HomePageContext& page, std::unique_ptr<HomePageSubWindows> windows,
                             std::function<void(const QString&)> showTabsSnack)
    : HomePagePart(page, QStringLiteral("decks")), windows_(std::move(windows)), showTabsSnack_(std::move(showTabsSnack)) {}

const DisplayList& HomePageDecks::displays() const {
    return hooks_.displays ? *hooks_.displays : QtDisplayList::instance();
}

QRect HomePageDecks::windowFrame(int windowId, std::optional<QPoint> mainCorner) {
    const int c = cascade(windowId);
    if (!mainCorner) return QRect(QPoint(80 + c, 80 + c), kWindowSize);
    int x = mainCorner->x() + 40 + c;
    int y = mainCorner->y() + 40 + c;
    if (x + kWindowSize.width() > kAssumedScreen.width()) x = 80 + c;
    if (y + kWindowSize.height() > kAssumedScreen.height()) y = 40 + c;
    return QRect(QPoint(x, y), kWindowSize);
}

QRect HomePageDecks::externalFrame(const DisplayInfo& display) {
    return QRect(display.visiblePosition.value_or(QPoint(0, 0)) + kExternalOffset, kWindowSize);
}

std::optional<DisplayInfo> HomePageDecks::findExternalDisplay() const {
    try {
        const QList<DisplayInfo> all = displays().displays();
        if (all.size() < 2) return std::nullopt;
        const std::optional<DisplayInfo> primary = displays().primary();
        for (const DisplayInfo& d : all) {
            if (!primary || d.id != primary->id) return d;
        }
    } catch (...) {
        qDebug().noquote() << "[HomePage] displays not read:" << failureMessage(std::current_exception());
    }
    return std::nullopt;
}

std::optional<int> HomePageDecks::windowOf(const QString& noteId) const {
    const auto it = windowIds_.constFind(noteId);
    if (it == windowIds_.constEnd()) return std::nullopt;
    return *it;
}

QString HomePageDecks::deckKey(const QString& noteId) const {
    return QStringLiteral("deck-%1-%2").arg(noteId, inConsole(noteId) ? QStringLiteral("true") : QStringLiteral("false"));
}

ConsoleIndex* HomePageDecks::consoleIndexFor(const QString& noteId) {
    if (ConsoleIndex* existing = consoleIndexes_.value(noteId)) return existing;
    auto* index = new ConsoleIndex(this);
    consoleIndexes_.insert(noteId, index);
    connect(index, &ConsoleIndex::valueChanged, this, [this, noteId](int value) {
        if (indexEcho_.contains(noteId)) return;
        sendIndex(noteId, value);
    });
    return index;
}

void HomePageDecks::sendIndex(const QString& noteId, int index) {
    const std::optional<int> window = windowOf(noteId);
    if (!windows_->available() || !window) return;
    [](QPointer<HomePageDecks> self, int window, int index) -> QCoro::Task<void> {
        try {
            Json args = Json::object();
            args["index"] = index;
            if (self) co_await self->windows_->invokeWindow(window, QStringLiteral("set_slide_index"), std::move(args));
        } catch (...) {
        }
    }(this, *window, index);
}

void HomePageDecks::applyConsoleIndexFromWindow(const QString& noteId, int index) {
    if (!consoleNotes_.contains(noteId)) return;
    indexEcho_.insert(noteId);
    consoleIndexFor(noteId)->setValue(index);
    indexEcho_.remove(noteId);
}

QCoro::Task<void> HomePageDecks::openDeckInNewWindow(std::shared_ptr<NoteEntry> note) {
    if (!note || !windows_->available()) co_return;
    QPointer<HomePageDecks> self = this;
    HomePageSubWindows* win = windows_.get();
    const QString id = note->id();
    if (const std::optional<int> shown = windowOf(id)) {
        try {
            co_await win->invokeWindow(*shown, QStringLiteral("focus"), Json::object());
            co_return;
        } catch (...) {
        }
        if (!self || !win->available()) co_return;
        windowIds_.remove(id);
    }
    try {
        // The new window reads the deck from the vault: what waits is written first.
        co_await NoteService::instance().flushPrimaryJson(id);
        if (!self || !win->available()) co_return;
        const std::optional<DisplayInfo> external = findExternalDisplay();
        SubWindowArgs args;
        args.type = SubWindowArgs::Type::slides;
        args.noteId = id;
        args.notePath = note->file();
        args.borderless = external.has_value();
        if (!external) {
            // The window's id decides its cascade.
            const QRect frame = windowFrame(win->nextWindowId(), win->mainCorner());
            windowIds_.insert(id, win->createWindow(args.toJson(), frame, note->title()));
            co_return;
        }
        const int windowId = win->createWindow(args.toJson(), externalFrame(*external), note->title());
        windowIds_.insert(id, windowId);
        consoleNotes_.insert(id);
        // The window starts on the console's slide once it is there to be told.
        consoleIndexFor(id);
        win->whenConnected(windowId, this, [this, id, windowId] {
            if (windowOf(id) == windowId && inConsole(id)) sendIndex(id, consoleIndexFor(id)->value());
        });
        Q_EMIT consoleChanged(id);
    } catch (...) {
        if (!self) co_return;
        if (showTabsSnack_) {
            showTabsSnack_(bilingual(QStringLiteral("Failed to create window: "), QStringLiteral("创建窗口失败：")) +
                           failureMessage(std::current_exception()));
        }
    }
}

bool HomePageDecks::canPresentInWindow() const { return windows_->available(); }

void HomePageDecks::presentInWindow(const QString& noteId, int shownIndex) {
    std::shared_ptr<NoteEntry> note;
    for (const auto& e : context().listedNotes()) {
        if (e && e->id() == noteId) note = e;
    }
    if (!note) {
        const std::shared_ptr<NoteEntry> current = context().currentNote();
        if (current && current->id() == noteId) note = current;
    }
    if (!note) return;
    if (!inConsole(noteId)) consoleIndexFor(noteId)->setValue(std::max(0, shownIndex));
    openDeckInNewWindow(std::move(note));
}

void HomePageDecks::endDeckPresentation(const QString& noteId) {
    if (const std::optional<int> window = windowOf(noteId); window && windows_->available()) {
        [](QPointer<HomePageDecks> self, int window) -> QCoro::Task<void> {
            try {
                if (self) co_await self->windows_->invokeWindow(window, QStringLiteral("close"), Json::object());
            } catch (...) {
            }
        }(this, *window);
    }
    clearDeckConsole(noteId);
}

void HomePageDecks::clearDeckConsole(const QString& noteId) {
    const bool wasConsole = consoleNotes_.contains(noteId);
    windowIds_.remove(noteId);
    consoleNotes_.remove(noteId);
    indexEcho_.remove(noteId);
    if (ConsoleIndex* index = consoleIndexes_.take(noteId)) index->deleteLater();
    if (wasConsole && context().isMounted()) Q_EMIT consoleChanged(noteId);
}
