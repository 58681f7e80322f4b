#pragma once
// Hue, chroma and tone: CAM16 hue and chroma with CIE L* as tone. Tones map
// straight onto contrast, which is why the colour schemes are built here.
#include <QtGui/qrgb.h>

#include <array>

namespace hct {

using Vec3 = std::array<double, 3>;

// sRGB channel 0..255 to linear 0..100 and back (rounded, clamped).
double linearized(int channel);
int delinearized(double linear);

double yFromLstar(double lstar);
double lstarFromY(double y);
double lstarFromArgb(QRgb argb);
QRgb argbFromLstar(double lstar);
QRgb argbFromLinrgb(const Vec3& linrgb);
Vec3 xyzFromArgb(QRgb argb);

double sanitizeDegrees(double degrees);

// CIE L*a*b* under D65, used by the colour temperature model.
struct Lab {
    double l = 0, a = 0, b = 0;
};
Lab labFromArgb(QRgb argb);

// CAM16 under the default viewing conditions (D65, adapting luminance from
// L* 50 at 200 lux / pi, background L* 50, average surround).
struct Cam16 {
    double hue = 0;
    double chroma = 0;
    double j = 0;

    static Cam16 fromArgb(QRgb argb);
    static Cam16 fromLinrgb(const Vec3& linrgb);
    // XYZ of the colour with this J, chroma and hue.
    static Vec3 xyzFromJch(double j, double chroma, double hue);
};

// The sRGB colour with the given hue and tone and the chroma closest to the
// one asked for (lower when the gamut has no more at that hue and tone).
QRgb solveToArgb(double hue, double chroma, double tone);

class Hct {
public:
    Hct() = default;
    static Hct fromArgb(QRgb argb);
    static Hct from(double hue, double chroma, double tone);

    double hue() const { return hue_; }
    double chroma() const { return chroma_; }
    double tone() const { return tone_; }
    QRgb toArgb() const { return argb_; }

private:
    double hue_ = 0;
    double chroma_ = 0;
    double tone_ = 0;
    QRgb argb_ = 0xFF000000;
};

}  // namespace hct
