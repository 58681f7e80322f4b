#pragma once
// How the guide's sections write their blocks: every text in both
// languages side by side, the language flag picking one, so the English and
// the Chinese page have the same blocks in the same order.
#include "core/commands/command_tables.h"
#include "ui/user_guide_page/user_guide_sections.h"

#include <initializer_list>
#include <tuple>
#include <utility>

namespace user_guide_text {

// Builds one language's blocks: every text is given in both languages and
// the flag picks one, so both languages have the same blocks in order.
class Builder {
public:
    explicit Builder(bool zh) : zh_(zh) {}
    QString t(const char* en, const char* zh) const { return QString::fromUtf8(zh_ ? zh : en); }

    void paragraph(const char* en, const char* zh) { add({QStringLiteral("paragraph"), {}, {}, t(en, zh)}); }
    void tip(const char* en, const char* zh) { add({QStringLiteral("tip"), {}, {}, t(en, zh)}); }
    void warning(const char* en, const char* zh) { add({QStringLiteral("warning"), {}, {}, t(en, zh)}); }
    void heading(const char* en, const char* zh, int size = 15) {
        GuideBlock b{QStringLiteral("heading"), {}, t(en, zh)};
        b.size = size;
        add(b);
    }
    void infoBox(const char* icon, const char* titleEn, const char* titleZh, const char* en, const char* zh) {
        add({QStringLiteral("infoBox"), QString::fromLatin1(icon), t(titleEn, titleZh), t(en, zh)});
    }
    void featureCard(const char* icon, const char* titleEn, const char* titleZh, const char* en, const char* zh,
                     const char* example = nullptr) {
        GuideBlock b{QStringLiteral("featureCard"), QString::fromLatin1(icon), t(titleEn, titleZh), t(en, zh)};
        if (example) b.example = QString::fromUtf8(example);
        add(b);
    }
    void bullets(std::initializer_list<std::pair<const char*, const char*>> items) { list(QStringLiteral("bullets"), items); }
    void steps(std::initializer_list<std::pair<const char*, const char*>> items) { list(QStringLiteral("steps"), items); }
    void grid(std::initializer_list<GuideInfoItem> items) {
        GuideBlock b{QStringLiteral("infoGrid")};
        b.grid = items;
        add(b);
    }
    GuideInfoItem item(const char* icon, const char* titleEn, const char* titleZh, const char* en, const char* zh,
                       const char* color) const {
        return {QString::fromLatin1(icon), t(titleEn, titleZh), t(en, zh), QString::fromLatin1(color)};
    }
    // Rows of keys and what they do; the keys are the same in both languages.
    // A row names the command whose binding it shows, where one has it.
    struct KeyRow {
        const char* keys;
        const char* en;
        const char* zh;
        const char* command = nullptr;
    };
    // A row for a command the app does not offer (its view is not built) is
    // left out: its keys would do nothing.
    void shortcutTable(std::initializer_list<KeyRow> rows) {
        GuideBlock b{QStringLiteral("shortcutTable")};
        for (const KeyRow& r : rows) {
            if (r.command && commandsWithoutAView().contains(QLatin1String(r.command))) continue;
            GuideInfoItem row{QString(), QString::fromUtf8(r.keys), t(r.en, r.zh), QString()};
            if (r.command) row.command = QString::fromLatin1(r.command);
            b.grid << row;
        }
        add(b);
    }
    // A bullet list on a lightly tinted panel, with an optional label above it.
    void bulletPanel(std::initializer_list<std::pair<const char*, const char*>> items, const char* labelEn = nullptr,
                     const char* labelZh = nullptr) {
        list(QStringLiteral("bulletPanel"), items);
        if (labelEn) blocks_.last().title = t(labelEn, labelZh);
    }
    void add(GuideBlock b) { blocks_ << std::move(b); }
    QList<GuideBlock> take() { return std::move(blocks_); }

private:
    void list(const QString& kind, std::initializer_list<std::pair<const char*, const char*>> items) {
        GuideBlock b{kind};
        for (const auto& [en, zh] : items) b.items << t(en, zh);
        add(b);
    }
    bool zh_;
    QList<GuideBlock> blocks_;
};


// One builder per section, in page order.
QList<GuideBlock> interfaceSection(bool zh);
QList<GuideBlock> writingSection(bool zh);
QList<GuideBlock> tagsSection(bool zh);
QList<GuideBlock> remindersSection(bool zh);
QList<GuideBlock> advancedSection(bool zh);
QList<GuideBlock> canvasSection(bool zh);
QList<GuideBlock> inkCanvasSection(bool zh);
QList<GuideBlock> pageInkSection(bool zh);
QList<GuideBlock> decorationSection(bool zh);
QList<GuideBlock> graphSection(bool zh);
QList<GuideBlock> searchSection(bool zh);
QList<GuideBlock> vaultSection(bool zh);
QList<GuideBlock> securitySection(bool zh);
QList<GuideBlock> syncSection(bool zh);
QList<GuideBlock> exportSection(bool zh);
QList<GuideBlock> importSection(bool zh);
QList<GuideBlock> aiSection(bool zh);
QList<GuideBlock> noteStyleSection(bool zh);
QList<GuideBlock> shortcutsSection(bool zh);

}  // namespace user_guide_text
