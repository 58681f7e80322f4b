#include "app/home_page/home_page_tab_links.h"

#include "app/home_page/home_page_context.h"
#include "app/home_page/home_page_tabs_context.h"
#include "core/derived/derived_service.h"
#include "core/library/library_entries.h"
#include "import/embed_content_query.h"
#include "import/note_blocks_query.h"
#include "import/wiki_link_rename.h"
#include "markdown/primary_markdown.h"
#include "models/note_model.h"
#include "services/enc_store/encrypted_repo.h"
#include "services/enc_store/vault_note_keys.h"
#include "services/file_service/file_service.h"
#include "services/knowledge_service/knowledge_service.h"
#include "services/note_resolver/note_resolver.h"
#include "services/note_service/note_service.h"
#include "services/signal_service/signal_service.h"
#include "utils/bilingual.h"
#include "utils/clock.h"
#include "utils/errors.h"
#include "widgets/editor_pane/editor_pane_decorations.h"
#include "widgets/editor_pane/editor_pane_links.h"
#include "widgets/editor_pane/editor_pane_state.h"

#include <QCoro/QCoroTask>
#include <QtCore/QDebug>
#include <QtCore/QSet>

#include <functional>
#include <stdexcept>

namespace tessik::detail_home_page_tab_links {

// The listed entry of the note (the last one listed with that id), else the resolver's.
std::shared_ptr<NoteEntry> entryOf(const HomePageContext& page, const QString& id) {
    std::shared_ptr<NoteEntry> entry;
    for (const auto& e : page.listedNotes()) {
        if (e->id() == id) entry = e;
    }
    return entry ? entry : NoteResolver::instance().entry(id);
}

}  // namespace tessik::detail_home_page_tab_links

HomePageTabLinks::HomePageTabLinks(HomePageTabsContext& tabs) : tabs_(tabs) {}

HomePageTabLinks::~HomePageTabLinks() = default;

links::NoteTitleSet HomePageTabLinks::linkTargets() const {
    const auto& notes = tabs_.page().listedNotes();
    QStringList out;
    out.reserve(notes.size());
    bool aliases = false;
    for (const auto& e : notes) {
        out << e->title();
        aliases = aliases || !e->meta().aliases.isEmpty();
    }
    // The titles' keys only for the aliases: a vault of thousands of notes
    // without any would build them for nothing while its tab reopens.
    if (aliases) {
        QSet<QString> titles;
        titles.reserve(notes.size());
        for (const auto& e : notes) titles.insert(e->title().trimmed().toLower());
        for (const auto& e : notes) {
            for (const QString& alias : e->meta().aliases) {
                if (!titles.contains(alias.trimmed().toLower())) out << alias;
            }
        }
    }
    if (out != linkTargets_.titles()) linkTargets_ = links::NoteTitleSet(std::move(out));
    return linkTargets_;
}

QCoro::Task<std::optional<blocks::EmbedContent>> HomePageTabLinks::getEmbedContent(QString target) {
    const std::optional<QString> id = NoteResolver::instance().resolveToId(embed_query::targetTitle(target));
    // "Title#Heading" shows that section when the note has the heading, else its start.
    const QString anchor = embed_query::targetAnchor(target);
    auto textOf = [&anchor](const Json& primary) {
        QString text = anchor.isEmpty() ? QString() : embed_query::extractTextFromPrimaryJson(primary, anchor);
        return text.isEmpty() ? embed_query::extractTextFromPrimaryJson(primary) : text;
    };
    if (!id) co_return std::nullopt;
    const std::shared_ptr<NoteEntry> entry = tessik::detail_home_page_tab_links::entryOf(tabs_.page(), *id);
    if (!entry) co_return std::nullopt;
    std::weak_ptr<bool> self = alive_;
    blocks::EmbedContent content;
    content.title = entry->title();
    // Any failure to read leaves the text empty; a card never fails as a whole.
    if (entry->meta().hasNp) {
        // A note with its own password shows its text only while that password is held.
        content.locked = true;
        try {
            const std::optional<QString> password = FileService::instance().getCachedNpPassword(*id);
            if (password) {
                auto reading = NoteService::instance().tryReadPrimaryJson(*id, password);
                const std::optional<Json> primary = co_await std::move(reading);
                if (primary) {
                    content.text = textOf(*primary);
                    content.locked = false;
                }
            }
        } catch (...) {
            content.text.clear();
        }
    } else {
        try {
            auto reading = NoteService::instance().tryReadPrimaryJson(*id);
            const std::optional<Json> primary = co_await std::move(reading);
            if (primary) content.text = textOf(*primary);
        } catch (...) {
            content.text.clear();
        }
        if (content.text.isEmpty() && !self.expired() && !entry->isMasked()) content.text = entry->text();
        if (content.text.isEmpty() && !self.expired()) {
            try {
                const std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();
                if (repo) {
                    auto plain = repo->noteKeys().readPlain(*id);
                    content.text = co_await std::move(plain);
                }
            } catch (...) {
                content.text.clear();
            }
        }
    }
    content.text = embed_query::stripFrontMatter(content.text);
    co_return content;
}

QCoro::Task<std::optional<QString>> HomePageTabLinks::queryNoteContentForPreview(QString target) {
    const std::optional<QString> id = NoteResolver::instance().resolveToId(embed_query::targetTitle(target));
    if (!id) co_return std::nullopt;
    const QString anchor = embed_query::targetAnchor(target);
    const std::shared_ptr<NoteEntry> entry = tessik::detail_home_page_tab_links::entryOf(tabs_.page(), *id);
    if (!entry) co_return std::nullopt;
    std::weak_ptr<bool> self = alive_;
    auto rendered = [&anchor](const Json& primary) {
        const std::optional<QString> markdown = renderPrimaryJsonToMarkdown(primary);
        if (!markdown) return embed_query::extractTextFromPrimaryJson(primary, anchor);
        return anchor.isEmpty() ? *markdown : embed_query::sliceMarkdownFromHeading(*markdown, anchor);
    };
    QString text;
    if (entry->meta().hasNp) {
        // Never decrypted without the note's own password held.
        const std::optional<QString> password = FileService::instance().getCachedNpPassword(*id);
        if (!password) co_return embed_query::lockedPreviewText();
        try {
            auto reading = NoteService::instance().tryReadPrimaryJson(*id, password);
            const std::optional<Json> primary = co_await std::move(reading);
            if (!primary) co_return std::nullopt;
            text = rendered(*primary);
        } catch (...) {
            co_return embed_query::lockedPreviewText();
        }
    } else {
        try {
            auto reading = NoteService::instance().tryReadPrimaryJson(*id);
            const std::optional<Json> primary = co_await std::move(reading);
            if (primary) text = rendered(*primary);
        } catch (...) {
            text.clear();
        }
        if (self.expired()) co_return std::nullopt;
        if (text.isEmpty() && !entry->isMasked()) text = entry->text();
        if (text.isEmpty()) {
            try {
                if (const std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo()) {
                    auto plain = repo->noteKeys().readPlain(*id);
                    text = co_await std::move(plain);
                }
            } catch (...) {
                text.clear();
            }
        }
    }
    if (text.isEmpty()) co_return std::nullopt;
    co_return embed_query::previewSlice(text, anchor);
}

QStringList HomePageTabLinks::queryNoteTagsForPreview(const QString& target) const {
    const std::optional<QString> id = NoteResolver::instance().resolveToId(embed_query::targetTitle(target));
    const std::shared_ptr<NoteEntry> entry = id ? NoteResolver::instance().entry(*id) : nullptr;
    return entry ? entry->tags().mid(0, 8) : QStringList();
}

void HomePageTabLinks::applyDecorationsExternally(const QString& noteId, const QList<Decoration>& decorations) {
    if (!tabs_.page().isMounted()) return;
    std::shared_ptr<NoteEntry> entry;
    for (const auto& e : tabs_.page().listedNotes()) {
        if (e->id() == noteId) entry = e;
    }
    if (!entry) return;
    entry->meta().decorations = decorations;
    if (EditorPaneState* pane = tabs_.findMountedEditorState(noteId)) {
        if (auto* part = pane->part<EditorPaneDecorations>()) part->applyExternalDecorations(decorations);
    }
}

QCoro::Task<void> HomePageTabLinks::appendContentToNote(QString markdown) {
    const QList<std::shared_ptr<NoteEntry>> notes = tabs_.page().listedNotes();
    if (notes.isEmpty()) co_return;
    std::weak_ptr<bool> self = alive_;
    const std::shared_ptr<NoteEntry> chosen = co_await tabs_.pickNote(notes);
    if (self.expired() || !chosen) co_return;
    try {
        co_await NoteService::instance().apiAppendToNote(markdown, chosen->id());
        if (self.expired()) co_return;
        const std::shared_ptr<NoteEntry> current = tabs_.page().currentNote();
        if (current && current->id() == chosen->id()) {
            if (EditorPaneState* pane = tabs_.findMountedEditorState(chosen->id())) co_await pane->reloadFromPrimaryJson();
        }
    } catch (...) {
        if (!self.expired()) {
            tabs_.showSnack(bilingual(QStringLiteral("Append failed: "), QStringLiteral("追加失败：")) +
                          failureMessage(std::current_exception()),
                      2000);
        }
        co_return;
    }
    if (!self.expired()) tabs_.showSnack(bilingual(QStringLiteral("Appended to note"), QStringLiteral("已追加到笔记末尾")), 2000);
}

QCoro::Task<QList<links::NoteBlockInfo>> HomePageTabLinks::fetchNoteBlocks(QString title) {
    const std::optional<QString> id = NoteResolver::instance().resolveToId(title.trimmed());
    if (!id) co_return {};
    const std::shared_ptr<NoteEntry> entry = NoteResolver::instance().entry(*id);
    // Any failure to read gives no blocks.
    try {
        std::optional<QString> password;
        if (entry && entry->meta().hasNp) {
            password = FileService::instance().getCachedNpPassword(*id);
            if (!password) co_return {};
        }
        auto reading = NoteService::instance().tryReadPrimaryJson(*id, password);
        const std::optional<Json> primary = co_await std::move(reading);
        if (primary) {
            QList<links::NoteBlockInfo> blocks = note_blocks_query::noteBlocksFromPrimaryJson(*primary);
            if (!blocks.isEmpty()) co_return blocks;
        }
        // Without a stored block document: the note's Markdown.
        if (password) co_return {};
        QString markdown = entry && !entry->isMasked() ? entry->text() : QString();
        if (markdown.isEmpty()) {
            if (const std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo()) {
                auto plain = repo->noteKeys().readPlain(*id);
                markdown = co_await std::move(plain);
            }
        }
        co_return note_blocks_query::noteBlocksFromMarkdown(markdown);
    } catch (...) {
    }
    co_return {};
}

void HomePageTabLinks::repairAllEditorWikiLinks(const QString& oldTitle, const QString& newTitle) {
    for (EditorPaneState* pane : tabs_.keyedPanes()) {
        try {
            pane->part<EditorPaneLinks>()->updateWikiLinkTargets(oldTitle, newTitle);
        } catch (const std::exception& e) {
            qWarning() << "[WikiLink] repairing an open editor failed:" << e.what();
        }
    }
}

QCoro::Task<void> HomePageTabLinks::checkAndTriggerRefactor(std::shared_ptr<NoteEntry> note, QString oldTitle,
                                                        QString newTitle) {
    if (newTitle.isEmpty() || newTitle == oldTitle) co_return;
    NoteResolver::instance().handleTitleChange(note->id(), oldTitle, newTitle);
    if (oldTitle.isEmpty()) co_return;
    std::weak_ptr<bool> alive = alive_;
    try {
        co_await batchUpdateWikiLinks(oldTitle, newTitle, note);
    } catch (...) {
        qWarning().noquote() << "[WikiLink] rename of links failed:" << failureMessage(std::current_exception());
    }
    // Also when no index knew a linking note: what the open editors show follows.
    if (!alive.expired()) repairAllEditorWikiLinks(oldTitle, newTitle);
}

namespace tessik::detail_home_page_tab_links {

QStringList linkingNoteIds(const QString& renamedId, const QString& oldTitle) {
    QStringList ids;
    DerivedService& derived = DerivedService::instance();
    if (derived.isInitialized()) {
        for (const BacklinkIndexEntry& e : derived.getBacklinksTo(renamedId)) {
            if (!ids.contains(e.noteId)) ids << e.noteId;
        }
    }
    if (ids.isEmpty()) ids = KnowledgeService::instance().getBacklinksFor(oldTitle);
    return ids;
}

KnowledgeVaultReader knowledgeReader(std::shared_ptr<EncryptedRepo> repo) {
    KnowledgeVaultReader r;
    r.noteIdFromPath = [](const QString& path) { return library::noteIdFromPath(path); };
    r.hasNotePassword = [](QString id) -> QCoro::Task<bool> {
        const bool has = co_await FileService::instance().hasNotePassword(std::move(id));
        co_return has;
    };
    r.cachedNotePassword = [](const QString& id) { return FileService::instance().getCachedNpPassword(id); };
    r.readPrimaryJson = [repo](QString id, std::optional<QString> np) -> QCoro::Task<std::optional<Json>> {
        std::optional<Json> doc = co_await repo->readPrimaryJson(std::move(id), std::nullopt, std::move(np));
        co_return doc;
    };
    r.readPlain = [repo](QString id, std::optional<QString> np) -> QCoro::Task<QString> {
        QString text = co_await repo->noteKeys().readPlain(std::move(id), std::move(np));
        co_return text;
    };
    return r;
}

}  // namespace tessik::detail_home_page_tab_links

QCoro::Task<void> HomePageTabLinks::batchUpdateWikiLinks(QString oldTitle, QString newTitle,
                                                     std::shared_ptr<NoteEntry> renamed) {
    namespace d = tessik::detail_home_page_tab_links;
    if (oldTitle == newTitle || oldTitle.isEmpty() || newTitle.isEmpty() || !renamed) co_return;
    std::weak_ptr<bool> alive = alive_;
    QStringList linking = d::linkingNoteIds(renamed->id(), oldTitle);
    if (linking.isEmpty() && FileService::instance().hasRepo()) {
        // Neither index knows a link yet (the derived one still building
        // after the vault opened): the title index is read from the notes now.
        QList<KnowledgeNote> listed;
        for (const auto& e : tabs_.page().listedNotes()) listed.append(KnowledgeNote{e->file(), e->title()});
        co_await KnowledgeService::instance().rebuildIndex(d::knowledgeReader(FileService::instance().repo()),
                                                           std::move(listed));
        if (alive.expired()) co_return;
        linking = KnowledgeService::instance().getBacklinksFor(oldTitle);
    }
    if (linking.isEmpty()) co_return;
    SignalService::instance().post(
        SignalType::refactoring,
        bilingual(QStringLiteral("Refactoring %1 references...").arg(linking.size()),
                  QStringLiteral("正在重构 %1 处引用...").arg(linking.size())));
    int updated = 0;
    for (const QString& id : linking) {
        if (alive.expired()) co_return;
        std::shared_ptr<NoteEntry> entry;
        for (const auto& e : tabs_.page().listedNotes()) {
            if (e->id() == id) entry = e;
        }
        if (!entry) {
            qWarning().noquote() << "[WikiLink]" << id << ":"
                                 << bilingual(QStringLiteral("Note not found in memory"), QStringLiteral("笔记在内存中未找到"));
            continue;
        }
        bool rewritten = false;
        try {
            // The stored document, read after an open editor of the note
            // wrote what it holds, and reloaded into it after: nothing
            // typed there is lost, and its next save keeps the new links.
            NoteService& notes = NoteService::instance();
            std::optional<Json> document = co_await notes.beginOutsideEdit(id);
            if (document && wiki_rename::updatePrimaryJsonWikiTargets(*document, oldTitle, newTitle) > 0) {
                const qint64 now = tabs_.page().services().clock->nowMs();
                if (auto meta = document->find("meta"); meta != document->end() && meta->is_object()) {
                    (*meta)["updated_at"] = now;
                }
                std::function<void(IndexRecord&)> stamp = [now](IndexRecord& r) { r.updated = now; };
                co_await notes.finishOutsideEdit(id, std::move(*document), std::move(stamp));
                rewritten = true;
            }
        } catch (...) {
            qWarning().noquote() << "[WikiLink] document of" << id << ":" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
        try {
            if (!entry->meta().enc && !entry->isMasked()) {
                if (std::optional<QString> body = wiki_rename::replaceMarkdownWikiLinks(entry->text(), oldTitle, newTitle)) {
                    const qint64 now = tabs_.page().services().clock->nowMs();
                    entry->setBody(*body, now);
                    entry->meta().updatedMs = now;
                    if (FileService::instance().hasRepo()) {
                        EncryptedRepo::Updater stamp = [now](IndexRecord& r) { r.updated = now; };
                        co_await FileService::instance().repo()->updateIndexMeta(id, std::move(stamp));
                    }
                    rewritten = true;
                }
            }
        } catch (...) {
            qWarning().noquote() << "[WikiLink] text of" << id << ":" << failureMessage(std::current_exception());
        }
        if (alive.expired()) co_return;
        if (rewritten) ++updated;
        if (DerivedService::instance().isInitialized()) DerivedService::instance().updateNoteDebounced(id);
    }
    if (alive.expired()) co_return;
    repairAllEditorWikiLinks(oldTitle, newTitle);
    KnowledgeService& knowledge = KnowledgeService::instance();
    knowledge.updateTitleCache(renamed->id(), newTitle);
    std::shared_ptr<EncryptedRepo> repo = FileService::instance().repo();  // "FileService not initialized" without one
    QList<KnowledgeNote> listed;
    for (const auto& e : tabs_.page().listedNotes()) listed.append(KnowledgeNote{e->file(), e->title()});
    co_await knowledge.rebuildIndex(d::knowledgeReader(repo), std::move(listed));
    if (alive.expired()) co_return;
    SignalService::instance().post(SignalType::saved, bilingual(QStringLiteral("Updated %1 links").arg(updated),
                                                                QStringLiteral("已更新 %1 个链接").arg(updated)));
}

