#pragma once
// The small dialogs the tag style editor opens: the custom colour dialog, the
// icon selector and the preset name question. Each only answers; the editor
// takes the answer into its own state.
#include "core/tags/tag_style.h"
#include "widgets/dialogs/dialog_host.h"

#include <QtCore/QVariantList>

#include <optional>

// A semantic colour or a colour text, as the custom colour dialog answers.
struct CustomColorChoice {
    std::optional<SemanticColor> semantic;
    std::optional<QString> hex;
};

class CustomColorDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through the tag style editor")
    Q_PROPERTY(QString hexText READ hexText WRITE setHexText NOTIFY changed)
    Q_PROPERTY(bool hexValid READ hexValid NOTIFY changed)
    Q_PROPERTY(bool showError READ showError NOTIFY changed)
    Q_PROPERTY(QColor previewColor READ previewColor NOTIFY changed)
    Q_PROPERTY(QVariantList semanticCircles READ semanticCircles NOTIFY changed)
    Q_PROPERTY(QVariantList presetCircles READ presetCircles NOTIFY changed)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
public:
    CustomColorDialogState(std::optional<QString> initialHex, std::optional<SemanticColor> initialSemantic,
                           QObject* parent = nullptr);

    QString hexText() const { return hexText_; }
    void setHexText(const QString& text);
    bool hexValid() const;
    bool showError() const { return !hexText_.isEmpty() && !hexValid(); }
    QColor previewColor() const;
    // name, color, check colour and whether marked, for all fifteen.
    QVariantList semanticCircles() const;
    QVariantList presetCircles() const;
    bool chinese() const;

    std::optional<CustomColorChoice> result() const { return result_; }

    Q_INVOKABLE void pickSemantic(const QString& name);
    Q_INVOKABLE void pickPreset(const QString& hex);
    // Enter and "Confirm"; false (still open) while the text is not valid.
    Q_INVOKABLE bool confirm();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    QString hexText_;
    std::optional<SemanticColor> initialSemantic_;
    std::optional<CustomColorChoice> result_;
};

class IconSelectorDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through the tag style editor")
    Q_PROPERTY(QString searchQuery READ searchQuery NOTIFY changed)
    Q_PROPERTY(QString selectedCategory READ selectedCategory NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    Q_PROPERTY(QVariantList items READ items NOTIFY changed)
    Q_PROPERTY(QString iconFont READ iconFont CONSTANT)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
public:
    struct Item {
        QString label;
        TagIcon icon;
        QString glyph;  // material tiles
        QString emoji;  // emoji tiles
    };

    explicit IconSelectorDialogState(TagIcon currentIcon, QObject* parent = nullptr);

    QString searchQuery() const { return searchQuery_; }
    QString selectedCategory() const { return selectedCategory_; }
    // key and label of each chip, "all" first and "emoji" last.
    QVariantList categories() const;
    QList<Item> filteredIcons() const;
    // label, glyph, emoji and whether it is the current icon.
    QVariantList items() const;
    QString iconFont() const { return TagIconGlyph::fontFamily(); }
    bool chinese() const;

    // A tile's icon, the none icon for "Clear", nothing when closed otherwise.
    std::optional<TagIcon> result() const { return result_; }

    Q_INVOKABLE void setSearchText(const QString& text);
    Q_INVOKABLE void selectCategory(const QString& key);
    Q_INVOKABLE void pick(int index);
    Q_INVOKABLE void clearIcon();
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

Q_SIGNALS:
    void changed();

private:
    TagIcon current_;
    QString searchQuery_;
    QString selectedCategory_ = QStringLiteral("all");
    std::optional<TagIcon> result_;
};

class PresetNameDialogState : public DialogController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("opened through the tag style editor")
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
public:
    explicit PresetNameDialogState(QObject* parent = nullptr);
    bool chinese() const;
    std::optional<QString> result() const { return result_; }
    // "Save" and Enter; false (still open) for a blank name.
    Q_INVOKABLE bool submit(const QString& text);
    Q_INVOKABLE void cancel();
    void escapePressed() override { cancel(); }
    void outsideTapped() override { cancel(); }

private:
    std::optional<QString> result_;
};

namespace tag_style_pickers {
QCoro::Task<std::optional<CustomColorChoice>> showCustomColorDialog(QQuickItem* context, std::optional<QString> hex,
                                                                    std::optional<SemanticColor> semantic);
QCoro::Task<std::optional<TagIcon>> showIconSelectorDialog(QQuickItem* context, TagIcon currentIcon);
QCoro::Task<std::optional<QString>> askPresetName(QQuickItem* context);
}  // namespace tag_style_pickers
