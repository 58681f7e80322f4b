#pragma once
// The AI template dialog's state: a template picked from the grid, a one-line
// description, the generated note streaming in, and Back, Copy, Insert and
// New Note with Content. A new generation replaces the running job and
// closing cancels it. Insert completes with the text; every other way out
// completes with none.
#include "core/ai/templates/ai_template_service.h"
#include "core/ai/writing/ai_text_broadcast.h"

#include <QtCore/QObject>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AiTemplateDialogController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the editor")
    Q_PROPERTY(QVariantList templates READ templatesForView CONSTANT)
    Q_PROPERTY(int selectedIndex READ selectedIndex NOTIFY changed)
    Q_PROPERTY(QString description READ description WRITE setDescription NOTIFY changed)
    Q_PROPERTY(QString descriptionHint READ descriptionHint NOTIFY changed)
    Q_PROPERTY(bool generating READ isGenerating NOTIFY changed)
    Q_PROPERTY(QString resultText READ resultText NOTIFY changed)
    Q_PROPERTY(QString error READ error NOTIFY changed)
    Q_PROPERTY(bool resultMode READ resultMode NOTIFY changed)
    Q_PROPERTY(bool showsResultArea READ showsResultArea NOTIFY changed)
    Q_PROPERTY(bool canGenerate READ canGenerate NOTIFY changed)
    Q_PROPERTY(bool inputEnabled READ inputEnabled NOTIFY changed)
    Q_PROPERTY(bool hasNewNote READ hasNewNote CONSTANT)
    Q_PROPERTY(bool copiedShown READ copiedShown NOTIFY changed)
    Q_PROPERTY(bool closed READ isClosed NOTIFY changed)
    Q_PROPERTY(QColor accentColor READ accentColor CONSTANT)
    Q_PROPERTY(bool chinese READ chinese CONSTANT)
    Q_PROPERTY(QColor inkColor READ inkColor CONSTANT)
    Q_PROPERTY(QColor surfaceColor READ surfaceColor CONSTANT)

public:
    static constexpr double kMaxWidth = 600;
    static constexpr double kMaxHeight = 520;

    AiTemplateDialogController(AiTemplateService& service, bool chinese, QColor ink, QColor surface,
                               std::function<void(const QString&)> onNewNote,
                               std::function<void(std::optional<QString>)> onFinished, QObject* parent = nullptr);
    ~AiTemplateDialogController() override;

    QVariantList templatesForView() const;
    int selectedIndex() const { return selected_; }
    QString description() const { return description_; }
    void setDescription(const QString& text);
    QString descriptionHint() const;
    bool isGenerating() const { return generating_; }
    QString resultText() const { return result_; }
    QString error() const { return error_.value_or(QString()); }
    bool hasError() const { return error_.has_value(); }
    QString jobId() const { return jobId_.value_or(QString()); }
    bool resultMode() const { return !result_.isEmpty() && !generating_; }
    bool showsResultArea() const { return !result_.isEmpty() || generating_; }
    bool canGenerate() const { return selected_ >= 0 && !generating_ && !description_.trimmed().isEmpty(); }
    bool inputEnabled() const { return selected_ >= 0 && !generating_; }
    bool hasNewNote() const { return bool(onNewNote_); }
    bool copiedShown() const { return copiedShown_; }
    bool isClosed() const { return closed_; }
    QColor accentColor() const;
    // The interface language: the view picks its own labels by it.
    bool chinese() const;
    QColor inkColor() const { return ink_; }
    QColor surfaceColor() const { return surface_; }

    Q_INVOKABLE void select(int index);
    Q_INVOKABLE void generate();
    Q_INVOKABLE void back();
    // The text to the clipboard; "Copied" shows until hideCopied.
    Q_INVOKABLE QString copy();
    Q_INVOKABLE void hideCopied();
    Q_INVOKABLE void insert();
    Q_INVOKABLE void newNote();
    Q_INVOKABLE void close();

Q_SIGNALS:
    void changed();

private:
    void unfollow();
    void finish(std::optional<QString> result);

    AiTemplateService& service_;
    bool chinese_;
    QColor ink_;
    QColor surface_;
    std::function<void(const QString&)> onNewNote_;
    std::function<void(std::optional<QString>)> onFinished_;

    int selected_ = -1;
    QString description_;
    bool generating_ = false;
    QString result_;
    std::optional<QString> error_;
    std::optional<QString> jobId_;
    AiTextStreamPtr followed_;
    int listenId_ = 0;
    int generation_ = 0;
    bool copiedShown_ = false;
    bool closed_ = false;
};
