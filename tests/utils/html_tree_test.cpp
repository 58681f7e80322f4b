// Outside HTML under the nesting limit: which tags are left out, and that
// ordinary markup (lists without end tags, void elements, quoted ">", script
// text, drawings) never counts as deep.
#include "utils/html_tree.h"

#include <QtCore/QList>

#include <gtest/gtest.h>

namespace html_tree_test {

QByteArray repeated(const QByteArray& piece, int times) {
    QByteArray out;
    for (int i = 0; i < times; ++i) out += piece;
    return out;
}

int deepestElement(const GumboNode* root) {
    int deepest = 0;
    std::vector<std::pair<const GumboNode*, int>> stack{{root, 0}};
    while (!stack.empty()) {
        const auto [n, d] = stack.back();
        stack.pop_back();
        if (n->type != GUMBO_NODE_ELEMENT) continue;
        deepest = std::max(deepest, d);
        for (unsigned i = 0; i < n->v.element.children.length; ++i)
            stack.emplace_back(static_cast<const GumboNode*>(n->v.element.children.data[i]), d + 1);
    }
    return deepest;
}

TEST(HtmlTree, TagsPastTheLimitAreLeftOutAndTheirContentKept) {
    struct Case {
        const char* name;
        QByteArray html;
        int maxDepth;
        QByteArray limited;
    };
    const QList<Case> cases = {
        {"the third div", "<div><div><div>x</div>y</div></div>", 2, "<div><div>xy</div></div>"},
        {"everything past the limit", "<div><b><i><u>x</u></i></b></div>", 1, "<div>x</div>"},
        {"a quoted > in an attribute", "<div title='a>b'><div>x</div></div>", 1, "<div title='a>b'>x</div>"},
        {"items without end tags close each other", "<ul><li>a<li>b<li>c<li>d</ul>", 2,
         "<ul><li>a<li>b<li>c<li>d</ul>"},
        {"paragraphs too", "<p>a<p>b<p>c<div>d</div>", 1, "<p>a<p>b<p>c<div>d</div>"},
        {"cells and rows", "<table><tr><td>a<td>b<tr><td>c</table>", 4, "<table><tr><td>a<td>b<tr><td>c</table>"},
        {"void elements", "<div><br><img src=x><hr><input></div>", 1, "<div><br><img src=x><hr><input></div>"},
        {"self-closed parts of a drawing", "<svg><path/><path/><circle/></svg>", 1, "<svg><path/><path/><circle/></svg>"},
        {"script text is not markup", "<div><script>if (a<b) x = '<div>';</script>y</div>", 1,
         "<div><script>if (a<b) x = '<div>';</script>y</div>"},
        {"comments", "<div><!-- <div><div> --></div>", 1, "<div><!-- <div><div> --></div>"},
        {"an end tag misnested a little", "<div><b><i>x</b>y</div><div>z</div>", 3,
         "<div><b><i>x</b>y</div><div>z</div>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HtmlTree::limitNesting(c.html, c.maxDepth), c.limited);
    }
}

TEST(HtmlTree, AHundredThousandNestedElementsParseShallow) {
    for (const QByteArray& open : {QByteArray("<div>"), QByteArray("<ul><li>"), QByteArray("<table><tr><td>"),
                                   QByteArray("<span>"), QByteArray("<blockquote>")}) {
        SCOPED_TRACE(open.constData());
        const HtmlTree tree(repeated(open, 100'000) + "deep");
        // html, body, and the table's implied sections.
        EXPECT_LE(deepestElement(tree.root()), HtmlTree::kMaxDepth + 4);
        EXPECT_GE(deepestElement(tree.root()), HtmlTree::kMaxDepth - 4);
    }
}

}  // namespace html_tree_test
