#include "services/attachment_reference_collector/attachment_reference_collector.h"

#include "utils/errors.h"

#include <QtCore/QStringDecoder>

namespace {

TypeError wrongKind(const char* key, const char* expected) {
    const QString k = QString::fromLatin1(key);
    const QString e = QString::fromLatin1(expected);
    return TypeError(QStringLiteral("Note document: \"%1\" is not %2").arg(k, e),
                     QStringLiteral("笔记文档：“%1”不是%2").arg(k, e), QStringLiteral("bad_document"));
}

// The member when it is an object; nullptr when absent or null.
const Json* objectMember(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    if (!it->is_object()) throw wrongKind(key, "an object");
    return &*it;
}

const Json* listMember(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return nullptr;
    if (!it->is_array()) throw wrongKind(key, "a list");
    return &*it;
}

std::optional<QString> stringMember(const Json& obj, const char* key) {
    auto it = obj.find(key);
    if (it == obj.end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw wrongKind(key, "a string");
    return json::toQ(it->get<std::string>());
}

// A text member compared with a value; other kinds simply do not match.
QString textOf(const Json& obj, const char* key) {
    auto it = obj.find(key);
    return it != obj.end() && it->is_string() ? json::toQ(it->get<std::string>()) : QString();
}

void addId(QSet<QString>& out, const std::optional<QString>& id) {
    if (id && !id->isEmpty()) out.insert(*id);
}

void addFromUrl(QSet<QString>& out, const std::optional<QString>& url) {
    if (!url) return;
    addId(out, attachmentIdFromUrl(*url));
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Strict percent-decoding into UTF-8 text; nullopt on a malformed escape or
// bytes that are not UTF-8.
std::optional<QString> percentDecode(const QString& text) {
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] != '%') {
            out.append(in[i]);
            continue;
        }
        if (i + 2 >= in.size()) return std::nullopt;
        const int hi = hexValue(in[i + 1]);
        const int lo = hexValue(in[i + 2]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.append(char(hi * 16 + lo));
        i += 2;
    }
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString decoded = utf8.decode(out);
    if (utf8.hasError()) return std::nullopt;
    return decoded;
}

}  // namespace

std::optional<QString> attachmentIdFromUrl(const QString& url) {
    static const QString kAtt = QStringLiteral("att://");
    static const QString kAttachment = QStringLiteral("attachment://");
    QString rest;
    if (url.startsWith(kAtt)) {
        rest = url.mid(kAtt.size());
    } else if (url.startsWith(kAttachment)) {
        rest = url.mid(kAttachment.size());
    } else {
        return std::nullopt;
    }
    if (rest.isEmpty()) return std::nullopt;
    const qsizetype q = rest.indexOf(QLatin1Char('?'));
    if (q >= 0) rest.truncate(q);
    QString id = percentDecode(rest).value_or(rest);
    if (id.isEmpty()) return std::nullopt;
    return id;
}

QSet<QString> collectReferencedAttachmentIds(const Json& document) {
    QSet<QString> out;
    if (!document.is_object()) throw wrongKind("document", "an object");
    if (const Json* doc = objectMember(document, "doc")) {
        if (const Json* blocks = objectMember(*doc, "blocks")) {
            for (auto it = blocks->begin(); it != blocks->end(); ++it) {
                const Json& block = it.value();
                if (!block.is_object()) continue;
                const QString type = textOf(block, "type");
                const Json* attrs = objectMember(block, "attrs");
                const Json* content = objectMember(block, "content");
                if (type == QLatin1String("asset") || type == QLatin1String("asset_block")) {
                    if (attrs) addId(out, stringMember(*attrs, "resource_id"));
                } else if (type == QLatin1String("image")) {
                    if (content) {
                        const std::optional<QString> id = stringMember(*content, "resource_id");
                        if (id && !id->isEmpty()) {
                            out.insert(*id);
                        } else {
                            addFromUrl(out, stringMember(*content, "url").value_or(QString()));
                        }
                    }
                } else if (type == QLatin1String("ink_canvas")) {
                    if (attrs) addId(out, stringMember(*attrs, "stroke_blob_id"));
                }
                if (!content) continue;
                const Json* spans = listMember(*content, "spans");
                if (!spans) continue;
                for (const Json& span : *spans) {
                    if (!span.is_object()) continue;
                    const QString kind = span.contains("kind") ? textOf(span, "kind") : textOf(span, "type");
                    if (kind != QLatin1String("link")) continue;
                    const Json* data = objectMember(span, "data");
                    if (data) addFromUrl(out, stringMember(*data, "url").value_or(QString()));
                }
            }
        }
    }
    if (const Json* meta = objectMember(document, "meta")) {
        addId(out, stringMember(*meta, "cover_image_id"));
        addId(out, stringMember(*meta, "page_ink_blob_id"));
    }
    return out;
}
