#pragma once
// The toolbox's Insert template tab: the template library's full templates
// and snippets as cards, filtered by a search and, for full templates, by a
// category. A click hands the template to the pane; the tab itself never
// changes the note.
#include "core/templates/template_manager.h"

#include <QCoro/QCoroTask>
#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class TemplatesTabState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor pane")
    Q_PROPERTY(QString search READ search WRITE setSearch NOTIFY changed)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY changed)
    Q_PROPERTY(QString category READ category WRITE setCategory NOTIFY changed)
    Q_PROPERTY(bool loading READ loading NOTIFY changed)
    Q_PROPERTY(QVariantList fullCards READ fullCards NOTIFY changed)
    Q_PROPERTY(QVariantList snippetCards READ snippetCards NOTIFY changed)
    Q_PROPERTY(QVariantList categories READ categories NOTIFY changed)
    Q_PROPERTY(QString folderText READ folderText NOTIFY changed)
    Q_PROPERTY(bool aiLineShown READ aiLineShown CONSTANT)
    Q_PROPERTY(QColor textColor READ textColor NOTIFY colorsChanged)
    Q_PROPERTY(QColor accent READ accent NOTIFY colorsChanged)
public:
    struct Inputs {
        // Inserts the content, tags and the page's type into the open note.
        std::function<QCoro::Task<void>(QString content, QStringList tags, TemplateType type)> onInsertTemplate;
        // Opens the pane's AI assistant; the tab offers it only when given.
        std::function<void()> onOpenAiAssistant;
        TemplateManager* library = nullptr;
    };

    explicit TemplatesTabState(Inputs inputs, QObject* parent = nullptr);
    ~TemplatesTabState() override;

    QString search() const { return search_; }
    void setSearch(const QString& text);
    int page() const { return page_; }
    void setPage(int page);
    QString category() const { return category_; }
    void setCategory(const QString& key);
    bool loading() const { return loading_; }
    QVariantList fullCards() const;
    QVariantList snippetCards() const;
    // [{key, label}] of the five chips.
    QVariantList categories() const;
    // The template folder, or "Not Set".
    QString folderText() const;
    bool aiLineShown() const { return bool(inputs_.onOpenAiAssistant); }
    // From the note's paper "#RRGGBB": light text and accent on a dark paper.
    void setPaper(const QString& paperHex);
    QColor textColor() const;
    QColor accent() const;

    // Restores the library's folder once, then reads it again.
    Q_INVOKABLE void load();
    Q_INVOKABLE void pickFolder();
    // The card at `index` of the filtered list of a page (0 full, 1 snippets).
    Q_INVOKABLE void insert(int page, int index);
    Q_INVOKABLE void openAiAssistant();
    Q_INVOKABLE QString bilingualText(const QString& en, const QString& zh) const;
    QCoro::Task<void> loadTemplates();

    QList<TemplateItem> shownFull() const;
    QList<TemplateItem> shownSnippets() const;
    // The summary when not blank, else the content's first paragraph.
    static QString previewOf(const TemplateItem& item);
    static QColor accentFor(const std::optional<QString>& category);

Q_SIGNALS:
    void changed();
    void colorsChanged();

private:
    QVariantList cardsOf(const QList<TemplateItem>& items) const;
    TemplateManager& library() const;

    Inputs inputs_;
    QString search_;
    int page_ = 0;
    QString category_ = QStringLiteral("study");
    bool loading_ = false;
    QList<TemplateItem> full_;
    QList<TemplateItem> snippets_;
    bool darkPaper_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
