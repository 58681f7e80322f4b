#include "theme/seed_scheme.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <optional>

namespace seed_scheme {

using hct::Hct;

TonalPalette TonalPalette::fromArgb(QRgb argb) {
    const Hct h = Hct::fromArgb(argb);
    return TonalPalette(h.hue(), h.chroma());
}

bool isDisliked(const Hct& h) {
    const bool hueBile = std::round(h.hue()) >= 90.0 && std::round(h.hue()) <= 111.0;
    const bool chromatic = std::round(h.chroma()) > 16.0;
    const bool dark = std::round(h.tone()) < 65.0;
    return hueBile && chromatic && dark;
}

Hct fixIfDisliked(const Hct& h) { return isDisliked(h) ? Hct::from(h.hue(), h.chroma(), 70.0) : h; }

// --- Colour temperature (warm oranges, cool blues), after Ou, Woodcock and Wright.

namespace {

double rawTemperature(const Hct& color) {
    const hct::Lab lab = hct::labFromArgb(color.toArgb());
    const double hue = hct::sanitizeDegrees(std::atan2(lab.b, lab.a) * 180.0 / 3.14159265358979323846);
    const double chroma = std::hypot(lab.a, lab.b);
    return -0.5 + 0.02 * std::pow(chroma, 1.07) * std::cos(hct::sanitizeDegrees(hue - 50.0) * 3.14159265358979323846 / 180.0);
}

int sanitizeDegreesInt(int degrees) {
    degrees %= 360;
    if (degrees < 0) degrees += 360;
    return degrees;
}

}  // namespace

std::vector<Hct> analogousColors(const Hct& input, int count, int divisions) {
    std::vector<Hct> byHue;
    byHue.reserve(361);
    for (int hue = 0; hue <= 360; ++hue) byHue.push_back(Hct::from(hue, input.chroma(), input.tone()));
    double coldest = rawTemperature(input);
    double warmest = coldest;
    for (const Hct& h : byHue) {
        const double t = rawTemperature(h);
        coldest = std::min(coldest, t);
        warmest = std::max(warmest, t);
    }
    const double range = warmest - coldest;
    auto relative = [&](const Hct& h) { return range == 0.0 ? 0.5 : (rawTemperature(h) - coldest) / range; };

    const int startHue = static_cast<int>(std::round(input.hue()));
    const Hct& start = byHue[startHue];
    double last = relative(start);
    std::vector<Hct> all{start};

    // Total change of warmth once around the circle, short of the last step
    // back to the start.
    double absoluteTotal = 0.0;
    for (int i = 0; i < 360; ++i) {
        const double t = relative(byHue[sanitizeDegreesInt(startHue + i)]);
        absoluteTotal += std::abs(t - last);
        last = t;
    }
    const double step = absoluteTotal / divisions;
    double total = 0.0;
    last = relative(start);
    int hueAddend = 1;
    while (static_cast<int>(all.size()) < divisions) {
        const Hct& h = byHue[sanitizeDegreesInt(startHue + hueAddend)];
        const double t = relative(h);
        total += std::abs(t - last);
        double desired = all.size() * step;
        bool satisfied = total >= desired;
        int indexAddend = 1;
        // One hue may stand for several evenly spaced steps.
        while (satisfied && static_cast<int>(all.size()) < divisions) {
            all.push_back(h);
            desired = (all.size() + indexAddend) * step;
            satisfied = total >= desired;
            ++indexAddend;
        }
        last = t;
        ++hueAddend;
        if (hueAddend > 360) {
            while (static_cast<int>(all.size()) < divisions) all.push_back(h);
            break;
        }
    }

    std::vector<Hct> answers{input};
    const int n = static_cast<int>(all.size());
    const int ccw = (count - 1) / 2;
    for (int i = 1; i <= ccw; ++i) {
        int index = ((-i) % n + n) % n;
        answers.insert(answers.begin(), all[index]);
    }
    const int cw = count - ccw - 1;
    for (int i = 1; i <= cw; ++i) answers.push_back(all[i % n]);
    return answers;
}

// --- Contrast of tones

double ratioOfTones(double a, double b) {
    const double ya = hct::yFromLstar(std::clamp(a, 0.0, 100.0));
    const double yb = hct::yFromLstar(std::clamp(b, 0.0, 100.0));
    return (std::max(ya, yb) + 5.0) / (std::min(ya, yb) + 5.0);
}

namespace {
double ratioOfYs(double y1, double y2) { return (std::max(y1, y2) + 5.0) / (std::min(y1, y2) + 5.0); }
}  // namespace

double lighterTone(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double darkY = hct::yFromLstar(tone);
    const double lightY = ratio * (darkY + 5.0) - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > 0.04) return -1.0;
    // A little past the exact tone, since rounding to sRGB may lose contrast.
    const double out = hct::lstarFromY(lightY) + 0.4;
    return (out < 0.0 || out > 100.0) ? -1.0 : out;
}

double darkerTone(double tone, double ratio) {
    if (tone < 0.0 || tone > 100.0) return -1.0;
    const double lightY = hct::yFromLstar(tone);
    const double darkY = (lightY + 5.0) / ratio - 5.0;
    const double real = ratioOfYs(lightY, darkY);
    if (real < ratio && std::abs(real - ratio) > 0.04) return -1.0;
    const double out = hct::lstarFromY(darkY) - 0.4;
    return (out < 0.0 || out > 100.0) ? -1.0 : out;
}

// --- Roles

namespace {

bool prefersLightForeground(double tone) { return std::round(tone) < 60.0; }

double foregroundTone(double bgTone, double ratio) {
    double lighter = lighterTone(bgTone, ratio);
    if (lighter < 0) lighter = 100.0;
    double darker = darkerTone(bgTone, ratio);
    if (darker < 0) darker = 0.0;
    const double lighterRatio = ratioOfTones(lighter, bgTone);
    const double darkerRatio = ratioOfTones(darker, bgTone);
    if (prefersLightForeground(bgTone)) {
        const bool negligible =
            std::abs(lighterRatio - darkerRatio) < 0.1 && lighterRatio < ratio && darkerRatio < ratio;
        return (lighterRatio >= ratio || lighterRatio >= darkerRatio || negligible) ? lighter : darker;
    }
    return (darkerRatio >= ratio || darkerRatio >= lighterRatio) ? darker : lighter;
}

struct Scheme {
    bool dark = false;
    Hct source;
    TonalPalette primary, secondary, tertiary, neutral, neutralVariant, error;
};

enum class Polarity { nearer, lighter };

struct Role;
using RoleRef = const Role*;

struct DeltaPair {
    RoleRef a;
    RoleRef b;
    double delta;
    Polarity polarity;
    bool stayTogether;
};

struct Role {
    const char* name;
    std::function<const TonalPalette&(const Scheme&)> palette;
    std::function<double(const Scheme&)> tone;
    bool isBackground = false;
    std::function<RoleRef(const Scheme&)> background{};
    RoleRef secondBackground = nullptr;
    double ratio = 1.0;  // contrast wanted against the background, at standard contrast
    std::function<DeltaPair()> pair{};

    double toneIn(const Scheme& s) const;
};

double Role::toneIn(const Scheme& s) const {
    if (pair) {
        const DeltaPair p = pair();
        const double bgTone = background(s)->toneIn(s);
        const bool aIsNearer = p.polarity == Polarity::nearer || (p.polarity == Polarity::lighter && !s.dark);
        const Role& nearer = aIsNearer ? *p.a : *p.b;
        const Role& farther = aIsNearer ? *p.b : *p.a;
        const bool amNearer = this == &nearer;
        const double dir = s.dark ? 1.0 : -1.0;
        double n = nearer.tone(s);
        if (ratioOfTones(bgTone, n) < nearer.ratio) n = foregroundTone(bgTone, nearer.ratio);
        double f = farther.tone(s);
        if (ratioOfTones(bgTone, f) < farther.ratio) f = foregroundTone(bgTone, farther.ratio);
        if ((f - n) * dir < p.delta) {
            f = std::clamp(n + p.delta * dir, 0.0, 100.0);
            if ((f - n) * dir < p.delta) n = std::clamp(f - p.delta * dir, 0.0, 100.0);
        }
        // Tones 50 to 59 contrast poorly with both black and white.
        if (50.0 <= n && n < 60.0) {
            if (dir > 0) {
                n = 60.0;
                f = std::max(f, n + p.delta * dir);
            } else {
                n = 49.0;
                f = std::min(f, n + p.delta * dir);
            }
        } else if (50.0 <= f && f < 60.0) {
            if (p.stayTogether) {
                if (dir > 0) {
                    n = 60.0;
                    f = std::max(f, n + p.delta * dir);
                } else {
                    n = 49.0;
                    f = std::min(f, n + p.delta * dir);
                }
            } else {
                f = dir > 0 ? 60.0 : 49.0;
            }
        }
        return amNearer ? n : f;
    }

    double answer = tone(s);
    if (!background) return answer;
    const double bgTone = background(s)->toneIn(s);
    if (ratioOfTones(bgTone, answer) < ratio) answer = foregroundTone(bgTone, ratio);
    if (isBackground && 50.0 <= answer && answer < 60.0) answer = ratioOfTones(49.0, bgTone) >= ratio ? 49.0 : 60.0;
    if (secondBackground) {
        const double bg1 = bgTone;
        const double bg2 = secondBackground->toneIn(s);
        const double upper = std::max(bg1, bg2);
        const double lower = std::min(bg1, bg2);
        if (ratioOfTones(upper, answer) >= ratio && ratioOfTones(lower, answer) >= ratio) return answer;
        const double light = lighterTone(upper, ratio);
        const double dark = darkerTone(lower, ratio);
        int available = 0;
        double only = 0;
        if (light != -1.0) {
            ++available;
            only = light;
        }
        if (dark != -1.0) {
            ++available;
            only = dark;
        }
        if (prefersLightForeground(bg1) || prefersLightForeground(bg2)) return light < 0 ? 100.0 : light;
        if (available == 1) return only;
        return dark < 0 ? 0.0 : dark;
    }
    return answer;
}

double findDesiredChromaByTone(double hue, double chroma, double tone, bool byDecreasingTone) {
    double answer = tone;
    Hct closest = Hct::from(hue, chroma, tone);
    if (closest.chroma() < chroma) {
        double peak = closest.chroma();
        while (closest.chroma() < chroma) {
            answer += byDecreasingTone ? -1.0 : 1.0;
            const Hct candidate = Hct::from(hue, chroma, answer);
            if (peak > candidate.chroma()) break;
            if (std::abs(candidate.chroma() - chroma) < 0.4) break;
            if (std::abs(candidate.chroma() - chroma) < std::abs(closest.chroma() - chroma)) closest = candidate;
            peak = std::max(peak, candidate.chroma());
        }
    }
    return answer;
}

#define PAL(member) [](const Scheme& s) -> const TonalPalette& { return s.member; }
#define TONE(darkTone, lightTone) [](const Scheme& s) { return s.dark ? double(darkTone) : double(lightTone); }
#define ON(role) [](const Scheme&) -> RoleRef { return &role; }

extern const Role surfaceDim, surfaceBright, inverseSurface;
RoleRef highestSurface(const Scheme& s) { return s.dark ? &surfaceBright : &surfaceDim; }

const Role surface{"surface", PAL(neutral), TONE(6, 98), true};
const Role surfaceDim{"surfaceDim", PAL(neutral), TONE(6, 87), true};
const Role surfaceBright{"surfaceBright", PAL(neutral), TONE(24, 98), true};
const Role surfaceContainerLowest{"surfaceContainerLowest", PAL(neutral), TONE(4, 100), true};
const Role surfaceContainerLow{"surfaceContainerLow", PAL(neutral), TONE(10, 96), true};
const Role surfaceContainer{"surfaceContainer", PAL(neutral), TONE(12, 94), true};
const Role surfaceContainerHigh{"surfaceContainerHigh", PAL(neutral), TONE(17, 92), true};
const Role surfaceContainerHighest{"surfaceContainerHighest", PAL(neutral), TONE(22, 90), true};
const Role onSurface{"onSurface", PAL(neutral), TONE(90, 10), false, highestSurface, nullptr, 4.5};
const Role surfaceVariant{"surfaceVariant", PAL(neutralVariant), TONE(30, 90), true};
const Role onSurfaceVariant{"onSurfaceVariant", PAL(neutralVariant), TONE(80, 30), false, highestSurface, nullptr, 4.5};
const Role inverseSurface{"inverseSurface", PAL(neutral), TONE(90, 20), false};
const Role inverseOnSurface{"inverseOnSurface", PAL(neutral), TONE(20, 95), false, ON(inverseSurface), nullptr, 4.5};
const Role outline{"outline", PAL(neutralVariant), TONE(60, 50), false, highestSurface, nullptr, 3.0};
const Role outlineVariant{"outlineVariant", PAL(neutralVariant), TONE(30, 80), false, highestSurface, nullptr, 1.0};
const Role shadow{"shadow", PAL(neutral), TONE(0, 0), false};
const Role scrim{"scrim", PAL(neutral), TONE(0, 0), false};
const Role surfaceTint{"surfaceTint", PAL(primary), TONE(80, 40), true};

// Accent groups: the content variant keeps the seed's own tone for the
// containers and picks their foregrounds by contrast with that tone, before
// the container is pushed away from its accent.
extern const Role primary, primaryContainer, secondary, secondaryContainer, tertiary, tertiaryContainer, error,
    errorContainer, primaryFixed, primaryFixedDim, secondaryFixed, secondaryFixedDim, tertiaryFixed, tertiaryFixedDim;

const Role primary{"primary", PAL(primary), TONE(80, 40), true, highestSurface, nullptr, 3.0,
                   [] { return DeltaPair{&primaryContainer, &primary, 10, Polarity::nearer, false}; }};
const Role onPrimary{"onPrimary", PAL(primary), TONE(20, 100), false, ON(primary), nullptr, 4.5};
const Role primaryContainer{"primaryContainer", PAL(primary), [](const Scheme& s) { return s.source.tone(); }, true,
                            highestSurface, nullptr, 1.0,
                            [] { return DeltaPair{&primaryContainer, &primary, 10, Polarity::nearer, false}; }};
const Role onPrimaryContainer{"onPrimaryContainer", PAL(primary),
                              [](const Scheme& s) { return foregroundTone(primaryContainer.tone(s), 4.5); }, false,
                              ON(primaryContainer), nullptr, 4.5};
const Role inversePrimary{"inversePrimary", PAL(primary), TONE(40, 80), false, ON(inverseSurface), nullptr, 3.0};

const Role secondary{"secondary", PAL(secondary), TONE(80, 40), true, highestSurface, nullptr, 3.0,
                     [] { return DeltaPair{&secondaryContainer, &secondary, 10, Polarity::nearer, false}; }};
const Role onSecondary{"onSecondary", PAL(secondary), TONE(20, 100), false, ON(secondary), nullptr, 4.5};
const Role secondaryContainer{
    "secondaryContainer", PAL(secondary),
    [](const Scheme& s) {
        return findDesiredChromaByTone(s.secondary.hue(), s.secondary.chroma(), s.dark ? 30.0 : 90.0, !s.dark);
    },
    true, highestSurface, nullptr, 1.0,
    [] { return DeltaPair{&secondaryContainer, &secondary, 10, Polarity::nearer, false}; }};
const Role onSecondaryContainer{"onSecondaryContainer", PAL(secondary),
                                [](const Scheme& s) { return foregroundTone(secondaryContainer.tone(s), 4.5); },
                                false, ON(secondaryContainer), nullptr, 4.5};

const Role tertiary{"tertiary", PAL(tertiary), TONE(80, 40), true, highestSurface, nullptr, 3.0,
                    [] { return DeltaPair{&tertiaryContainer, &tertiary, 10, Polarity::nearer, false}; }};
const Role onTertiary{"onTertiary", PAL(tertiary), TONE(20, 100), false, ON(tertiary), nullptr, 4.5};
const Role tertiaryContainer{
    "tertiaryContainer", PAL(tertiary),
    [](const Scheme& s) { return fixIfDisliked(s.tertiary.hctAt(s.source.tone())).tone(); }, true, highestSurface,
    nullptr, 1.0, [] { return DeltaPair{&tertiaryContainer, &tertiary, 10, Polarity::nearer, false}; }};
const Role onTertiaryContainer{"onTertiaryContainer", PAL(tertiary),
                               [](const Scheme& s) { return foregroundTone(tertiaryContainer.tone(s), 4.5); }, false,
                               ON(tertiaryContainer), nullptr, 4.5};

const Role error{"error", PAL(error), TONE(80, 40), true, highestSurface, nullptr, 3.0,
                 [] { return DeltaPair{&errorContainer, &error, 10, Polarity::nearer, false}; }};
const Role onError{"onError", PAL(error), TONE(20, 100), false, ON(error), nullptr, 4.5};
const Role errorContainer{"errorContainer", PAL(error), TONE(30, 90), true, highestSurface, nullptr, 1.0,
                          [] { return DeltaPair{&errorContainer, &error, 10, Polarity::nearer, false}; }};
const Role onErrorContainer{"onErrorContainer", PAL(error), TONE(90, 30), false, ON(errorContainer), nullptr, 4.5};

#define FIXED_GROUP(pal, fixed, fixedDim, onFixed, onFixedVariant)                                               \
    const Role fixed{#fixed, PAL(pal), TONE(90, 90), true, highestSurface, nullptr, 1.0,                            \
                     [] { return DeltaPair{&fixed, &fixedDim, 10, Polarity::lighter, true}; }};                     \
    const Role fixedDim{#fixedDim, PAL(pal), TONE(80, 80), true, highestSurface, nullptr, 1.0,                      \
                        [] { return DeltaPair{&fixed, &fixedDim, 10, Polarity::lighter, true}; }};                  \
    const Role onFixed{#onFixed, PAL(pal), TONE(10, 10), false, ON(fixedDim), &fixed, 4.5};                         \
    const Role onFixedVariant{#onFixedVariant, PAL(pal), TONE(30, 30), false, ON(fixedDim), &fixed, 3.0};

FIXED_GROUP(primary, primaryFixed, primaryFixedDim, onPrimaryFixed, onPrimaryFixedVariant)
FIXED_GROUP(secondary, secondaryFixed, secondaryFixedDim, onSecondaryFixed, onSecondaryFixedVariant)
FIXED_GROUP(tertiary, tertiaryFixed, tertiaryFixedDim, onTertiaryFixed, onTertiaryFixedVariant)

#undef FIXED_GROUP
#undef PAL
#undef TONE
#undef ON

QColor argbOf(const Role& role, const Scheme& s) { return QColor::fromRgba(role.palette(s).tone(role.toneIn(s))); }

}  // namespace

QRgb tertiarySourceOf(QRgb seed) { return fixIfDisliked(analogousColors(Hct::fromArgb(seed), 3, 6)[2]).toArgb(); }

std::optional<QRgb> knownTertiarySource(QRgb seed) {
    // The default seed's: every start asks for it before the settings are read.
    if (seed == 0xFF5B7553u) return 0xFF48757Cu;
    return std::nullopt;
}

namespace {

struct PrefetchedTertiary {
    std::mutex mutex;
    std::optional<QRgb> seed;
    std::shared_future<QRgb> source;
};

PrefetchedTertiary& prefetchedTertiary() {
    static PrefetchedTertiary prefetched;
    return prefetched;
}

QRgb tertiarySource(QRgb seed) {
    if (const std::optional<QRgb> known = knownTertiarySource(seed)) return *known;
    std::shared_future<QRgb> source;
    {
        PrefetchedTertiary& p = prefetchedTertiary();
        std::lock_guard lock(p.mutex);
        if (p.seed == seed) source = p.source;
    }
    return source.valid() ? source.get() : tertiarySourceOf(seed);
}

}  // namespace

void prefetch(QRgb seed) {
    if (knownTertiarySource(seed)) return;
    PrefetchedTertiary& p = prefetchedTertiary();
    std::lock_guard lock(p.mutex);
    if (p.seed == seed) return;
    p.seed = seed;
    p.source = std::async(std::launch::async, [seed] { return tertiarySourceOf(seed); }).share();
}

ColorScheme contentScheme(QRgb seed, Brightness brightness) {
    Scheme s;
    s.dark = brightness == Brightness::dark;
    s.source = Hct::fromArgb(seed);
    const double hue = s.source.hue();
    const double chroma = s.source.chroma();
    s.primary = TonalPalette(hue, chroma);
    s.secondary = TonalPalette(hue, std::max(chroma - 32.0, chroma * 0.5));
    s.tertiary = TonalPalette::fromArgb(tertiarySource(seed));
    s.neutral = TonalPalette(hue, chroma / 8.0);
    s.neutralVariant = TonalPalette(hue, chroma / 8.0 + 4.0);
    s.error = TonalPalette(25.0, 84.0);

    ColorScheme out;
    out.brightness = brightness;
#define TESSIK_FILL_ROLE(name) out.name = argbOf(name, s);
    TESSIK_COLOR_ROLES(TESSIK_FILL_ROLE)
#undef TESSIK_FILL_ROLE
    return out;
}

}  // namespace seed_scheme
