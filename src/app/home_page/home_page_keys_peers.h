#pragma once
// What the keyboard asks of the other parts of the page: the layout's
// sidebar, focus mode and search, the vault's auto-lock and clipboard timer,
// the tabs' keys and save, and the palettes. The page answers
// (home_page_parts.cpp); without the part concerned a call does nothing.
#include <QtCore/Qt>

class QQuickItem;

class HomePageKeysPeers {
public:
    virtual ~HomePageKeysPeers() = default;

    // ---- Layout ---------------------------------------------------------------
    virtual void toggleSidebar() = 0;
    virtual void toggleFocusMode() = 0;
    virtual void openSearchActivity() = 0;
    virtual void focusSearch() = 0;

    // ---- Vault ----------------------------------------------------------------
    virtual void feedAutoLock() = 0;
    virtual void armClipClearTimer() = 0;
    // Starts the switch to another vault (or a new one).
    virtual void switchOrCreateVault() = 0;

    // ---- Tabs -----------------------------------------------------------------
    // Whether Ctrl+Tab and Ctrl+W belong to the tabs now: tabs are on and open.
    virtual bool tabKeysActive() const = 0;
    virtual void handleTabKey(int key, Qt::KeyboardModifiers modifiers) = 0;
    // Starts flushing the open editors and saving the current note.
    virtual void saveNote() = 0;
    virtual void tabPreviewKeyPressed(int key) = 0;
    // Whether the item is the text surface of an editor.
    virtual bool isEditorSurface(QQuickItem* item) const = 0;
    // The launch still runs, or shows the note it reopened, whose editor
    // takes the keyboard once it is in.
    virtual bool launchPending() const = 0;
    // A question of the page is open over it: a tab's or the quit question.
    virtual bool pageQuestionOpen() const = 0;

    // ---- Palettes -------------------------------------------------------------
    virtual void openTagPalette() = 0;
    virtual void openCommandPalette() = 0;

    // ---- Reminders ------------------------------------------------------------
    // Control+Shift+R: false while no quick reminder dialog is there, so the
    // keys stay with the focused field.
    virtual bool offersQuickReminder() const = 0;
    virtual void openQuickReminder() = 0;
};
