#pragma once
// The XML of a Word or PowerPoint part as a flat list of nodes in document
// order, built without recursion: a node's descendants are the nodes after it
// up to its `end`, so every search is a plain scan and a tree of any depth is
// freed at once, so nesting of any depth costs no stack. Names are kept as
// written (prefix included);
// no namespace is resolved and no DTD is honoured beyond the reader's own
// limits on entity expansion.
#include <QtCore/QByteArray>
#include <QtCore/QList>
#include <QtCore/QString>

#include <optional>
#include <utility>
#include <vector>

class OoxmlTree {
public:
    struct Node {
        QString name;  // qualified; empty for text
        QList<std::pair<QString, QString>> attributes;
        QString text;  // of a text node
        int parent = -1;
        int end = 0;  // one past the last descendant
        bool isText() const { return name.isEmpty(); }
    };

    // Nothing when the text is not well-formed XML.
    static std::optional<OoxmlTree> parse(const QByteArray& xml);

    const Node& at(int i) const { return nodes_[std::size_t(i)]; }
    int size() const { return int(nodes_.size()); }
    // The document element, or -1.
    int root() const { return nodes_.empty() ? -1 : 0; }

    // Attribute by qualified name; empty when missing.
    QString attribute(int node, const QString& name) const;
    bool hasAttribute(int node, const QString& name) const;
    // Descendants of `node` with this qualified name, in document order.
    QList<int> descendants(int node, const QString& name) const;
    int firstDescendant(int node, const QString& name) const;  // -1 when none
    QList<int> children(int node) const;
    // The text of every text node below `node`, in order.
    QString text(int node) const;
    static QString localName(const QString& qualified);

private:
    std::vector<Node> nodes_;
};
