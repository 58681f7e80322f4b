#pragma once
// The toolbox's Links tab of the open note: made on first use, following the
// note, its title and paper from then on; a listed note opened from it, and
// a mention it suggests turned into a wiki link in either mode. The drawer
// reads it as `paneState.part("linksTab").linksTab`.
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/toolbox/tabs/links_tab.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

class ToolboxController;

class EditorPaneLinksTab : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(LinksTabState* linksTab READ linksTab CONSTANT)

public:
    EditorPaneLinksTab(EditorPaneContext& pane, ToolboxController& toolbox);

    LinksTabState* linksTab();
    LinksTabInputs linksTabInputs();
    // A mention turned into a wiki link: the n-th whole-word occurrence of the
    // text that carries no link yet. A mention no longer there stays as it is.
    void applySuggestedLink(const QString& text, int occurrence, const QString& targetTitle);
    // A listed note by its id; nothing for an id no note has.
    void openNoteById(const QString& id);

private:
    ToolboxController& toolbox_;
    QPointer<LinksTabState> linksTab_;
};
