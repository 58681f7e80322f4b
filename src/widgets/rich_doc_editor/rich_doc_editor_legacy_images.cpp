#include "widgets/rich_doc_editor/rich_doc_editor_legacy_images.h"

#include "core/doc_editor/document.h"
#include "core/doc_editor/edit_requests.h"
#include "models/resource_urls.h"
#include "widgets/rich_doc_editor/editor_context.h"
#include "widgets/rich_doc_editor/exported_markdown.h"
#include "widgets/rich_doc_editor/rich_doc_editor_drafts.h"
#include "widgets/rich_doc_editor/rich_doc_editor_params.h"

#include <QtCore/QDebug>
#include <QtCore/QFileInfo>
#include <QtCore/QPointer>
#include <QtGui/QImageReader>

namespace detail_rich_doc_editor_legacy_images {

// Local images copied into the vault on open: larger files are left where they are.
constexpr qint64 kLegacyImageCap = 25LL * 1024 * 1024;

}  // namespace detail_rich_doc_editor_legacy_images

EditorLegacyImages::EditorLegacyImages(EditorContext& context, EditorLegacyImagesHost& host)
    : context_(context), host_(host) {}

QCoro::Task<> EditorLegacyImages::migrateLegacyResourcesOnOpen() {
    using namespace detail_rich_doc_editor_legacy_images;
    if (legacyResourcesMigrated_) co_return;
    legacyResourcesMigrated_ = true;
    const RichDocEditorParams& params = context_.params();
    docedit::Document* document = context_.document();
    if (!document || !params.saveImageFromUrl) co_return;

    struct Candidate {
        QString id;
        QString path;
    };
    QList<Candidate> candidates;
    for (const docedit::NodePtr& n : document->nodes()) {
        auto* image = docedit::nodeAs<docedit::ImageNode>(n);
        if (!image) continue;
        const std::optional<QString> path = links::tryLocalFilePathFromImageUrl(image->imageUrl());
        if (!path) continue;
        // Synced, imported or AI-written text can name any file: only real
        // images of a sane size are candidates, and only with the user's yes.
        const QFileInfo info(*path);
        if (!info.isFile() || info.size() > kLegacyImageCap) continue;
        QImageReader reader(*path);
        reader.setDecideFormatFromContent(true);
        if (!reader.canRead()) continue;
        candidates.append({n->id(), *path});
    }
    if (candidates.isEmpty() || !params.confirmLocalImageImport) co_return;

    // The editor (and this part with it) may go while the owner answers.
    QPointer<EditorLegacyImages> self(this);
    QStringList paths;
    for (const Candidate& c : candidates) paths << c.path;
    auto confirm = params.confirmLocalImageImport;
    QCoro::Task<bool> asked = confirm(paths);
    const bool allowed = co_await std::move(asked);
    if (!self || !self->context_.mounted() || !allowed) co_return;

    int changed = 0;
    for (const Candidate& c : candidates) {
        if (!self || !self->context_.mounted()) co_return;
        std::optional<QString> answer;
        try {
            auto save = context_.params().saveImageFromUrl;
            QCoro::Task<std::optional<QString>> saving = save(c.path);
            answer = co_await std::move(saving);
        } catch (const std::exception& e) {
            qDebug() << "[MigrateRes] import failed:" << e.what();
            continue;
        }
        if (!self || !self->context_.mounted()) co_return;
        if (!answer) continue;
        const std::optional<QString> url = links::coerceToAttachmentUrl(*answer);
        docedit::Document* live = context_.document();
        if (!url || !live) continue;
        const docedit::NodePtr current = live->nodeById(c.id);
        auto* image = docedit::nodeAs<docedit::ImageNode>(current);
        if (!image) continue;
        docedit::Metadata meta = image->metadata();
        const QString resourceId = links::resourceIdFromAttachmentUrl(*url).value_or(QString());
        if (!resourceId.isEmpty()) meta.insert(QStringLiteral("resource_id"), resourceId);
        meta.insert(QStringLiteral("blockType"), QVariant::fromValue(docedit::named(QStringLiteral("image"))));
        context_.execute(docedit::request<docedit::ReplaceNodeRequest>(
            c.id, std::make_shared<docedit::ImageNode>(c.id, *url, image->altText(), meta)));
        ++changed;
    }
    if (changed > 0) {
        host_.drafts().setDraftDirty(true);
        host_.lastExportedMarkdown().clear();
        host_.drafts().emitDraftNowFromDoc(QStringLiteral("migrateLegacyResources"));
    }
}
