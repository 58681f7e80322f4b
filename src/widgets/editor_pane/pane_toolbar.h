#pragma once
// The formatting strip above the note body. It serves both editing modes:
// each control asks at the moment it is pressed whether the pane shows the
// rich editor or the Markdown source and calls that one. The strip is a list
// of entries, so a new control is one more entry in `buttons()`.
#include "widgets/toolbar/symbol_formula_panel.h"

#include <QtCore/QObject>
#include <QtCore/QPointer>
#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtQml/qqml.h>

class EditorPanePen;
class EditorPaneState;

class PaneToolbarState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the editor pane")
    Q_PROPERTY(bool shown READ shown NOTIFY changed)
    Q_PROPERTY(bool rich READ rich NOTIFY changed)
    // {id, kind ("button" or "menu"), icon, tooltip, active, enabled, dimmed, gapBefore, menuWidth}
    Q_PROPERTY(QVariantList buttons READ shownButtons NOTIFY changed)
    Q_PROPERTY(bool symbolPanelOpen READ symbolPanelOpen NOTIFY symbolPanelChanged)
    Q_PROPERTY(SymbolFormulaPanelState* symbolPanel READ symbolPanel NOTIFY symbolPanelChanged)

public:
    explicit PaneToolbarState(EditorPaneState* pane);

    // Shown while the setting is on and the host is not in focus mode.
    bool shown() const;
    bool rich() const;
    QVariantList buttons() const;
    // What the view draws: `buttons()` as of the last change.
    QVariantList shownButtons() const { return shown_; }
    // Looks again after any input changed; tells the view only of a difference.
    void refresh();
    // The pane's destructor has run: the views torn down after it still read
    // and poke the strip, which from now answers with what it last showed.
    void paneGone() { paneGone_ = true; }
    // The ids of `buttons()`, in order.
    QStringList buttonIds() const;

    // A plain button, pressed at `pressedAtMs` by the input system (0 for none).
    Q_INVOKABLE void press(const QString& id, qint64 pressedAtMs = 0);
    // What a menu button lists when it opens: {value, label, icon, enabled,
    // checked, divider, fontSize, fontWeight}.
    Q_INVOKABLE QVariantList menuEntries(const QString& menuId) const;
    // A menu's chosen value; a value the menu does not know does nothing.
    Q_INVOKABLE void choose(const QString& menuId, const QVariant& value);

    // ---- Symbol and formula panel ----------------------------------------------
    bool symbolPanelOpen() const { return symbolPanelOpen_; }
    // 0 LaTeX, 1 Unicode: the tab the panel opens on next.
    int symbolPanelTab() const { return symbolPanelTab_; }
    SymbolFormulaPanelState* symbolPanel() const { return panel_.data(); }
    // The toolbar's button: opens on the Unicode tab, or closes.
    void toggleSymbolPanel();
    // The insert menu's and the slash menu's formula entry: the LaTeX tab.
    void openMathFormulaPanel();
    void closeSymbolPanel();
    // A symbol or formula from the panel. Formulas go in as inline maths in
    // the rich editor and at the end of the source between "$" signs.
    void insertSymbol(const QString& text, bool isLatex);

Q_SIGNALS:
    void changed();
    void symbolPanelChanged();
    // Ctrl+/: the view opens the AI menu centred in the window.
    void aiPopoverRequested();

private:
    void openPanelOn(int tab);
    void runInsert(const QString& id);
    void runMore(const QString& id);
    QString tip(const QString& en, const QString& zh, const char* commandId = nullptr) const;

    EditorPaneState* pane_;
    EditorPanePen* pen_;
    bool symbolPanelOpen_ = false;
    int symbolPanelTab_ = 1;
    QPointer<SymbolFormulaPanelState> panel_;
    QVariantList shown_;
    bool wasShown_ = false;
    bool wasRich_ = false;
    bool paneGone_ = false;
};
