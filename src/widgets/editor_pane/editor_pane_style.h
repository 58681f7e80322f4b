#pragma once
// The note's page style as the pane's editors change it: the toolbox's Style
// tab and the Page Settings dialog write the note's override, its kind's
// theme or the settings, and the page follows at once.
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/toolbox/tabs/page_tab.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

class EditorPaneStyle : public EditorPanePart {
    Q_OBJECT
    // Made on first use; follows the note, its kind's theme and the settings.
    Q_PROPERTY(PageTabState* pageTab READ pageTab CONSTANT)

public:
    explicit EditorPaneStyle(EditorPaneContext& pane);

    PageTabState* pageTab();
    PageTabInputs pageTabInputs();
    // The Style tab, when there is one, reads the pane's style again.
    void refreshTab();
    // The note's own override, stored on the note and handed to the owner;
    // an empty one removes it. The page shows it at once.
    void setNoteStyleOverride(const NoteStyleOverride& override);
    // The Page Settings dialog at a scope ("global", "kind", "note").
    Q_INVOKABLE void openEditorStyleDialog(const QString& scope = QStringLiteral("global"));

private:
    QPointer<PageTabState> pageTab_;
};
