#pragma once
// The tabs' side of their parts' context. Only the tabs' own sources
// include it.
#include "app/home_page/home_page_tabs.h"
#include "app/home_page/home_page_tabs_context.h"

class HomePageTabs::OwnersContext final : public HomePageTabsContext {
public:
    explicit OwnersContext(HomePageTabs& tabs) : tabs_(tabs) {}

    HomePageContext& page() const override { return tabs_.context(); }
    HomePageTabsPeers& peers() const override { return *tabs_.peers_; }
    const QList<std::shared_ptr<NoteEntry>>& tabs() const override { return tabs_.tabs_; }
    int activeTabIndex() const override { return tabs_.activeTabIndex_; }
    bool tabsEnabled() const override { return tabs_.tabsEnabled(); }
    void moveTab(int from, int to, int active) override;
    QCoro::Task<void> switchToTab(int index) override { return tabs_.switchToTab(index); }
    QCoro::Task<void> closeTab(int index) override { return tabs_.closeTab(index); }
    QCoro::Task<void> closeOtherTabs(int index) override { return tabs_.closeOtherTabs(index); }
    QCoro::Task<void> closeTabsToRight(int index) override { return tabs_.closeTabsToRight(index); }
    QCoro::Task<void> saveSessionState() override { return tabs_.saveSessionState(); }
    void notifyRebuilt() override { tabs_.notifyRebuilt(); }
    std::shared_ptr<NoteEntry> libraryEntry(const QString& path) const override { return tabs_.libraryEntry(path); }
    void setTitleField(const QString& title) override;
    HomePageTabLinks& links() const override { return *tabs_.links_; }
    EditorPaneState* activeEditor() const override { return tabs_.activeEditor(); }
    EditorPaneState* findMountedEditorState(const QString& noteId) const override {
        return tabs_.findMountedEditorState(noteId);
    }
    QList<EditorPaneState*> keyedPanes() const override;
    QCoro::Task<void> flushAndSave() override { return tabs_.flushAndSave(); }
    void showSnack(const QString& text, int ms) override { tabs_.showSnack(text, ms); }
    QCoro::Task<std::shared_ptr<NoteEntry>> pickNote(QList<std::shared_ptr<NoteEntry>> notes) override;

private:
    HomePageTabs& tabs_;
};
