#include "utils/html_tree.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string_view>
#include <vector>

namespace tessik::detail_html_tree {

// Every block the parser asks for, linked so that the tree goes in one sweep.
struct Header {
    Header* prev;
    Header* next;
};

constexpr std::size_t kHeaderSize = (sizeof(Header) + alignof(std::max_align_t) - 1) / alignof(std::max_align_t) *
                                    alignof(std::max_align_t);

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    for (std::string_view n : names)
        if (n == name) return true;
    return false;
}

bool isVoid(std::string_view name) {
    return oneOf(name, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "image", "img",
                        "input", "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Their content is text up to their own end tag.
bool isRawText(std::string_view name) {
    return oneOf(name, {"script", "style", "textarea", "title", "xmp", "iframe", "noembed", "noframes", "plaintext"});
}

// Start tags that close an open paragraph.
bool closesParagraph(std::string_view name) {
    return oneOf(name, {"address", "article", "aside", "blockquote", "center", "details", "dialog", "dir", "div", "dl",
                        "fieldset", "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6",
                        "header", "hgroup", "hr", "main", "menu", "nav", "ol", "p", "pre", "section", "summary",
                        "table", "ul", "li", "dd", "dt"});
}

struct Open {
    std::string name;
    bool dropped;
    bool foreign;
};

// How far down the open elements a closing tag or an implied close looks;
// markup that misnests further than this is left to the parser.
constexpr std::size_t kReach = 8;

class Limiter {
public:
    Limiter(const QByteArray& html, int maxDepth) : in_(html), max_(std::size_t(std::max(maxDepth, 1))) {
        out_.reserve(html.size());
    }

    QByteArray run() {
        const qsizetype n = in_.size();
        qsizetype copied = 0;
        qsizetype i = 0;
        while (i < n) {
            const qsizetype lt = in_.indexOf('<', i);
            if (lt < 0) break;
            i = lt;
            if (startsAt(i, "<!--")) {
                const qsizetype end = in_.indexOf("-->", i + 4);
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (startsAt(i, "<![CDATA[")) {
                const qsizetype end = in_.indexOf("]]>", i + 9);
                i = end < 0 ? n : end + 3;
                continue;
            }
            if (i + 1 < n && (in_[i + 1] == '!' || in_[i + 1] == '?')) {
                const qsizetype end = in_.indexOf('>', i + 2);
                i = end < 0 ? n : end + 1;
                continue;
            }
            const bool closing = i + 1 < n && in_[i + 1] == '/';
            const qsizetype nameAt = i + (closing ? 2 : 1);
            if (nameAt >= n || !isAlpha(in_[nameAt])) {
                ++i;
                continue;
            }
            std::string name;
            qsizetype p = nameAt;
            while (p < n && !isSpace(in_[p]) && in_[p] != '/' && in_[p] != '>') name += lower(in_[p++]);
            bool selfClosed = false;
            const qsizetype end = tagEnd(p, selfClosed);
            const bool keep = closing ? closeTag(name) : openTag(name, selfClosed);
            if (!keep) {
                out_.append(in_.constData() + copied, i - copied);
                copied = end;
            }
            i = end;
            if (!closing && keep && isRawText(name)) i = rawTextEnd(i, name);
        }
        out_.append(in_.constData() + copied, n - copied);
        return out_;
    }

private:
    bool startsAt(qsizetype i, const char* text) const {
        const qsizetype len = qsizetype(std::strlen(text));
        return i + len <= in_.size() && std::memcmp(in_.constData() + i, text, size_t(len)) == 0;
    }

    // Past the tag's ">" (or the end), over its attributes and their quoted values.
    qsizetype tagEnd(qsizetype p, bool& selfClosed) const {
        const qsizetype n = in_.size();
        while (p < n) {
            const char c = in_[p];
            if (c == '>') return p + 1;
            if (c == '/') {
                selfClosed = p + 1 < n && in_[p + 1] == '>';
                ++p;
                continue;
            }
            if (isSpace(c)) {
                ++p;
                continue;
            }
            selfClosed = false;
            while (p < n && !isSpace(in_[p]) && in_[p] != '=' && in_[p] != '>' && in_[p] != '/') ++p;
            while (p < n && isSpace(in_[p])) ++p;
            if (p < n && in_[p] == '=') {
                ++p;
                while (p < n && isSpace(in_[p])) ++p;
                if (p < n && (in_[p] == '"' || in_[p] == '\'')) {
                    const qsizetype close = in_.indexOf(in_[p], p + 1);
                    p = close < 0 ? n : close + 1;
                } else {
                    while (p < n && !isSpace(in_[p]) && in_[p] != '>') ++p;
                }
            }
        }
        return n;
    }

    // Past the end tag of a raw text element, or the end when there is none.
    qsizetype rawTextEnd(qsizetype from, const std::string& name) const {
        if (name == "plaintext") return in_.size();
        const QByteArray endTag = "</" + QByteArray::fromStdString(name);
        for (qsizetype at = in_.indexOf("</", from); at >= 0; at = in_.indexOf("</", at + 2)) {
            if (at + endTag.size() > in_.size()) break;
            bool same = true;
            for (qsizetype k = 2; k < endTag.size() && same; ++k) same = lower(in_[at + k]) == endTag[k];
            const qsizetype after = at + endTag.size();
            if (same && (after == in_.size() || isSpace(in_[after]) || in_[after] == '>' || in_[after] == '/')) return at;
        }
        return in_.size();
    }

    // Pops the nearest open `names` above any of `stops`, within reach.
    void closeImplied(std::initializer_list<std::string_view> names, std::initializer_list<std::string_view> stops) {
        for (std::size_t k = 0; k < kReach && k < open_.size(); ++k) {
            const Open& o = open_[open_.size() - 1 - k];
            if (oneOf(o.name, stops)) return;
            if (oneOf(o.name, names)) {
                popTo(open_.size() - 1 - k);
                return;
            }
        }
    }

    void popTo(std::size_t index) {
        while (open_.size() > index) {
            if (open_.back().foreign) --foreign_;
            open_.pop_back();
        }
    }

    bool openTag(const std::string& name, bool selfClosed) {
        if (foreign_ == 0) {
            if (name == "li") closeImplied({"li"}, {"ul", "ol", "menu"});
            else if (name == "dt" || name == "dd") closeImplied({"dt", "dd"}, {"dl"});
            else if (name == "tr") closeImplied({"tr"}, {"table", "thead", "tbody", "tfoot"});
            else if (name == "td" || name == "th") closeImplied({"td", "th"}, {"tr", "table"});
            else if (name == "thead" || name == "tbody" || name == "tfoot") closeImplied({"thead", "tbody", "tfoot"}, {"table"});
            else if (name == "option") closeImplied({"option"}, {"select", "datalist"});
            else if (name == "optgroup") closeImplied({"option", "optgroup"}, {"select"});
            if (closesParagraph(name)) closeImplied({"p"}, {"button", "table", "td", "th"});
        }
        const bool foreign = name == "svg" || name == "math";
        if (isVoid(name) || isRawText(name) || (selfClosed && (foreign_ > 0 || foreign))) return true;
        // A row straight in its table gets the section the parser adds.
        if (name == "tr" && foreign_ == 0 && !open_.empty() && open_.back().name == "table")
            open_.push_back(Open{"tbody", open_.size() >= max_, false});
        const bool drop = open_.size() >= max_;
        if (foreign) ++foreign_;
        open_.push_back(Open{name, drop, foreign});
        return !drop;
    }

    bool closeTag(const std::string& name) {
        for (std::size_t k = 0; k < kReach && k < open_.size(); ++k) {
            const std::size_t index = open_.size() - 1 - k;
            if (open_[index].name != name) continue;
            const bool dropped = open_[index].dropped;
            popTo(index);
            return !dropped;
        }
        return true;
    }

    const QByteArray& in_;
    std::size_t max_;
    QByteArray out_;
    std::vector<Open> open_;
    int foreign_ = 0;
};

}  // namespace tessik::detail_html_tree

struct HtmlTree::Arena {
    tessik::detail_html_tree::Header* head = nullptr;

    static void* allocate(void* self, size_t size) {
        using namespace tessik::detail_html_tree;
        auto* arena = static_cast<Arena*>(self);
        auto* h = static_cast<Header*>(std::malloc(kHeaderSize + size));
        if (!h) std::abort();
        h->prev = nullptr;
        h->next = arena->head;
        if (arena->head) arena->head->prev = h;
        arena->head = h;
        return reinterpret_cast<char*>(h) + kHeaderSize;
    }

    static void deallocate(void* self, void* ptr) {
        using namespace tessik::detail_html_tree;
        if (!ptr) return;
        auto* arena = static_cast<Arena*>(self);
        auto* h = reinterpret_cast<Header*>(static_cast<char*>(ptr) - kHeaderSize);
        if (h->prev) h->prev->next = h->next;
        else arena->head = h->next;
        if (h->next) h->next->prev = h->prev;
        std::free(h);
    }

    ~Arena() {
        for (auto* h = head; h;) {
            auto* next = h->next;
            std::free(h);
            h = next;
        }
    }
};

HtmlTree::HtmlTree(const QByteArray& html, int maxDepth)
    : arena_(std::make_unique<Arena>()), source_(limitNesting(html, maxDepth)) {
    GumboOptions options = kGumboDefaultOptions;
    options.allocator = &Arena::allocate;
    options.deallocator = &Arena::deallocate;
    options.userdata = arena_.get();
    options.max_errors = 0;
    output_ = gumbo_parse_with_options(&options, source_.constData(), size_t(source_.size()));
    if (!output_) std::abort();
}

// The arena takes the whole tree at once.
HtmlTree::~HtmlTree() = default;

QByteArray HtmlTree::limitNesting(const QByteArray& html, int maxDepth) {
    return tessik::detail_html_tree::Limiter(html, maxDepth).run();
}
