#pragma once
// Links in the open note: the link command of both modes (the rich editor's
// own dialog, or the source link dialog over the selection), the wiki-link
// candidates and the vault's titles the rich editor marks links with, and
// links that follow a renamed note. The toolbox's Links tab is its own part
// (editor_pane_links_tab.h).
#include "core/links/note_title_set.h"
#include "widgets/editor_pane/editor_pane_part.h"

#include <QCoro/QCoroTask>
#include <QtCore/QString>
#include <QtCore/QStringList>

class EditorPaneLinks : public EditorPanePart {
    Q_OBJECT

public:
    explicit EditorPaneLinks(EditorPaneContext& pane);

    void insertLinkUniversal();
    // The source link dialog over the selection (source mode only).
    QCoro::Task<void> handleLink();
    // Candidates while a wiki link is typed: titles containing the query, or
    // with "#" the headings of the note named before it.
    QStringList queryWikiLinks(const QString& query) const;
    // The vault's note titles and aliases changed (a rename, a new note): wiki
    // links and their completion follow without a reload.
    void setLinkTargets(links::NoteTitleSet targets);
    // Another note was renamed: links to its old title follow (rich mode only).
    void updateWikiLinkTargets(const QString& oldTitle, const QString& newTitle);

    void buildingEditor(RichDocEditorParams& params) override;
};
