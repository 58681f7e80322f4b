#include "export/models/export_file_names.h"

namespace tessik::detail_export_file_names {

bool isUnsafe(QChar c) {
    switch (c.unicode()) {
    case u'<':
    case u'>':
    case u':':
    case u'"':
    case u'/':
    case u'\\':
    case u'|':
    case u'?':
    case u'*':
    case u'\r':
    case u'\n': return true;
    default: return false;
    }
}

// The position of the extension's dot, -1 without one; a leading dot is no
// extension.
qsizetype extensionDot(const QString& name) {
    const qsizetype dot = name.lastIndexOf(u'.');
    return dot > 0 ? dot : -1;
}

constexpr qsizetype kMaxName = 120;
constexpr qsizetype kMaxExtension = 16;

}  // namespace tessik::detail_export_file_names

namespace export_file_names {

namespace d = tessik::detail_export_file_names;

QString sanitize(const QString& title) {
    QString out;
    out.reserve(title.size());
    bool inSpace = false;
    for (QChar c : title) {
        if (d::isUnsafe(c)) c = u'_';
        if (c.isSpace()) {
            if (!inSpace) out += u' ';
            inSpace = true;
            continue;
        }
        inSpace = false;
        out += c;
    }
    return out.trimmed();
}

QString safeName(const QString& raw, const QString& fallback) {
    QString s;
    s.reserve(raw.size());
    for (QChar c : raw) {
        const bool control = c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control;
        s += (control && !c.isSpace()) ? QChar(u'_') : c;
    }
    s = sanitize(s);
    qsizetype lead = 0;
    while (lead < s.size() && (s.at(lead) == u'.' || s.at(lead) == u' ')) ++lead;
    s = s.mid(lead);
    // A trailing dot or blank is dropped by some file systems, so two names
    // could meet there.
    while (!s.isEmpty() && (s.endsWith(u'.') || s.endsWith(u' '))) s.chop(1);
    if (s.size() > d::kMaxName) {
        const qsizetype dot = d::extensionDot(s);
        const QString ext = dot >= 0 && s.size() - dot <= d::kMaxExtension ? s.mid(dot) : QString();
        qsizetype keep = d::kMaxName - ext.size();
        // Never cut a surrogate pair in two.
        if (keep > 0 && s.at(keep - 1).isHighSurrogate()) --keep;
        s = s.left(keep) + ext;
    }
    return s.isEmpty() ? fallback : s;
}

QString timestamp(const QDateTime& local) {
    // The ISO form cut before its fraction, with "-" for ":" and "_" for "T".
    return local.toString(QStringLiteral("yyyy-MM-dd_HH-mm-ss"));
}

QString withExtension(const QString& name, const QString& extension) {
    return name.endsWith(extension, Qt::CaseInsensitive) ? name : name + extension;
}

QString UniqueNames::claim(const QString& name) {
    QString candidate = name;
    const qsizetype dot = d::extensionDot(name);
    const QString stem = dot >= 0 ? name.left(dot) : name;
    const QString ext = dot >= 0 ? name.mid(dot) : QString();
    for (int n = 2; taken_.contains(candidate.toCaseFolded()); ++n) {
        candidate = stem + QStringLiteral(" (%1)").arg(n) + ext;
    }
    taken_.insert(candidate.toCaseFolded());
    return candidate;
}

}  // namespace export_file_names
