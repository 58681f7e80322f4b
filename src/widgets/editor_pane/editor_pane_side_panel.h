#pragma once
// The outline side panel beside the text in a wide window, or as the end
// drawer of a narrow one: whether it shows, its tab, and the panel made fresh
// each time it opens and fed the note's outline, word count and caret while
// it is open. The views read it as `paneState.part("sidePanel")`.
#include "widgets/editor_pane/editor_pane_part.h"
#include "widgets/outline_panel/outline_panel.h"

#include <QtCore/QPointer>
#include <QtCore/QString>

class EditorPaneSidePanel : public EditorPanePart {
    Q_OBJECT
    Q_PROPERTY(bool showSidePanel READ showSidePanel WRITE setShowSidePanel NOTIFY sidePanelChanged)
    Q_PROPERTY(QString sidePanelTab READ sidePanelTab NOTIFY sidePanelChanged)
    Q_PROPERTY(bool outlineDrawerOpen READ outlineDrawerOpen WRITE setOutlineDrawerOpen NOTIFY outlinePanelChanged)
    Q_PROPERTY(OutlinePanelController* outlinePanel READ outlinePanel NOTIFY outlinePanelChanged)

public:
    explicit EditorPaneSidePanel(EditorPaneContext& pane);

    bool showSidePanel() const { return showSidePanel_; }
    void setShowSidePanel(bool show);
    // "outline", "info" or "backlinks".
    QString sidePanelTab() const { return sidePanelTab_; }
    // The side panel's close: hidden, and back on its outline tab.
    Q_INVOKABLE void closeSidePanel();
    // The side panel as the end drawer of a narrow window.
    bool outlineDrawerOpen() const { return outlineDrawerOpen_; }
    void setOutlineDrawerOpen(bool open);
    // Open in the column or the drawer; fresh (on the remembered tab) each
    // time it opens, kept with new inputs while open.
    OutlinePanelController* outlinePanel() const { return outlinePanel_.data(); }
    // On its backlinks tab, beside the text in a wide window and as the
    // drawer otherwise.
    void showBacklinksTab();

Q_SIGNALS:
    void sidePanelChanged();
    void outlinePanelChanged();

private:
    OutlinePanelInputs outlinePanelInputs() const;
    // Opens, closes or feeds the panel after anything it shows changed.
    void syncOutlinePanel();

    bool showSidePanel_ = false;
    QString sidePanelTab_ = QStringLiteral("outline");
    bool outlineDrawerOpen_ = false;
    QPointer<OutlinePanelController> outlinePanel_;
};
