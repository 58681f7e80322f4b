#pragma once
// A home page as one part sees it: its listed notes, services and snack
// messages, with nothing drawn.
#include "app/home_page/home_page_context.h"
#include "app/home_page/page_snack.h"
#include "models/note_model.h"

#include <QtCore/QObject>
#include <QtCore/QStringList>

#include <cstdlib>
#include <memory>

namespace shell_test {

// The page as the part sees it: its notes, window and timers.
class PageOfNotes : public HomePageContext {
public:
    explicit PageOfNotes(HomePageServices s) : services_(std::move(s)) {}
    NotesApp& app() const override { std::abort(); }
    QObject* partOwner() override { return &owner_; }
    const HomePageServices& services() const override { return services_; }
    bool isMounted() const override { return true; }
    const AppSettings& pageSettings() const override { return settings_; }
    void setPageSettings(const AppSettings& s) override { settings_ = s; }
    std::optional<QString> vaultFolder() const override { return std::nullopt; }
    std::shared_ptr<NoteEntry> currentNote() const override { return current; }
    void setCurrentNote(std::shared_ptr<NoteEntry> note) override { current = std::move(note); }
    const QList<std::shared_ptr<NoteEntry>>& listedNotes() const override { return notes; }
    void setListedNotes(QList<std::shared_ptr<NoteEntry>> n) override { notes = std::move(n); }
    void whenVaultFolderChanges(QObject*, std::function<void()>) override {}
    void whenListedNotesChange(QObject*, std::function<void()>) override {}
    void whenRebuildRequested(QObject*, std::function<void()>) override {}
    void setScreenView(const QString&, const QUrl&) override {}
    QCoro::Task<bool> save(bool) override { co_return false; }
    QCoro::Task<void> maybeSaveBeforeSwitch() override { co_return; }
    void flushAllActiveEditorDrafts() override {}
    void flushCurrentEditorIfDirty() override {}
    bool isDirty() const override { return false; }
    void setDirty(bool) override {}
    void markDirtyAndDebounce() override {}
    void cancelSaveDebounce() override {}
    bool suppressDirtyMark() const override { return false; }
    void setSuppressDirtyMark(bool) override {}
    QString snapshotForCompare() const override { return {}; }
    void setLastSavedSnapshot(QString) override {}
    QCoro::Task<void> saveAppSettings() override { co_return; }
    PageSnack* snack() const override { return pageSnack; }
    void showSnack(const QString& text, std::optional<std::chrono::milliseconds> d) override {
        snacks << text;
        if (pageSnack) pageSnack->show(text, d);
    }
    void showSnack(SnackMessage m, std::optional<std::chrono::milliseconds> d) override {
        snacks << m.text;
        lastSnack = std::make_shared<SnackMessage>(m);
        if (pageSnack) pageSnack->show(std::move(m), d);
    }
    void requestRebuild() override { ++rebuilds; }

    QList<std::shared_ptr<NoteEntry>> notes;
    std::shared_ptr<NoteEntry> current;
    int rebuilds = 0;
    // Null unless a test gives the page a snack bar of its own.
    PageSnack* pageSnack = nullptr;
    QStringList snacks;
    std::shared_ptr<SnackMessage> lastSnack;

private:
    HomePageServices services_;
    AppSettings settings_;
    QObject owner_;
};

}  // namespace shell_test
