#pragma once
// The catalogue in force for this window process. A window's build stores
// its catalogue with `init`; every bilingual text then follows `current`.
#include "l10n/app_localizations.h"

#include <memory>
#include <stdexcept>

class S {
public:
    S() = delete;

    // Stores the window's catalogue. Null (no catalogue could be loaded)
    // keeps the previous one and says so in the debug log.
    static void init(std::shared_ptr<const AppLocalizations> catalogue, const QString& localeName = {});

    // The stored catalogue. Throws std::runtime_error when no window has
    // stored one yet.
    static std::shared_ptr<const AppLocalizations> current();

    // Whether a catalogue is stored, and whether it is the Chinese one.
    static bool hasCurrent();
    static bool currentIsChinese();

    // The catalogue of the "locale" setting, by the resolution rule shared by
    // every window ("system" follows the operating system), stored in `S`.
    static std::shared_ptr<const AppLocalizations> initFromSetting(const QString& localeSetting);

    // Tests only: forget the stored catalogue.
    static void resetForTesting();
};
