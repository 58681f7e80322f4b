#pragma once
// "Page Settings": a compact card that edits the note's paper and text at
// one of three levels. In the global scope every edit is applied at once
// as a pick; in the note and kind scopes the edits wait for Apply, which
// stores what changed over the level's former override and closes the card.
#include "core/app_settings/app_settings.h"
#include "models/editor_style_pick.h"
#include "models/note_kind.h"
#include "models/note_style_override.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>
#include <QtCore/QVariantMap>
#include <QtGui/QColor>

#include <functional>
#include <optional>

struct EditorStyleDialogInputs {
    AppSettings settings;  // the note's effective settings
    StyleScope initialScope = StyleScope::global;
    NoteKind noteKind = NoteKind::note;
    std::optional<NoteStyleOverride> noteOverride;
    std::optional<NoteStyleOverride> kindOverride;
    std::function<void(const EditorStylePick& pick)> onStylePicked;
    std::function<void(const NoteStyleOverride& override)> onNoteOverrideChanged;  // may be empty
    std::function<void(const std::optional<NoteStyleOverride>& theme)> onKindOverrideChanged;  // may be empty
};

class EditorStyleDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through EditorStyleDialog::show")
    Q_PROPERTY(QVariantMap view READ view NOTIFY changed)
    Q_PROPERTY(QColor ink READ ink NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent NOTIFY changed)
    Q_PROPERTY(QColor paper READ paper NOTIFY changed)
    Q_PROPERTY(bool dark READ dark NOTIFY changed)

public:
    explicit EditorStyleDialogState(EditorStyleDialogInputs inputs, QObject* parent = nullptr);

    struct Fields {
        QString selectedFont;
        double fontSize = 16;
        double lineHeight = 1.6;
        bool ligature = false;
        bool lined = false;
        QString lineColorHex;
        QString lineStyle;
        QString paperStyle;
        QString paperColorHex;
        QString fontColorHex;
    };
    const Fields& fields() const { return f_; }
    StyleScope scope() const { return scope_; }
    const std::optional<NoteStyleOverride>& pendingNoteOverride() const { return noteOverride_; }
    const std::optional<NoteStyleOverride>& pendingKindOverride() const { return kindOverride_; }

    bool dark() const;
    QColor ink() const;
    QColor accent() const;
    QColor paper() const;
    QVariantMap view() const;
    EditorStylePick pick() const;
    NoteStyleOverride buildOverrideFromControls() const;
    // The pattern thumbnails' colour: the line colour unless it would not
    // show on the paper.
    QColor thumbnailColor() const;

    Q_INVOKABLE void chooseScope(const QString& scope);
    Q_INVOKABLE void applyPreset(int index);
    Q_INVOKABLE void choosePattern(const QString& key);
    Q_INVOKABLE void setPaperColor(const QString& hex);
    Q_INVOKABLE void setLineStyle(const QString& key);
    Q_INVOKABLE void setLineColor(const QString& hex);
    Q_INVOKABLE void chooseFont(const QString& family);
    Q_INVOKABLE void setFontSize(double size);
    Q_INVOKABLE void setLineHeight(double value);
    Q_INVOKABLE void setFontColor(const QString& hex);
    Q_INVOKABLE void setLined(bool on);
    Q_INVOKABLE void clearNoteStyle();
    Q_INVOKABLE void clearKindStyle();
    Q_INVOKABLE void restoreDefaults();
    Q_INVOKABLE void apply();
    Q_INVOKABLE void close();
    void escapePressed() override { close(); }
    void outsideTapped() override { close(); }

    // Rows for the pickers: {hex, name, selected}; grouped rows carry a title.
    Q_INVOKABLE QVariantList paperColorGroups() const;
    Q_INVOKABLE QVariantList colorOptions(bool fontColors) const;
    Q_INVOKABLE QVariantList fontEntries() const;
    Q_INVOKABLE QVariantList lineStyleEntries() const;
    Q_INVOKABLE QString text(const QString& en, const QString& zh) const;

Q_SIGNALS:
    void changed();

private:
    void syncFields();
    void notifyUpdate();
    void edit(const std::function<void()>& change, bool pick = true);

    EditorStyleDialogInputs inputs_;
    Fields f_;
    StyleScope scope_ = StyleScope::global;
    std::optional<NoteStyleOverride> noteOverride_;
    std::optional<NoteStyleOverride> kindOverride_;
};

namespace EditorStyleDialog {
// Over a transparent barrier; completes when the card has closed.
QCoro::Task<void> show(QQuickItem* context, EditorStyleDialogInputs inputs);
}
