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
    Q_PROPERTY(int tab READ tab WRITE switchTab NOTIFY changed)
    Q_PROPERTY(bool introShown READ introShown NOTIFY changed)
    Q_PROPERTY(int linksSegment READ linksSegment NOTIFY changed)
public:
    // The drawer's tabs, 0 to 4, as the settings keep them.
    enum Tab { outlineTab = 0, propertiesTab = 1, linksTab = 2, templatesTab = 3, styleTab = 4 };
    Q_ENUM(Tab)
    static constexpr int kLastTab = styleTab;

    using QObject::QObject;

    bool isOpen() const { return open_; }
    int tab() const { return tab_; }
    // A tab of 0..4 other than the current one; anything else changes nothing.
    Q_INVOKABLE void switchTab(int tab);
    bool introShown() const { return introShown_; }
    // The segment the Links tab shows first.
    int linksSegment() const { return linksSegment_; }
    // Counts the openings on Links that ask for that segment (a badge's tap).
    int linksRequests() const { return linksRequests_; }
    // From the stored settings, before anyone listens: the tab clamped, the
    // open flag untouched, no notification.
    void initFromSettings(bool introShown, int lastTab);
    // The edge handle finished its introduction; once only.
    void markIntroShown();

    Q_INVOKABLE void toggle();
    // On its current tab when none is given; notifies even when already open.
    void open(std::optional<int> tab = std::nullopt);
    Q_INVOKABLE void openOnCurrentTab() { open(); }
    Q_INVOKABLE void openOn(int tab) { open(tab); }
    Q_INVOKABLE void close();
    Q_INVOKABLE void openProperties() { open(propertiesTab); }
    // On Links, its first segment, with one notification.
    Q_INVOKABLE void openLinks();

    // Under this width the drawer fills the pane.
    static constexpr double kNarrowWidth = 500;
    // The pane's width after a layout: an open toolbox closes when the pane
    // narrows past 500, so a shrinking window gives the page back; one the
    // user opens in a narrow pane stays, filling it.
    Q_INVOKABLE void paneLaidOut(double width);

Q_SIGNALS:
    void changed();

private:
    bool open_ = false;
    int tab_ = outlineTab;
    bool introShown_ = false;
    int linksSegment_ = 0;
    int linksRequests_ = 0;
    double lastPaneWidth_ = -1;
};
