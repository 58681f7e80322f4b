#pragma once
// Steps of the library column and the editor: in a new vault the user makes
// a note with New Note and writes in it; after a restart the note is in the
// list and opens with what was written.
#include "e2e_driver.h"

#include "app/home_page/home_page_tabs.h"
#include "models/note_model.h"
#include "widgets/editor_pane/editor_pane_state.h"

namespace e2e::notes {

inline const QString kWords = QStringLiteral("typed words");

inline EditorPaneState* activePane(Driver& d) {
    HomePageTabs* tabs = d.page().part<HomePageTabs>();
    return tabs ? tabs->activeEditor() : nullptr;
}

inline QCoro::Task<void> noteWritten(Driver& d) {
    co_await d.waitShown(QStringLiteral("explorerColumn"));
    co_await d.waitShown(QStringLiteral("editorEmptyState"));
    co_await d.waitShown(QStringLiteral("newNoteButton"));
    d.click(QStringLiteral("newNoteButton"));
    auto listed = [&d] { return d.page().listedNotes().size() == 1 && activePane(d) && activePane(d)->isLoaded(); };
    auto wait1 = d.waitUntil(listed, QStringLiteral("the new note to be listed and open"), 20000);
    co_await std::move(wait1);
    co_await d.waitShown(QStringLiteral("titleTile0"));
    co_await d.waitShown(QStringLiteral("paneEditor"));
    d.click(QStringLiteral("paneEditor"));
    auto focused = [&d] { return d.item(QStringLiteral("paneEditor"))->hasActiveFocus(); };
    auto wait2 = d.waitUntil(focused, QStringLiteral("the editor to take the focus"));
    co_await std::move(wait2);
    d.type(kWords);
    auto typed = [&d] { return activePane(d) && activePane(d)->paragraphs().join(QLatin1Char('\n')).contains(kWords); };
    auto wait3 = d.waitUntil(typed, QStringLiteral("the typed words in the note"));
    co_await std::move(wait3);
}

// After the unlock, before any tap: the note written before the restart is
// back in its tab, showing what was written.
inline QCoro::Task<void> tabRestored(Driver& d) {
    co_await d.waitShown(QStringLiteral("tab0"));
    HomePageTabs* tabs = d.page().part<HomePageTabs>();
    Driver::check(tabs && tabs->tabs().size() == 1, QStringLiteral("one tab expected after the restart"));
    auto shown = [&d] {
        EditorPaneState* pane = activePane(d);
        return pane && pane->isLoaded() && pane->paragraphs().join(QLatin1Char('\n')).contains(kWords) &&
               d.showsAny(QStringLiteral("paneEditor"));
    };
    auto wait1 = d.waitUntil(shown, QStringLiteral("the restored tab to show the words"), 20000);
    co_await std::move(wait1);
    Driver::check(tabs->tabs().front()->id() == d.page().listedNotes().front()->id(), QStringLiteral("another note's tab"));
}

// After the unlock: the note is listed; a tap on it shows what was written.
inline QCoro::Task<void> noteReopened(Driver& d) {
    co_await d.waitShown(QStringLiteral("titleTile0"));
    Driver::check(d.page().listedNotes().size() == 1, QStringLiteral("the vault lists %1 notes").arg(d.page().listedNotes().size()));
    d.click(QStringLiteral("titleTile0"));
    auto shown = [&d] {
        EditorPaneState* pane = activePane(d);
        return pane && pane->isLoaded() && pane->paragraphs().join(QLatin1Char('\n')).contains(kWords) &&
               d.showsAny(QStringLiteral("paneEditor"));
    };
    auto seen = [&d] {
        EditorPaneState* pane = activePane(d);
        if (!pane) return QStringLiteral("no pane");
        return QStringLiteral("pane loaded=%1 masked=%2 paragraphs=[%3] shown=%4")
            .arg(pane->isLoaded())
            .arg(pane->note() && pane->note()->isMasked())
            .arg(pane->paragraphs().join(QLatin1Char('|')))
            .arg(d.showsAny(QStringLiteral("paneEditor")));
    };
    try {
        auto wait1 = d.waitUntil(shown, QStringLiteral("the note to open with its words"), 20000);
        co_await std::move(wait1);
    } catch (const StepFailed& e) {
        throw StepFailed(std::string(e.what()) + " (" + seen().toStdString() + ")");
    }
    Driver::check(activePane(d)->noteId() == d.page().listedNotes().front()->id(), QStringLiteral("another note opened"));
}

inline void addSteps(std::map<QString, Step>& table) {
    table[QStringLiteral("note_written")] = noteWritten;
    table[QStringLiteral("note_reopened")] = noteReopened;
    table[QStringLiteral("tab_restored")] = tabRestored;
}

}  // namespace e2e::notes
