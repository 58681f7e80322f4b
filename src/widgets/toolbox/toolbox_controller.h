#pragma once
// Open state and selected tab of a pane's toolbox drawer. The pane owns one;
// its edge handle, keys and header badges open and close it.
#include <QtCore/QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

class ToolboxController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Owned by the editor pane")
    Q_PROPERTY(bool isOpen READ isOpen NOTIFY changed)
    Q_PROPERTY(int tab READ tab WRITE setTab NOTIFY changed)
    Q_PROPERTY(bool introShown READ introShown NOTIFY changed)
public:
    // The drawer's tabs, 0 to 4, as the settings keep them.
    enum Tab { outlineTab = 0, propertiesTab = 1, linksTab = 2, templatesTab = 3, styleTab = 4 };
    Q_ENUM(Tab)
    static constexpr int kLastTab = styleTab;

    using QObject::QObject;

    bool isOpen() const { return open_; }
    int tab() const { return tab_; }
    void setTab(int tab);
    bool introShown() const { return introShown_; }
    // From the stored settings; an out-of-range tab is clamped.
    void initFromSettings(bool introShown, int lastTab);
    // The edge handle finished its introduction; once only.
    void markIntroShown();

    Q_INVOKABLE void toggle();
    // On its current tab when none is given.
    void open(std::optional<int> tab = std::nullopt);
    Q_INVOKABLE void openOnCurrentTab() { open(); }
    Q_INVOKABLE void close();
    Q_INVOKABLE void openProperties() { open(propertiesTab); }
    Q_INVOKABLE void openLinks() { open(linksTab); }

Q_SIGNALS:
    void changed();

private:
    bool open_ = false;
    int tab_ = outlineTab;
    bool introShown_ = false;
};
