// Sending a typed message: the plain streamed chat with its system prompt
// and history, questions over all notes (retrieval, else a summary of the
// library), tool turns of the agent loop, and following a streamed answer
// with redraws batched to one per 50 ms.
#include "widgets/ai/chat/ai_chat_controller.h"
#include "widgets/ai/chat/ai_chat_stream.h"

#include "core/ai/ai_service.h"
#include "core/ai/rag/rag_service.h"
#include "models/note_model.h"
#include "utils/bilingual.h"
#include "utils/input_sanitizer.h"

#include <algorithm>

namespace tessik::detail_ai_chat_sending {

QString notAvailable() {
    return bilingual(QStringLiteral("AI service not available. Please configure in Settings."),
                     QStringLiteral("AI 服务不可用，请在设置中配置。"));
}

// Provider failures carry English texts; the chat shows them in the
// interface language, the provider's own detail kept after the frame.
QString providerFailure(const AiProviderException& e) {
    const QString detail = AiService::sanitizeError(e.message());
    if (e.isTimeout()) {
        return bilingual(QStringLiteral("The AI service did not answer in time. ") + detail,
                         QStringLiteral("AI 服务响应超时。") + detail);
    }
    static const QList<std::pair<QString, QString>> known{
        {QStringLiteral("AI provider is not configured"), QStringLiteral("AI 服务未配置")},
        {QStringLiteral("No content to extract from"), QStringLiteral("没有可提取的内容")},
        {QStringLiteral("No text selected"), QStringLiteral("未选中文本")},
        {QStringLiteral("Unknown error"), QStringLiteral("未知错误")},
    };
    for (const auto& [en, zh] : known) {
        if (detail == en) return bilingual(en, zh);
    }
    if (e.statusCode()) {
        return bilingual(QStringLiteral("The AI service refused the request (HTTP %1): ").arg(*e.statusCode()) + detail,
                         QStringLiteral("AI 服务拒绝了请求（HTTP %1）：").arg(*e.statusCode()) + detail);
    }
    return bilingual(detail, QStringLiteral("AI 请求失败：") + detail);
}

bool hasChip(const QList<ContextChip>& chips, ContextChipType type) {
    return std::any_of(chips.begin(), chips.end(), [type](const ContextChip& c) { return c.type == type; });
}

// The chat's own actions by name in both languages; a tool of another
// source reads as its name with spaces.
QString toolLabel(const QString& name) {
    static const QHash<QString, std::pair<const char*, const char*>> labels{
        {QStringLiteral("search_notes"), {"search notes", "搜索笔记"}},
        {QStringLiteral("get_note_info"), {"get note info", "查看笔记信息"}},
        {QStringLiteral("get_current_note"), {"get current note", "查看当前笔记"}},
        {QStringLiteral("list_tags"), {"list tags", "列出标签"}},
        {QStringLiteral("get_sync_status"), {"get sync status", "查看同步状态"}},
        {QStringLiteral("create_note"), {"create note", "新建笔记"}},
        {QStringLiteral("insert_at_cursor"), {"insert at cursor", "在光标处插入"}},
        {QStringLiteral("set_note_title"), {"set note title", "修改笔记标题"}},
        {QStringLiteral("navigate_to_note"), {"navigate to note", "打开笔记"}},
        {QStringLiteral("add_tag_to_note"), {"add tag to note", "为笔记添加标签"}},
        {QStringLiteral("remove_tag_from_note"), {"remove tag from note", "移除笔记标签"}},
        {QStringLiteral("suggest_tags"), {"suggest tags", "推荐标签"}},
        {QStringLiteral("audit_tag_system"), {"audit tag system", "检查标签体系"}},
        {QStringLiteral("set_tag_style"), {"set tag style", "设置标签样式"}},
        {QStringLiteral("rewrite_selection"), {"rewrite selection", "改写选中文本"}},
        {QStringLiteral("transform_selection"), {"transform selection", "转换选中文本"}},
        {QStringLiteral("explain_selection"), {"explain selection", "解释选中文本"}},
        {QStringLiteral("translate_selection"), {"translate selection", "翻译选中文本"}},
        {QStringLiteral("summarize_note"), {"summarize note", "总结笔记"}},
        {QStringLiteral("find_related_notes"), {"find related notes", "查找相关笔记"}},
        {QStringLiteral("export_note"), {"export note", "导出笔记"}},
        {QStringLiteral("import_notes"), {"import notes", "导入笔记"}},
        {QStringLiteral("generate_canvas"), {"generate canvas", "生成白板"}},
        {QStringLiteral("generate_slides"), {"generate slides", "生成幻灯片"}},
        {QStringLiteral("decoration.list"), {"decoration.list", "列出装饰"}},
        {QStringLiteral("decoration.add"), {"decoration.add", "添加装饰"}},
        {QStringLiteral("decoration.remove"), {"decoration.remove", "移除装饰"}},
        {QStringLiteral("decoration.update"), {"decoration.update", "修改装饰"}},
        {QStringLiteral("decoration.move"), {"decoration.move", "移动装饰"}},
        {QStringLiteral("decoration.suggest"), {"decoration.suggest", "推荐装饰"}},
        {QStringLiteral("decoration.generate"), {"decoration.generate", "生成装饰"}},
    };
    if (const auto it = labels.constFind(name); it != labels.constEnd()) {
        return bilingual(QString::fromUtf8(it->first), QString::fromUtf8(it->second));
    }
    QString out = name;
    return out.replace(QLatin1Char('_'), QLatin1Char(' '));
}

}  // namespace tessik::detail_ai_chat_sending

QString buildChatLanguageInstruction(const QString& languageCode) {
    return QStringLiteral("Respond in the same language as the user's message. If the message language is unclear or "
                          "too short to determine, respond in ") +
           (languageCode == u"zh" ? QStringLiteral("Chinese") : QStringLiteral("English")) + QLatin1Char('.');
}

QString normalizeChatMessageWhitespace(const QString& text) {
    QString out = text;
    return out.replace(QChar(0x3000), QLatin1Char(' ')).trimmed();
}

QString AiChatController::failureText(std::exception_ptr error) const {
    using namespace tessik::detail_ai_chat_sending;
    try {
        std::rethrow_exception(error);
    } catch (const AiProviderException& e) {
        return providerFailure(e);
    } catch (const AppError& e) {
        return AiService::sanitizeError(e.message());
    } catch (const std::exception& e) {
        return AiService::sanitizeError(QString::fromUtf8(e.what()));
    } catch (...) {
        return bilingual(QStringLiteral("Unknown error"), QStringLiteral("未知错误"));
    }
}

ChatMessage* AiChatController::messageById(const QString& id) {
    // The answer being followed is nearly always the newest.
    for (qsizetype i = messages_.size() - 1; i >= 0; --i) {
        if (messages_[i].id == id) return &messages_[i];
    }
    return nullptr;
}

void AiChatController::appendMessage(ChatMessage m) {
    messages_ << std::move(m);
    notifyListeners();
}

void AiChatController::addErrorMessage(const QString& message) {
    ChatMessage m(QString(), nextId(), ChatMessageRole::assistant);
    m.hasError = true;
    m.errorMessage = message;
    appendMessage(std::move(m));
}

QString AiChatController::buildSystemPrompt(const QList<ContextChip>& chips) const {
    QString out = QStringLiteral("You are a helpful AI writing assistant. ") +
                  buildChatLanguageInstruction(getAiLanguageCode ? getAiLanguageCode() : QString()) +
                  QLatin1Char('\n');
    const bool noteInChip = std::any_of(chips.begin(), chips.end(), [](const ContextChip& c) {
        return c.type == ContextChipType::currentNote && !c.content.isEmpty();
    });
    if (!noteInChip) {
        const QString title = getNoteTitle ? getNoteTitle() : QString();
        if (!title.isEmpty()) out += QStringLiteral("\nNote title: ") + title + QLatin1Char('\n');
    }
    for (const ContextChip& c : chips) {
        if (c.content.isEmpty()) continue;
        if (c.type == ContextChipType::selection) {
            out += QStringLiteral("\n--- Selected Text ---\n") + c.content + QLatin1Char('\n');
        } else if (c.type == ContextChipType::currentNote) {
            out += QStringLiteral("\n--- Current Note ---\n") +
                   InputSanitizer::cutAtCodePoint(c.content, std::max(0, contextCharLimit)) + QLatin1Char('\n');
        }
    }
    return out;
}

QList<AiMessage> AiChatController::toAiHistory() const {
    QList<AiMessage> out;
    const qsizetype from = std::max<qsizetype>(0, messages_.size() - kHistoryWindow);
    for (qsizetype i = from; i < messages_.size() - 1; ++i) {
        const ChatMessage& m = messages_[i];
        if (m.role == ChatMessageRole::system) continue;
        out << AiMessage{m.role == ChatMessageRole::user ? QStringLiteral("user") : QStringLiteral("assistant"), m.content};
    }
    return out;
}

// ---- Following an answer -----------------------------------------------------------

void AiChatController::cancelRunning() {
    streamFlushTimer_.reset();
    if (stream_) {
        stream_->cancel->cancel();
        if (stream_->unlisten) stream_->unlisten();
        stream_.reset();
    }
    if (activeJobId_) AiWritingService::instance().cancel(*std::exchange(activeJobId_, std::nullopt));
    // A tool turn ends where it stands: no call after this runs, and the
    // approval it may wait for is answered "rejected".
    if (turn_) std::exchange(turn_, nullptr)->stopped = true;
    rejectPendingApproval();
}

void AiChatController::finishCurrentStream() {
    cancelRunning();
    for (ChatMessage& m : messages_) m.isStreaming = false;
    isStreaming_ = false;
}

void AiChatController::stopStreaming() {
    cancelRunning();
    for (qsizetype i = messages_.size() - 1; i >= 0; --i) {
        if (messages_[i].isStreaming) {
            messages_[i].isStreaming = false;
            break;
        }
    }
    isStreaming_ = false;
    notifyListeners();
}

void AiChatController::handleStream(AiTextStream stream, const QString& messageId) {
    isStreaming_ = true;
    notifyListeners();
    cancelRunning();
    auto s = std::make_shared<Stream>();
    s->generation = ++generation_;
    s->messageId = messageId;
    stream_ = s;
    QCoro::connect(followStream(std::move(stream), messageId, s->generation, s->cancel), this, [] {});
}

void AiChatController::handleBroadcast(const AiTextHandle& handle, const QString& messageId) {
    isStreaming_ = true;
    notifyListeners();
    const std::optional<QString> job = handle.jobId.isEmpty() ? std::nullopt : std::optional<QString>(handle.jobId);
    // The job is the new answer's: keep it from the cancel of the old one.
    activeJobId_.reset();
    cancelRunning();
    activeJobId_ = job;
    auto s = std::make_shared<Stream>();
    const quint64 generation = ++generation_;
    s->generation = generation;
    s->messageId = messageId;
    stream_ = s;
    std::weak_ptr<bool> alive = alive_;
    const AiTextStreamPtr broadcast = handle.stream;
    const int id = broadcast->listen(AiTextBroadcast::Listener{
        [this, alive, generation, messageId](const QString& piece) {
            if (!alive.expired()) onPiece(generation, messageId, piece);
        },
        [this, alive, generation, messageId](std::exception_ptr error) {
            if (!alive.expired()) onStreamEnd(generation, messageId, error);
        },
        [this, alive, generation, messageId] {
            if (!alive.expired()) onStreamEnd(generation, messageId, nullptr);
        }});
    std::weak_ptr<AiTextBroadcast> weak = broadcast;
    s->unlisten = [weak, id] {
        if (const auto b = weak.lock()) b->unlisten(id);
    };
}

QCoro::Task<void> AiChatController::followStream(AiTextStream stream, QString messageId, quint64 generation,
                                                 AiCancelToken cancel) {
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    AiPieceSink sink = [this, alive, generation, messageId](const QString& piece) {
        if (!alive.expired()) onPiece(generation, messageId, piece);
    };
    try {
        QCoro::Task<void> reading = stream(std::move(sink), cancel);
        co_await std::move(reading);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired() || cancel->isCancelled()) co_return;
    onStreamEnd(generation, messageId, failure);
}

void AiChatController::onPiece(quint64 generation, const QString& messageId, const QString& piece) {
    if (!stream_ || stream_->generation != generation) return;
    ChatMessage* m = messageById(messageId);
    if (!m) return;
    m->content += piece;
    if (streamFlushTimer_) return;
    std::weak_ptr<bool> alive = alive_;
    streamFlushTimer_ = timers_->startSingleShot(kStreamFlush, [this, alive] {
        if (alive.expired()) return;
        streamFlushTimer_.reset();
        notifyListeners();
    });
}

void AiChatController::onStreamEnd(quint64 generation, const QString& messageId, std::exception_ptr error) {
    if (!stream_ || stream_->generation != generation) return;
    streamFlushTimer_.reset();
    stream_.reset();
    if (ChatMessage* m = messageById(messageId)) {
        m->isStreaming = false;
        if (error) {
            m->hasError = true;
            m->errorMessage = failureText(error);
        }
    }
    isStreaming_ = false;
    activeJobId_.reset();
    notifyListeners();
}

void AiChatController::streamPlainRequest(AiRequest request) {
    ChatMessage placeholder(QString(), nextId(), ChatMessageRole::assistant);
    placeholder.isStreaming = true;
    const QString id = placeholder.id;
    appendMessage(std::move(placeholder));
    handleStream(ai->streamOf(std::move(request), QStringLiteral("chat")), id);
}

// ---- Sending -----------------------------------------------------------------------

void AiChatController::submit(const QString& message) {
    using namespace tessik::detail_ai_chat_sending;
    if (hasChip(chips_, ContextChipType::allNotes)) {
        QCoro::connect(sendWithRag(message), this, [] {});
    } else {
        QCoro::connect(sendMessage(message), this, [] {});
    }
}

QCoro::Task<void> AiChatController::sendMessage(QString message) {
    using namespace tessik::detail_ai_chat_sending;
    const QString body = normalizeChatMessageWhitespace(message);
    if (body.isEmpty()) co_return;
    if (canUseToolCalling()) {
        co_await sendMessageWithTools(body);
        co_return;
    }
    if (!hasProvider()) {
        addErrorMessage(notAvailable());
        co_return;
    }
    if (isStreaming_) finishCurrentStream();
    const QList<ContextChip> chips = snapshotChips();
    QStringList images;
    const bool noteChip = std::any_of(chips.begin(), chips.end(), [](const ContextChip& c) {
        return c.type == ContextChipType::currentNote && !c.content.isEmpty();
    });
    if (noteChip && getImageResources) {
        std::weak_ptr<bool> alive = alive_;
        try {
            images = co_await getImageResources();
        } catch (...) {
            // The message goes without pictures.
            images.clear();
        }
        if (alive.expired() || disposed_) co_return;
    }
    ChatMessage user(body, nextId(), ChatMessageRole::user);
    user.contextChips = chips;
    appendMessage(std::move(user));
    AiRequest request;
    request.systemPrompt = buildSystemPrompt(chips);
    request.userPrompt = body;
    request.history = toAiHistory();
    request.images = images;
    try {
        streamPlainRequest(std::move(request));
    } catch (...) {
        addErrorMessage(failureText(std::current_exception()));
    }
}

QCoro::Task<void> AiChatController::sendWithRag(QString question) {
    question = normalizeChatMessageWhitespace(question);
    if (question.isEmpty()) co_return;
    if (isStreaming_) finishCurrentStream();
    const QHash<QString, std::shared_ptr<NoteEntry>> notes =
        getNoteIndex ? getNoteIndex() : QHash<QString, std::shared_ptr<NoteEntry>>();
    if (!rag || !rag->isAvailable() || notes.isEmpty()) {
        sendWithNotesSummary(question, notes);
        co_return;
    }
    const QString current = getNoteId ? getNoteId() : QString();
    QHash<QString, EmbedNote> map;
    for (auto it = notes.constBegin(); it != notes.constEnd(); ++it) {
        if (!it.value()) continue;
        EmbedNote n = EmbedNote::of(*it.value());
        // Only the note the user has open may give a note password's text.
        if (n.hasNotePassword && n.id != current) n.masked = true;
        map.insert(it.key(), n);
    }
    std::weak_ptr<bool> alive = alive_;
    RagService* retrieval = rag;
    try {
        const QList<RagSource> sources = co_await retrieval->retrieveSources(question, map, ragTopK_);
        if (alive.expired() || disposed_) co_return;
        if (sources.isEmpty()) {
            sendWithNotesSummary(question, notes);
            co_return;
        }
        ChatMessage user(question, nextId(), ChatMessageRole::user);
        user.contextChips = snapshotChips();
        appendMessage(std::move(user));
        ChatMessage placeholder(QString(), nextId(), ChatMessageRole::assistant);
        placeholder.isStreaming = true;
        const QString id = placeholder.id;
        appendMessage(std::move(placeholder));
        handleStream(retrieval->askStream(question, sources), id);
    } catch (...) {
        if (!alive.expired()) addErrorMessage(failureText(std::current_exception()));
    }
}

void AiChatController::sendWithNotesSummary(const QString& question,
                                            const QHash<QString, std::shared_ptr<NoteEntry>>& notes) {
    using namespace tessik::detail_ai_chat_sending;
    if (!hasProvider()) {
        addErrorMessage(notAvailable());
        return;
    }
    ChatMessage user(question, nextId(), ChatMessageRole::user);
    user.contextChips = snapshotChips();
    appendMessage(std::move(user));
    QString prompt = QStringLiteral("You are a helpful AI writing assistant for a note-taking app. Below are the user's "
                                    "notes for reference. Answer based on the notes when relevant. ") +
                     buildChatLanguageInstruction(getAiLanguageCode ? getAiLanguageCode() : QString());
    if (!notes.isEmpty()) {
        prompt += QStringLiteral("\n--- Notes Library ---");
        const QString current = getNoteId ? getNoteId() : QString();
        qsizetype total = 0;
        for (auto it = notes.constBegin(); it != notes.constEnd(); ++it) {
            if (total > kSummaryChars) {
                prompt += QStringLiteral("\n... (%1 notes total, truncated)").arg(notes.size());
                break;
            }
            const NoteEntry* note = it.value().get();
            if (!note) continue;
            const QString title = note->title().isEmpty() ? QStringLiteral("(untitled)") : note->title();
            QString body;
            if (note->id() == current && getNoteContent) {
                body = getNoteContent();
            } else if (!note->isMasked() && !note->meta().hasNp) {
                // A note behind its own password gives only its title, unlocked or not.
                body = note->text();
            }
            body = InputSanitizer::cutAtCodePoint(body, kSummaryExcerpt);
            prompt += QStringLiteral("\n## ") + title + QLatin1Char('\n');
            if (!body.isEmpty()) prompt += body + QLatin1Char('\n');
            total += title.size() + body.size();
        }
    }
    AiRequest request;
    request.systemPrompt = prompt;
    request.userPrompt = question;
    request.history = toAiHistory();
    try {
        streamPlainRequest(std::move(request));
    } catch (...) {
        addErrorMessage(failureText(std::current_exception()));
    }
}

// ---- Tool turns --------------------------------------------------------------------

bool AiChatController::canUseToolCalling() const { return toolCallingEnabled && agent_ && hasProvider(); }

WorkspaceContext AiChatController::buildWorkspaceContext() const {
    using namespace tessik::detail_ai_chat_sending;
    WorkspaceContextExtras extras;
    extras.contextCharLimit = contextCharLimit;
    if (hasChip(chips_, ContextChipType::selection)) {
        QString selected = getSelectedText ? getSelectedText() : QString();
        if (selected.isEmpty()) {
            for (const ContextChip& c : chips_) {
                if (c.type == ContextChipType::selection) {
                    selected = c.content;
                    break;
                }
            }
        }
        if (!selected.isEmpty()) extras.selectedText = selected;
    } else if (hasChip(chips_, ContextChipType::currentNote)) {
        QString content = getNoteContent ? getNoteContent() : QString();
        if (!content.isEmpty()) {
            const QString title = getNoteTitle ? getNoteTitle() : QString();
            if (!title.isEmpty()) content = QStringLiteral("Title: ") + title + QStringLiteral("\n\n") + content;
            extras.currentNoteContent = content;
        }
    }
    WorkspaceCallbacks cb;
    cb.openNote = openNote;
    cb.insertAtCursor = insertAtCursor;
    cb.replaceSelection = replaceSelection;
    cb.setNoteTags = setNoteTags;
    cb.setNoteTitle = setNoteTitle;
    cb.applyDecorations = applyDecorations;
    cb.refreshLibrary = refreshLibrary;
    cb.saveDocument = saveDocument;
    cb.exportNote = exportNote;
    cb.importNotes = importNotes;
    cb.insertCanvas = insertCanvas;
    cb.getCanvasLabels = getCanvasLabels;
    const std::function<QString()> content = getNoteContent;
    cb.getNoteContent = [content] { return content ? content() : QString(); };
    const auto opt = [](const std::function<QString()>& f) -> std::optional<QString> {
        if (!f) return std::nullopt;
        return f();
    };
    return ::buildWorkspaceContext(std::move(cb), opt(getNoteId), opt(getNoteTitle), opt(getAiLanguageCode), extras);
}

QCoro::Task<void> AiChatController::sendMessageWithTools(QString message) {
    if (isStreaming_) finishCurrentStream();
    ChatMessage user(message, nextId(), ChatMessageRole::user);
    user.contextChips = snapshotChips();
    messages_ << std::move(user);
    isStreaming_ = true;
    notifyListeners();

    QList<Json> history;
    const qsizetype from = std::max<qsizetype>(0, messages_.size() - kHistoryWindow);
    for (qsizetype i = from; i < messages_.size() - 1; ++i) {
        const ChatMessage& m = messages_[i];
        if (m.role == ChatMessageRole::system || m.messageType == ChatMessageType::toolCall ||
            m.messageType == ChatMessageType::toolResult || m.messageType == ChatMessageType::actionApproval) {
            continue;
        }
        history << Json{{"role", m.role == ChatMessageRole::user ? "user" : "assistant"},
                        {"content", m.content.toStdString()}};
    }
    const WorkspaceContext context = buildWorkspaceContext();
    const qsizetype before = messages_.size();
    auto turn = std::make_shared<Turn>();
    turn_ = turn;
    std::shared_ptr<AgentOrchestrator> agent = agent_;
    std::weak_ptr<bool> alive = alive_;
    std::exception_ptr failure;
    AgentOrchestrator::EventSink sink = [this, turn](const AgentEvent& event) {
        // A stopped turn runs and shows nothing more.
        if (turn->stopped) return false;
        return handleAgentEvent(event);
    };
    try {
        QCoro::Task<void> running = agent->runTurn(executor_->registry()->aiVisibleActions(), context, history,
                                                   maxToolRounds, message, std::move(sink));
        co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    if (alive.expired() || turn->stopped) co_return;
    turn_.reset();
    isStreaming_ = false;
    notifyListeners();
    if (!failure) co_return;
    bool unsupported = true;
    try {
        std::rethrow_exception(failure);
    } catch (const AiProviderException& e) {
        const std::optional<int> status = e.statusCode();
        if (e.isTimeout()) {
            unsupported = false;
        } else if (status && (*status == 400 || *status == 404 || *status == 422 || *status == 501)) {
            unsupported = true;
        } else {
            const QString lower = e.message().toLower();
            unsupported = lower.contains(QStringLiteral("tool")) || lower.contains(QStringLiteral("function"));
        }
    } catch (...) {
        unsupported = true;
    }
    if (messages_.size() == before && unsupported) {
        // The provider takes no tools: the same message as a plain chat.
        AiRequest request;
        request.systemPrompt = buildSystemPrompt(snapshotChips());
        request.userPrompt = message;
        request.history = toAiHistory();
        try {
            streamPlainRequest(std::move(request));
        } catch (...) {
            addErrorMessage(failureText(std::current_exception()));
        }
        co_return;
    }
    addErrorMessage(failureText(failure));
}

bool AiChatController::handleAgentEvent(const AgentEvent& event) {
    using namespace tessik::detail_ai_chat_sending;
    auto add = [this](QString content, ChatMessageRole role, ChatMessageType type) -> ChatMessage& {
        ChatMessage m(std::move(content), nextId(), role);
        m.messageType = type;
        messages_ << std::move(m);
        return messages_.last();
    };
    if (std::holds_alternative<ThinkingEvent>(event)) return true;
    if (const auto* e = std::get_if<TextEvent>(&event)) {
        add(e->text, ChatMessageRole::assistant, ChatMessageType::normal);
    } else if (const auto* e = std::get_if<ToolCallEvent>(&event)) {
        add(toolLabel(e->call.toolName), ChatMessageRole::system, ChatMessageType::toolCall);
    } else if (const auto* e = std::get_if<PlanPreviewEvent>(&event)) {
        QStringList names;
        for (const ParsedToolCall& c : e->calls) names << toolLabel(c.toolName);
        add(names.join(QStringLiteral(" → ")), ChatMessageRole::system, ChatMessageType::toolCall).toolPlanCalls =
            e->calls;
    } else if (const auto* e = std::get_if<ApprovalEvent>(&event)) {
        add(e->preview ? e->preview->text : e->call.toolName, ChatMessageRole::system, ChatMessageType::actionApproval);
    } else if (const auto* e = std::get_if<ToolResultEvent>(&event)) {
        ChatMessage& m = add(e->result.message.value_or(e->result.success ? bilingual(QStringLiteral("Done"), QStringLiteral("完成"))
                                                                          : bilingual(QStringLiteral("Failed"), QStringLiteral("失败"))),
                             ChatMessageRole::assistant, ChatMessageType::toolResult);
        m.actionType = e->call.toolName;
        m.toolResultData = e->result;
    } else if (const auto* e = std::get_if<ToolErrorEvent>(&event)) {
        ChatMessage& m = add(e->result.message.value_or(bilingual(QStringLiteral("Error in ") + e->call.toolName,
                                                                  toolLabel(e->call.toolName) + QStringLiteral(" 出错"))),
                             ChatMessageRole::assistant, ChatMessageType::toolResult);
        m.actionType = e->call.toolName;
        m.hasError = true;
        m.toolResultData = e->result;
    } else if (const auto* e = std::get_if<ToolSkippedEvent>(&event)) {
        add(bilingual(QStringLiteral("⏭ Skipped: ") + e->call.toolName, QStringLiteral("⏭ 已跳过：") + toolLabel(e->call.toolName)),
            ChatMessageRole::system, ChatMessageType::normal);
    }
    notifyListeners();
    return true;
}
