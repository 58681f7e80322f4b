#include "import/ooxml_tree.h"

#include <QtCore/QXmlStreamReader>

std::optional<OoxmlTree> OoxmlTree::parse(const QByteArray& xml) {
    OoxmlTree tree;
    QXmlStreamReader reader(xml);
    reader.setNamespaceProcessing(false);
    std::vector<int> open;  // indices of the elements still open
    auto addText = [&tree, &open](const QString& text) {
        if (open.empty() || text.isEmpty()) return;
        // Adjacent text (a deep element's, character data) joins one node.
        Node& last = tree.nodes_.back();
        if (last.isText() && last.parent == open.back()) {
            last.text += text;
            return;
        }
        Node node;
        node.text = text;
        node.parent = open.back();
        node.end = int(tree.nodes_.size()) + 1;
        tree.nodes_.push_back(std::move(node));
    };
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement: {
            Node node;
            node.name = reader.qualifiedName().toString();
            const QXmlStreamAttributes attrs = reader.attributes();
            node.attributes.reserve(attrs.size());
            for (const QXmlStreamAttribute& a : attrs)
                node.attributes.append({a.qualifiedName().toString(), a.value().toString()});
            node.parent = open.empty() ? -1 : open.back();
            open.push_back(int(tree.nodes_.size()));
            tree.nodes_.push_back(std::move(node));
            break;
        }
        case QXmlStreamReader::EndElement:
            if (!open.empty()) {
                tree.nodes_[std::size_t(open.back())].end = int(tree.nodes_.size());
                open.pop_back();
            }
            break;
        case QXmlStreamReader::Characters:
            addText(reader.text().toString());
            break;
        default:
            break;
        }
    }
    if (reader.hasError() || tree.nodes_.empty()) return std::nullopt;
    return tree;
}

QString OoxmlTree::attribute(int node, const QString& name) const {
    for (const auto& [key, value] : at(node).attributes)
        if (key == name) return value;
    return {};
}

bool OoxmlTree::hasAttribute(int node, const QString& name) const {
    for (const auto& a : at(node).attributes)
        if (a.first == name) return true;
    return false;
}

QList<int> OoxmlTree::descendants(int node, const QString& name) const {
    QList<int> out;
    for (int i = node + 1; i < at(node).end; ++i)
        if (nodes_[std::size_t(i)].name == name) out << i;
    return out;
}

int OoxmlTree::firstDescendant(int node, const QString& name) const {
    for (int i = node + 1; i < at(node).end; ++i)
        if (nodes_[std::size_t(i)].name == name) return i;
    return -1;
}

QList<int> OoxmlTree::children(int node) const {
    QList<int> out;
    for (int i = node + 1; i < at(node).end; i = at(i).end) out << i;
    return out;
}

QString OoxmlTree::text(int node) const {
    QString out;
    for (int i = node + 1; i < at(node).end; ++i)
        if (nodes_[std::size_t(i)].isText()) out += nodes_[std::size_t(i)].text;
    return out;
}

QString OoxmlTree::localName(const QString& qualified) {
    const qsizetype colon = qualified.indexOf(u':');
    return colon < 0 ? qualified : qualified.mid(colon + 1);
}
