#pragma once
// The 27 AI note templates and their generation: the model writes a note in
// Markdown after a template's structure from the user's description,
// streamed as a queued AI job of no note.
#include "core/ai/pipeline/ai_job_scheduler.h"
#include "core/ai/writing/ai_text_broadcast.h"

#include <QtCore/QList>
#include <QtCore/QString>

#include <memory>
#include <optional>

class AiService;

struct AiTemplate {
    QString id;
    QString nameEn;
    QString nameZh;
    QString descriptionEn;
    QString descriptionZh;
    QString icon;  // a Material icon name
    QString prompt;
    QString hintEn;
    QString hintZh;
    QString category;
    QString emoji;

    static const QList<AiTemplate>& builtInTemplates();
    // The label of a category key ("all" included); an unknown key as it is.
    static QString categoryLabel(const QString& key, bool chinese);
};

struct AiTemplateHandle {
    QString jobId;
    AiTextStreamPtr stream;
    // Set when the answer broke off after some of it arrived: the text is
    // incomplete, so it may be inserted or made a note but not applied over
    // the note it would replace.
    std::shared_ptr<bool> cut = std::make_shared<bool>(false);
    bool replyCut() const { return *cut; }
};

class AiTemplateService {
public:
    static AiTemplateService& instance();
    AiTemplateService();
    AiTemplateService(AiService& ai, AiJobScheduler& scheduler);

    static std::optional<AiTemplate> getTemplate(const QString& id);
    // Throws AiProviderException before queuing: "AI provider is not
    // configured", "Unknown template: <id>", "Description cannot be empty".
    AiTemplateHandle generate(bool chinese, const QString& templateId, const QString& description);
    void cancel(const QString& jobId);

private:
    AiService& ai_;
    AiJobScheduler& scheduler_;
};
