#include "widgets/dialogs/export_panel_dialog.h"

#include "widgets/dialogs/export_panel_request.h"

#include "core/app_settings/settings_service.h"
#include "export/models/export_file_names.h"
#include "platform/file_open_dialog.h"
#include "platform/folder_picker.h"
#include "services/note_service/note_service.h"
#include "utils/errors.h"
#include "widgets/common/margin_preset_chips.h"
#include "widgets/dialogs/export_progress_dialog.h"

#include <QtCore/QDebug>
#include <QtCore/QRegularExpression>

namespace tessik::detail_export_panel_dialog {

struct Chip {
    ExportFormat format;
    const char* id;
    const char* en;
    const char* zh;
    const char* icon;
};

constexpr Chip kChips[] = {
    {ExportFormat::pdf, "pdf", "PDF", "PDF", "picture_as_pdf"},
    {ExportFormat::html, "html", "HTML", "HTML", "html"},
    {ExportFormat::doc, "doc", "Word", "Word", "article"},
    {ExportFormat::markdownFolder, "markdown", "Markdown", "Markdown", "description"},
    {ExportFormat::latex, "latex", "LaTeX", "LaTeX", "functions"},
    {ExportFormat::notesPackage, "package", "Notes Package", "笔记包", "inventory_2"},
};

QString t(const char* en, const char* zh) { return dialogText(en, zh); }

ListBreakBehavior listBreakOf(const QString& setting) {
    if (setting == QLatin1String("anyNonList")) return ListBreakBehavior::anyNonList;
    if (setting == QLatin1String("blockLevelOnly")) return ListBreakBehavior::blockLevelOnly;
    return ListBreakBehavior::headingOnly;
}

QVariantList marginList(const PageMargins& m) { return {m.top, m.right, m.bottom, m.left}; }

}  // namespace tessik::detail_export_panel_dialog

namespace dxp = tessik::detail_export_panel_dialog;

namespace export_panel {

QString fileBaseOfTitle(const QString& title) {
    static const QRegularExpression unsafe(QStringLiteral("[<>:\"/\\\\|?*\\r\\n]"));
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    QString s = title;
    s.replace(unsafe, QStringLiteral("_"));
    s.replace(blanks, QStringLiteral(" "));
    return s.trimmed();
}

}  // namespace export_panel

struct ExportPanelDialog::State {
    ExportPanelRequest request;
    ExportPanelServices services;
    ExportFormat format = ExportFormat::pdf;
    ExportOptions options;
    PdfRendererType renderMode = PdfRendererType::semantic;
    std::optional<PageMargins> editorMargins;
    std::optional<ExportResult> result;
};

ExportPanelDialog::ExportPanelDialog(ExportPanelRequest request, QObject* parent)
    : ExportPanelDialog(std::move(request), ExportPanelServices{}, parent) {}

ExportPanelDialog::~ExportPanelDialog() = default;

QString ExportPanelDialog::vaultName() const { return d_->request.vaultName; }
ExportFormat ExportPanelDialog::format() const { return d_->format; }
const ExportOptions& ExportPanelDialog::options() const { return d_->options; }
PdfRendererType ExportPanelDialog::renderMode() const { return d_->renderMode; }
std::optional<PageMargins> ExportPanelDialog::editorMargins() const { return d_->editorMargins; }
std::optional<ExportResult> ExportPanelDialog::result() const { return d_->result; }

ExportPanelDialog::ExportPanelDialog(ExportPanelRequest request, ExportPanelServices services, QObject* parent)
    : DialogController(DialogTheme::current(), parent), d_(std::make_unique<State>()) {
    d_->request = std::move(request);
    d_->services = std::move(services);
    d_->options.paperColorHex = d_->request.paperColorHex;
    d_->options.inkColorHex = d_->request.inkColorHex;
    d_->options.editorFontFamily = d_->request.editorFontFamily;
    d_->options.editorFontSize = d_->request.editorFontSize;
    d_->options.editorLineHeight = d_->request.editorLineHeight;
    d_->options.decorationFontScale = d_->request.decorationFontScale;
    // Only registered writers are offered: start on the first of them.
    bool pdf = false;
    std::optional<ExportFormat> first;
    for (const dxp::Chip& c : dxp::kChips) {
        if (!service().renderer(c.format)) continue;
        if (!first) first = c.format;
        pdf = pdf || c.format == ExportFormat::pdf;
    }
    if (!pdf && first) d_->format = *first;
    // The semantic writer unless only the visual one is installed.
    if (!service().hasPdfRenderer(PdfRendererType::semantic) && service().hasPdfRenderer(PdfRendererType::visual)) {
        d_->renderMode = PdfRendererType::visual;
    }
}

ExportService& ExportPanelDialog::service() const {
    return d_->services.service ? *d_->services.service : ExportService::instance();
}

QCoro::Task<std::optional<ExportResult>> ExportPanelDialog::show(QQuickItem* context, ExportPanelRequest request) {
    ExportPanelServices defaults;
    auto showing = show(context, std::move(request), std::move(defaults));
    co_return co_await std::move(showing);
}

QCoro::Task<std::optional<ExportResult>> ExportPanelDialog::show(QQuickItem* context, ExportPanelRequest request,
                                                                 ExportPanelServices services) {
    if (request.noteIds.isEmpty()) co_return std::nullopt;
    QPointer<QQuickItem> host(context);
    if (!services.runProgress) {
        services.runProgress = [host](ExportContext ctx, QString path) -> QCoro::Task<std::optional<ExportResult>> {
            if (!host) co_return std::nullopt;
            co_return co_await ExportProgressDialog::show(host, std::move(ctx), std::move(path));
        };
    }
    auto* dialog = new ExportPanelDialog(std::move(request), std::move(services));
    QPointer<ExportPanelDialog> self(dialog);
    std::function<std::optional<ExportResult>()> read = [dialog] { return dialog->result(); };
    QFuture<std::optional<ExportResult>> closing = dialogResult<std::optional<ExportResult>>(dialog, read, std::nullopt);
    if (!presentDialog(context, dialog, QStringLiteral("widgets/dialogs/ExportPanelDialog.qml"))) {
        delete dialog;
        co_return std::nullopt;
    }
    QCoro::connect(dialog->loadSettings(), dialog, [] {});
    co_return co_await closing;
}

QCoro::Task<void> ExportPanelDialog::loadSettings() {
    QPointer<ExportPanelDialog> self(this);
    AppSettings settings;
    try {
        if (d_->services.loadSettings) settings = co_await d_->services.loadSettings();
        else settings = co_await SettingsService::instance().loadApp();
    } catch (...) {
        qDebug() << "[Export] settings load failed";
    }
    // The panel closed meanwhile: the settings are dropped.
    if (!self || !isOpen()) co_return;
    applySettings(settings);
}

void ExportPanelDialog::applySettings(const AppSettings& s) {
    const PageMargins m{d_->request.pageMarginTopMm.value_or(s.pageMarginTopMm),
                        d_->request.pageMarginRightMm.value_or(s.pageMarginRightMm),
                        d_->request.pageMarginBottomMm.value_or(s.pageMarginBottomMm),
                        d_->request.pageMarginLeftMm.value_or(s.pageMarginLeftMm)};
    const std::optional<PrintMargin> preset = MarginPresetChips::matchPreset(m);
    const PaperSize paper = PaperSize::fromPresetId(d_->request.pagePaperPreset.value_or(s.pagePaperPreset));
    const PrintOrientation orientation = d_->request.pageOrientation.value_or(s.pageOrientation) == QLatin1String("landscape")
                                             ? PrintOrientation::landscape
                                             : PrintOrientation::portrait;
    d_->editorMargins = m;
    d_->options.pdf.paperSize = paper;
    d_->options.pdf.orientation = orientation;
    d_->options.pdf.listBreakBehavior = dxp::listBreakOf(s.listBreakBehavior);
    d_->options.pdf.orderedListStyle = s.orderedListStyle;
    d_->options.pdf.margin = preset.value_or(PrintMargin::standard);
    d_->options.pdf.customMargins = preset ? std::nullopt : std::optional<PageMargins>(m);
    d_->options.word.paperSize = paper;
    d_->options.word.orientation = orientation;
    d_->options.word.margin = d_->options.pdf.margin;
    d_->options.word.customMargins = d_->options.pdf.customMargins;
    d_->options.editorFirstLineIndent = s.editorFirstLineIndent;
    if (!d_->options.paperColorHex) d_->options.paperColorHex = s.editorPaperColorHex;
    if (!d_->options.inkColorHex) d_->options.inkColorHex = s.editorFontColorHex;
    Q_EMIT changed();
}

QVariantMap ExportPanelDialog::texts() const {
    using dxp::t;
    return {
        {QStringLiteral("title"), t("Export Notes", "导出笔记")},
        {QStringLiteral("close"), t("Close", "关闭")},
        {QStringLiteral("cancel"), t("Cancel", "取消")},
        {QStringLiteral("export"), t("Export", "导出")},
        {QStringLiteral("formatHeading"), t("Export Format", "导出格式")},
        {QStringLiteral("colorMode"), t("Color Mode", "配色模式")},
        {QStringLiteral("standard"), t("Standard", "标准")},
        {QStringLiteral("asEditor"), t("As Editor", "原样")},
        {QStringLiteral("pdfHeading"), t("PDF Options", "PDF 选项")},
        {QStringLiteral("renderMode"), t("Render Mode", "渲染模式")},
        {QStringLiteral("image"), t("Image", "图片")},
        {QStringLiteral("vector"), t("Vector", "矢量")},
        {QStringLiteral("paperSize"), t("Paper Size", "纸张大小")},
        {QStringLiteral("orientation"), t("Orientation", "方向")},
        {QStringLiteral("portrait"), t("Portrait", "纵向")},
        {QStringLiteral("landscape"), t("Landscape", "横向")},
        {QStringLiteral("margin"), t("Margin", "边距")},
        {QStringLiteral("showHeader"), t("Show Header", "显示页眉")},
        {QStringLiteral("showHeaderOnFirstPage"), t("Show on First Page", "首页显示页眉")},
        {QStringLiteral("showMetadata"), t("Show Metadata", "显示元数据")},
        {QStringLiteral("pageBreakBetweenNotes"), t("Page Break Between Notes", "笔记之间分页")},
        {QStringLiteral("wordHeading"), t("Word Options", "Word 选项")},
        {QStringLiteral("mapHeadingStyles"), t("Map heading styles for TOC", "映射标题样式以支持自动目录")},
        {QStringLiteral("wordInfo"),
         t("Export as Word document with page layout, heading styles for TOC, and professional formatting. "
           "Compatible with MS Word, LibreOffice, and Google Docs.",
           "导出为 Word 文档，支持页面布局、标题样式映射（可生成自动目录），格式专业。兼容 MS Word、LibreOffice 和 Google Docs。")},
        {QStringLiteral("htmlHeading"), t("HTML Options", "HTML 选项")},
        {QStringLiteral("outputMode"), t("Output Mode", "输出模式")},
        {QStringLiteral("singleFile"), t("Single File", "单文件")},
        {QStringLiteral("folder"), t("Folder with Assets", "文件夹（含资源）")},
        {QStringLiteral("embedFonts"), t("Embed Fonts", "嵌入字体")},
        {QStringLiteral("markdownHeading"), t("Markdown Options", "Markdown 选项")},
        {QStringLiteral("images"), t("Images", "图片")},
        {QStringLiteral("strategies"), QStringList{t("Reference Only", "仅保留引用"), t("Copy to Subfolder", "拷贝到子文件夹"),
                                                   t("Embed in File", "嵌入到文件中")}},
        {QStringLiteral("includeFrontmatter"), t("Include Frontmatter", "包含 Frontmatter")},
        {QStringLiteral("preserveWikilinks"), t("Preserve Wikilinks", "保留 Wikilinks")},
        {QStringLiteral("packageHeading"), t("Package Options", "导出包选项")},
        {QStringLiteral("packageInfo"), t("Creates a portable package (.qvn) that can be imported into any Tessik vault.",
                                          "创建可移植包（.qvn），可导入到任何 Tessik 库。")},
        {QStringLiteral("includeAttachments"), t("Include Attachments", "包含附件")},
        {QStringLiteral("includePageInk"), t("Include handwriting", "包含手写")},
        {QStringLiteral("zipTitle"), t("Compress as ZIP", "压缩为 ZIP")},
        {QStringLiteral("zipLine"), t("Bundle all output files into a single ZIP archive", "将所有输出文件打包为单个 ZIP 压缩包")},
    };
}

QString ExportPanelDialog::summary() const {
    const QString n = QString::number(d_->request.noteIds.size());
    return bilingual(n + QStringLiteral(" notes selected"), QStringLiteral("已选择 ") + n + QStringLiteral(" 篇笔记"));
}

QVariantList ExportPanelDialog::formats() const {
    QVariantList out;
    for (const dxp::Chip& c : dxp::kChips) {
        if (!service().renderer(c.format)) continue;
        out << QVariantMap{{QStringLiteral("id"), QString::fromLatin1(c.id)},
                           {QStringLiteral("label"), dxp::t(c.en, c.zh)},
                           {QStringLiteral("icon"), QString::fromLatin1(c.icon)},
                           {QStringLiteral("selected"), c.format == d_->format}};
    }
    return out;
}

QString ExportPanelDialog::formatId() const {
    for (const dxp::Chip& c : dxp::kChips) {
        if (c.format == d_->format) return QString::fromLatin1(c.id);
    }
    return {};
}

PageMargins ExportPanelDialog::shownMargins(bool word) const {
    const PrintMargin preset = word ? d_->options.word.margin : d_->options.pdf.margin;
    const std::optional<PageMargins>& custom = word ? d_->options.word.customMargins : d_->options.pdf.customMargins;
    return custom ? *custom : PageMargins::fromPrintMargin(preset);
}

QVariantMap ExportPanelDialog::view() const {
    const ExportFormat f = d_->format;
    const bool word = f == ExportFormat::doc;
    const bool paged = f == ExportFormat::pdf || word;
    QStringList papers;
    int paperIndex = 0;
    const PaperSize currentPaper = word ? d_->options.word.paperSize : d_->options.pdf.paperSize;
    for (const PaperSize p : PaperSize::values()) {
        if (p == currentPaper) paperIndex = int(papers.size());
        papers << p.label() + QStringLiteral(" (") + p.dimensionText() + u')';
    }
    const PrintOrientation orientation = word ? d_->options.word.orientation : d_->options.pdf.orientation;
    const QStringList strategyHints = {
        dxp::t("Images not exported, internal reference links preserved", "图片不导出，Markdown 中保留内部引用链接"),
        dxp::t("Image files copied to assets subfolder, referenced by relative paths",
               "图片文件拷贝到 assets 子文件夹，Markdown 使用相对路径引用"),
        dxp::t("Images embedded as Base64 in the Markdown file, no extra files needed",
               "图片以 Base64 编码嵌入 Markdown 文件，无需额外文件"),
    };
    const int strategy = int(d_->options.markdown.imageStrategy);
    QVariantMap v{
        {QStringLiteral("colorMode"), f == ExportFormat::pdf || f == ExportFormat::html || word},
        {QStringLiteral("asEditor"), d_->options.colorMode == ExportColorMode::asEditor},
        {QStringLiteral("pdf"), f == ExportFormat::pdf},
        {QStringLiteral("word"), word},
        {QStringLiteral("html"), f == ExportFormat::html},
        {QStringLiteral("markdown"), f == ExportFormat::markdownFolder},
        {QStringLiteral("package"), f == ExportFormat::notesPackage},
        {QStringLiteral("pageInkRow"), f == ExportFormat::pdf || f == ExportFormat::html || word ||
                                           f == ExportFormat::markdownFolder},
        {QStringLiteral("visualAvailable"), service().hasPdfRenderer(PdfRendererType::visual)},
        {QStringLiteral("semanticAvailable"), service().hasPdfRenderer(PdfRendererType::semantic)},
        {QStringLiteral("visual"), d_->renderMode == PdfRendererType::visual},
        {QStringLiteral("renderHint"), d_->renderMode == PdfRendererType::visual
                                           ? dxp::t("Screenshot-based, matches editor style", "截图渲染，样式与编辑器一致")
                                           : dxp::t("Vector text, searchable & copyable", "矢量文字，可搜索可复制")},
        {QStringLiteral("papers"), papers},
        {QStringLiteral("paperIndex"), paged ? paperIndex : 0},
        {QStringLiteral("landscape"), orientation == PrintOrientation::landscape},
        {QStringLiteral("margins"), dxp::marginList(shownMargins(word))},
        {QStringLiteral("editorMargins"), d_->editorMargins ? QVariant(dxp::marginList(*d_->editorMargins)) : QVariant()},
        {QStringLiteral("showHeader"), d_->options.pdf.showHeader},
        {QStringLiteral("showHeaderOnFirstPageRow"), d_->options.pdf.showHeader},
        {QStringLiteral("showHeaderOnFirstPage"), d_->options.pdf.showHeaderOnFirstPage},
        {QStringLiteral("showMetadata"), d_->options.pdf.showMetadata},
        {QStringLiteral("pageBreakRow"), d_->request.noteIds.size() >= 2},
        {QStringLiteral("pageBreakBetweenNotes"), d_->options.pdf.pageBreakBetweenNotes},
        {QStringLiteral("wordShowMetadata"), d_->options.word.showMetadata},
        {QStringLiteral("mapHeadingStyles"), d_->options.word.mapHeadingStyles},
        {QStringLiteral("htmlFolder"), d_->options.html.mode == HtmlOutputMode::folder},
        {QStringLiteral("embedFonts"), d_->options.html.embedFonts},
        {QStringLiteral("htmlShowMetadata"), d_->options.html.showMetadata},
        {QStringLiteral("imageStrategy"), strategy},
        {QStringLiteral("strategyHint"), strategyHints.value(strategy)},
        {QStringLiteral("includeFrontmatter"), d_->options.markdown.includeFrontmatter},
        {QStringLiteral("preserveWikilinks"), d_->options.markdown.preserveWikilinks},
        {QStringLiteral("includeAttachments"), d_->options.includeAttachments},
        {QStringLiteral("includePageInk"), d_->options.includePageInk},
        {QStringLiteral("compressAsZip"), d_->options.compressAsZip},
    };
    return v;
}

void ExportPanelDialog::selectFormat(const QString& id) {
    for (const dxp::Chip& c : dxp::kChips) {
        if (id == QLatin1String(c.id) && service().renderer(c.format)) {
            d_->format = c.format;
            Q_EMIT changed();
        }
    }
}

void ExportPanelDialog::setRenderMode(const QString& mode) {
    const PdfRendererType type = mode == QLatin1String("visual") ? PdfRendererType::visual : PdfRendererType::semantic;
    if (!service().hasPdfRenderer(type)) return;
    d_->renderMode = type;
    Q_EMIT changed();
}

void ExportPanelDialog::setColorMode(const QString& mode) {
    d_->options.colorMode = mode == QLatin1String("asEditor") ? ExportColorMode::asEditor : ExportColorMode::standard;
    Q_EMIT changed();
}

void ExportPanelDialog::setSwitch(const QString& key, bool on) {
    const QHash<QString, bool*> fields = {
        {QStringLiteral("showHeader"), &d_->options.pdf.showHeader},
        {QStringLiteral("showHeaderOnFirstPage"), &d_->options.pdf.showHeaderOnFirstPage},
        {QStringLiteral("showMetadata"), &d_->options.pdf.showMetadata},
        {QStringLiteral("pageBreakBetweenNotes"), &d_->options.pdf.pageBreakBetweenNotes},
        {QStringLiteral("wordShowMetadata"), &d_->options.word.showMetadata},
        {QStringLiteral("mapHeadingStyles"), &d_->options.word.mapHeadingStyles},
        {QStringLiteral("embedFonts"), &d_->options.html.embedFonts},
        {QStringLiteral("htmlShowMetadata"), &d_->options.html.showMetadata},
        {QStringLiteral("includeFrontmatter"), &d_->options.markdown.includeFrontmatter},
        {QStringLiteral("preserveWikilinks"), &d_->options.markdown.preserveWikilinks},
        {QStringLiteral("includeAttachments"), &d_->options.includeAttachments},
        {QStringLiteral("includePageInk"), &d_->options.includePageInk},
        {QStringLiteral("compressAsZip"), &d_->options.compressAsZip},
    };
    bool* field = fields.value(key);
    if (!field) return;
    *field = on;
    Q_EMIT changed();
}

void ExportPanelDialog::setPaperSize(int index) {
    if (index < 0 || index >= int(PaperSize::values().size())) return;
    const PaperSize p = PaperSize::values()[size_t(index)];
    (d_->format == ExportFormat::doc ? d_->options.word.paperSize : d_->options.pdf.paperSize) = p;
    Q_EMIT changed();
}

void ExportPanelDialog::setOrientation(const QString& orientation) {
    const PrintOrientation o = orientation == QLatin1String("landscape") ? PrintOrientation::landscape
                                                                         : PrintOrientation::portrait;
    (d_->format == ExportFormat::doc ? d_->options.word.orientation : d_->options.pdf.orientation) = o;
    Q_EMIT changed();
}

void ExportPanelDialog::setMargins(const QVariantList& margins) {
    if (margins.size() != 4) return;
    const PageMargins m{margins[0].toDouble(), margins[1].toDouble(), margins[2].toDouble(), margins[3].toDouble()};
    const std::optional<PrintMargin> preset = MarginPresetChips::matchPreset(m);
    const bool word = d_->format == ExportFormat::doc;
    (word ? d_->options.word.margin : d_->options.pdf.margin) = preset.value_or(PrintMargin::standard);
    (word ? d_->options.word.customMargins : d_->options.pdf.customMargins) =
        preset ? std::nullopt : std::optional<PageMargins>(m);
    Q_EMIT changed();
}

void ExportPanelDialog::setHtmlMode(const QString& mode) {
    d_->options.html.mode = mode == QLatin1String("folder") ? HtmlOutputMode::folder : HtmlOutputMode::singleFile;
    Q_EMIT changed();
}

void ExportPanelDialog::setImageStrategy(int index) {
    if (index < 0 || index > 2) return;
    d_->options.markdown.imageStrategy = ImageStrategy(index);
    Q_EMIT changed();
}

QString ExportPanelDialog::extension() const {
    if (d_->options.compressAsZip) return QStringLiteral(".zip");
    return export_types::formatExtension(d_->format);
}

QString ExportPanelDialog::proposedFileName() const {
    const QString stamp = export_file_names::timestamp(QDateTime::fromMSecsSinceEpoch(d_->services.clock->nowMs()).toLocalTime());
    QString base;
    if (d_->request.noteIds.size() == 1) {
        base = export_panel::fileBaseOfTitle(d_->request.noteTitle.value_or(QString()));
        if (base.isEmpty()) base = QStringLiteral("note_") + stamp;
    } else {
        base = d_->request.vaultName + u'_' + QString::number(d_->request.noteIds.size()) + QStringLiteral("notes_") + stamp;
    }
    return base + extension();
}

QCoro::Task<std::optional<QString>> ExportPanelDialog::pickTarget() {
    try {
        if (d_->format == ExportFormat::markdownFolder && !d_->options.compressAsZip) {
            if (d_->services.pickFolder) co_return co_await d_->services.pickFolder();
            co_return co_await FolderPicker::instance().pickFolder(QString());
        }
        const QString title = dxp::t("Save Export As", "导出另存为");
        const QString ext = extension().mid(1);
        if (d_->services.pickSaveFile) co_return co_await d_->services.pickSaveFile(title, proposedFileName(), ext);
        const FileKinds kinds{ext.toUpper(), {ext}};
        co_return co_await FileOpenDialog::instance().pickSaveFile(title, proposedFileName(), kinds);
    } catch (const std::exception& e) {
        qDebug() << "[Export] save dialog failed:" << e.what();
    } catch (...) {
        qDebug() << "[Export] save dialog failed";
    }
    co_return std::nullopt;
}

void ExportPanelDialog::startExport() {
    if (busy_) return;
    QCoro::connect(runExport(), this, [] {});
}

QCoro::Task<void> ExportPanelDialog::runExport() {
    if (busy_ || !isOpen()) co_return;
    QPointer<ExportPanelDialog> self(this);
    // Chosen before the path is asked for; it stays if the user then cancels.
    if (d_->format == ExportFormat::pdf && service().hasPdfRenderer(d_->renderMode)) service().setPdfRenderer(d_->renderMode);
    busy_ = true;
    Q_EMIT changed();
    QString failure;
    try {
        std::optional<QString> path = co_await pickTarget();
        if (!self) co_return;
        if (!path || path->isEmpty()) {
            busy_ = false;
            Q_EMIT changed();
            co_return;
        }
        try {
            if (d_->services.flushPendingSaves) co_await d_->services.flushPendingSaves();
            else co_await NoteService::instance().flushAllPrimaryJson();
        } catch (const std::exception& e) {
            qDebug() << "[Export] pre-flush failed:" << e.what();
        }
        if (!self || !isOpen()) co_return;
        ExportContextBuilder b;
        b.noteIds = d_->request.noteIds;
        b.format = d_->format;
        b.options = d_->options;
        b.vaultPath = d_->request.vaultPath;
        b.vaultName = d_->request.vaultName;
        b.loadDraftJson = d_->request.loadDraftJson;
        b.loadMarkdown = d_->request.loadMarkdown;
        b.resolveResource = d_->request.resolveResource;
        b.getMetadata = d_->request.getMetadata;
        b.listAttachments = d_->request.listAttachments;
        ExportContext context = b.build();
        std::optional<ExportResult> result;
        if (d_->services.runProgress) {
            auto running = d_->services.runProgress(std::move(context), *path);
            result = co_await std::move(running);
        }
        if (!self || !isOpen()) co_return;
        d_->result = std::move(result);
        busy_ = false;
        finish();
        co_return;
    } catch (const std::exception& e) {
        failure = failureMessage(e);
    }
    if (!self || !isOpen()) co_return;
    if (d_->services.showSnack) d_->services.showSnack(dxp::t("Export failed: ", "导出失败：") + failure);
    busy_ = false;
    Q_EMIT changed();
}

void ExportPanelDialog::close() {
    d_->result.reset();
    finish();
}
