#include "export/models/export_types.h"

#include "utils/bilingual.h"

#include <array>
#include <iterator>

namespace tessik::detail_export_types {

template <typename E, std::size_t N>
QString nameIn(const std::array<const char*, N>& names, E v) {
    const auto i = static_cast<std::size_t>(v);
    return i < N ? QString::fromLatin1(names[i]) : QString();
}

constexpr std::array<const char*, 18> kBlockTypes = {
    "paragraph", "heading", "codeBlock", "mathBlock", "blockquote", "listItem", "todoItem", "table", "image",
    "asset", "hr", "collapsible", "embed", "refBlock", "raw", "diagram", "canvas", "inkCanvas"};
constexpr std::array<const char*, 13> kSpanTypes = {
    "bold", "italic", "underline", "strikethrough", "code", "superscript", "subscript",
    "link", "wikilink", "mathInline", "highlight", "textColor", "fontSize"};
constexpr std::array<const char*, 7> kFormats = {"markdownFolder", "markdownZip", "pdf", "html",
                                                 "doc", "latex", "notesPackage"};
constexpr std::array<const char*, 7> kFormatLabels = {"Markdown Folder", "Markdown ZIP", "PDF", "HTML",
                                                      "Word Document", "LaTeX", "Notes Package"};
constexpr std::array<const char16_t*, 7> kFormatLabelsZh = {u"Markdown 文件夹", u"Markdown ZIP", u"PDF", u"HTML",
                                                           u"Word 文档", u"LaTeX", u"笔记包"};
constexpr std::array<const char*, 7> kExtensions = {".md", ".zip", ".pdf", ".html", ".docx", ".tex", ".qvn"};

}  // namespace tessik::detail_export_types

namespace export_types {

using tessik::detail_export_types::nameIn;
namespace d = tessik::detail_export_types;

QString name(ExportBlockType v) { return nameIn(d::kBlockTypes, v); }
QString name(ExportSpanType v) { return nameIn(d::kSpanTypes, v); }
QString name(ExportFormat v) { return nameIn(d::kFormats, v); }
QString name(PdfRendererType v) { return nameIn(std::array<const char*, 2>{"visual", "semantic"}, v); }
QString name(HtmlOutputMode v) { return nameIn(std::array<const char*, 2>{"singleFile", "folder"}, v); }
QString name(ExportColorMode v) { return nameIn(std::array<const char*, 2>{"standard", "asEditor"}, v); }
QString name(HtmlTheme v) { return nameIn(std::array<const char*, 1>{"system"}, v); }
QString name(ImageStrategy v) { return nameIn(std::array<const char*, 3>{"link", "copy", "embed"}, v); }
QString name(ListBreakBehavior v) {
    return nameIn(std::array<const char*, 3>{"headingOnly", "blockLevelOnly", "anyNonList"}, v);
}
QString name(QuoteStyle v) { return nameIn(std::array<const char*, 1>{"leftBorder"}, v); }
QString name(HrStyle v) { return nameIn(std::array<const char*, 1>{"solid"}, v); }
QString name(PageNumberPosition v) { return nameIn(std::array<const char*, 1>{"bottomCenter"}, v); }
QString name(ExportFontWeight v) { return nameIn(std::array<const char*, 2>{"regular", "bold"}, v); }
QString name(ExportFontStyle v) { return nameIn(std::array<const char*, 2>{"normal", "italic"}, v); }

QString text(ExportBlockType v) { return QStringLiteral("ExportBlockType.") + name(v); }
QString text(ExportSpanType v) { return QStringLiteral("ExportSpanType.") + name(v); }
QString text(ExportFormat v) { return QStringLiteral("ExportFormat.") + name(v); }

bool spanTypeFromName(const QString& n, ExportSpanType& out) {
    for (std::size_t i = 0; i < d::kSpanTypes.size(); ++i) {
        if (n == QLatin1String(d::kSpanTypes[i])) {
            out = static_cast<ExportSpanType>(i);
            return true;
        }
    }
    return false;
}

QString formatLabel(ExportFormat f) {
    const auto i = static_cast<std::size_t>(f);
    if (i >= d::kFormatLabels.size()) return {};
    return bilingual(QString::fromLatin1(d::kFormatLabels[i]), QString::fromUtf16(d::kFormatLabelsZh[i]));
}
QString formatExtension(ExportFormat f) { return nameIn(d::kExtensions, f); }

int numericWeight(ExportFontWeight w) { return w == ExportFontWeight::bold ? 700 : 400; }

}  // namespace export_types
