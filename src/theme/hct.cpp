#include "theme/hct.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace hct {
namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Vec3 kWhitePoint{95.047, 100.0, 108.883};

constexpr double kSrgbToXyz[3][3] = {
    {0.41233895, 0.35762064, 0.18051042},
    {0.2126, 0.7152, 0.0722},
    {0.01932141, 0.11916382, 0.95034478},
};

Vec3 mul(const double m[3][3], const Vec3& v) {
    return {m[0][0] * v[0] + m[0][1] * v[1] + m[0][2] * v[2], m[1][0] * v[0] + m[1][1] * v[1] + m[1][2] * v[2],
            m[2][0] * v[0] + m[2][1] * v[1] + m[2][2] * v[2]};
}

// XYZ to CAT16 cone responses and back.
constexpr double kXyzToCone[3][3] = {
    {0.401288, 0.650173, -0.051461},
    {-0.250268, 1.204414, 0.045854},
    {-0.002079, 0.048952, 0.953127},
};
constexpr double kConeToXyz[3][3] = {
    {1.86206786, -1.01125463, 0.14918677},
    {0.38752654, 0.62144744, -0.00897398},
    {-0.01584150, -0.03412294, 1.04996444},
};

double labF(double t) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    return t > e ? std::cbrt(t) : (kappa * t + 16.0) / 116.0;
}

double labInvf(double ft) {
    constexpr double e = 216.0 / 24389.0;
    constexpr double kappa = 24389.0 / 27.0;
    const double ft3 = ft * ft * ft;
    return ft3 > e ? ft3 : (116.0 * ft - 16.0) / kappa;
}

double lerp(double a, double b, double t) { return a + (b - a) * t; }

struct ViewingConditions {
    double n, aw, nbb, ncb, c, nc, fl, z;
    Vec3 rgbD;

    static const ViewingConditions& standard() {
        static const ViewingConditions vc = make();
        return vc;
    }

private:
    static ViewingConditions make() {
        const double adaptingLuminance = (200.0 / kPi) * yFromLstar(50.0) / 100.0;
        const double backgroundLstar = 50.0;
        const double surround = 2.0;
        const Vec3 w = mul(kXyzToCone, kWhitePoint);
        const double f = 0.8 + surround / 10.0;
        const double c = f >= 0.9 ? lerp(0.59, 0.69, (f - 0.9) * 10.0) : lerp(0.525, 0.59, (f - 0.8) * 10.0);
        double d = f * (1.0 - (1.0 / 3.6) * std::exp((-adaptingLuminance - 42.0) / 92.0));
        d = std::clamp(d, 0.0, 1.0);
        ViewingConditions vc{};
        vc.nc = f;
        vc.c = c;
        for (int i = 0; i < 3; ++i) vc.rgbD[i] = d * (100.0 / w[i]) + 1.0 - d;
        const double k = 1.0 / (5.0 * adaptingLuminance + 1.0);
        const double k4 = k * k * k * k;
        const double k4f = 1.0 - k4;
        vc.fl = k4 * adaptingLuminance + 0.1 * k4f * k4f * std::cbrt(5.0 * adaptingLuminance);
        vc.n = yFromLstar(backgroundLstar) / kWhitePoint[1];
        vc.z = 1.48 + std::sqrt(vc.n);
        vc.nbb = 0.725 / std::pow(vc.n, 0.2);
        vc.ncb = vc.nbb;
        Vec3 rgbA;
        for (int i = 0; i < 3; ++i) {
            const double af = std::pow(vc.fl * vc.rgbD[i] * w[i] / 100.0, 0.42);
            rgbA[i] = 400.0 * af / (af + 27.13);
        }
        vc.aw = (2.0 * rgbA[0] + rgbA[1] + 0.05 * rgbA[2]) * vc.nbb;
        return vc;
    }
};

Cam16 cam16FromXyz(const Vec3& xyz) {
    const ViewingConditions& vc = ViewingConditions::standard();
    const Vec3 cone = mul(kXyzToCone, xyz);
    Vec3 adapted;
    for (int i = 0; i < 3; ++i) {
        const double d = vc.rgbD[i] * cone[i];
        const double af = std::pow(vc.fl * std::abs(d) / 100.0, 0.42);
        adapted[i] = (d < 0 ? -1.0 : d > 0 ? 1.0 : 0.0) * 400.0 * af / (af + 27.13);
    }
    const double a = (11.0 * adapted[0] - 12.0 * adapted[1] + adapted[2]) / 11.0;
    const double b = (adapted[0] + adapted[1] - 2.0 * adapted[2]) / 9.0;
    const double u = (20.0 * adapted[0] + 20.0 * adapted[1] + 21.0 * adapted[2]) / 20.0;
    const double p2 = (40.0 * adapted[0] + 20.0 * adapted[1] + adapted[2]) / 20.0;
    const double hue = sanitizeDegrees(std::atan2(b, a) * 180.0 / kPi);
    const double ac = p2 * vc.nbb;
    const double j = 100.0 * std::pow(ac / vc.aw, vc.c * vc.z);
    const double huePrime = hue < 20.14 ? hue + 360.0 : hue;
    const double eHue = 0.25 * (std::cos(huePrime * kPi / 180.0 + 2.0) + 3.8);
    const double p1 = 50000.0 / 13.0 * eHue * vc.nc * vc.ncb;
    const double t = p1 * std::hypot(a, b) / (u + 0.305);
    const double alpha = std::pow(t, 0.9) * std::pow(1.64 - std::pow(0.29, vc.n), 0.73);
    Cam16 out;
    out.hue = hue;
    out.j = j;
    out.chroma = alpha * std::sqrt(j / 100.0);
    return out;
}

constexpr double kXyzToSrgb[3][3] = {
    {3.2413774792388685, -1.5376652402851851, -0.49885366846268053},
    {-0.9691452513005321, 1.8758853451067872, 0.04156585616912061},
    {0.05562093689691305, -0.20395524564742123, 1.0571799111220335},
};

// The colour of luminance y on the edge of the sRGB cube whose CAM16 hue is
// the one asked for: where chroma runs out at that hue and tone.
Vec3 gamutBoundary(double y, double hue) {
    // Corners of the polygon where the plane of luminance y cuts the cube.
    const Vec3 weights{0.2126, 0.7152, 0.0722};
    std::vector<Vec3> points;
    for (int axis = 0; axis < 3; ++axis) {
        const int o1 = (axis + 1) % 3;
        const int o2 = (axis + 2) % 3;
        for (double v1 : {0.0, 100.0}) {
            for (double v2 : {0.0, 100.0}) {
                const double rest = y - weights[o1] * v1 - weights[o2] * v2;
                const double v = rest / weights[axis];
                if (v < 0.0 || v > 100.0) continue;
                Vec3 p;
                p[axis] = v;
                p[o1] = v1;
                p[o2] = v2;
                points.push_back(p);
            }
        }
    }
    // Order the corners around the grey axis.
    const Vec3 grey{y, y, y};
    auto angleOf = [&](const Vec3& p) {
        const double u = (p[0] - grey[0]) - (p[1] - grey[1]);
        const double v = (p[0] - grey[0]) + (p[1] - grey[1]) - 2.0 * (p[2] - grey[2]);
        return std::atan2(v, u * std::sqrt(3.0));
    };
    std::sort(points.begin(), points.end(), [&](const Vec3& a, const Vec3& b) { return angleOf(a) < angleOf(b); });
    points.erase(std::unique(points.begin(), points.end(),
                             [](const Vec3& a, const Vec3& b) {
                                 return std::abs(a[0] - b[0]) < 1e-9 && std::abs(a[1] - b[1]) < 1e-9 &&
                                        std::abs(a[2] - b[2]) < 1e-9;
                             }),
                 points.end());
    const size_t n = points.size();
    if (n == 0) return grey;
    std::vector<double> hues(n);
    for (size_t i = 0; i < n; ++i) hues[i] = Cam16::fromLinrgb(points[i]).hue;
    // Walk the corners in the direction in which hue grows: near white the
    // grey itself has a hue, so one edge may sweep more than half the circle.
    double turn = 0.0;
    for (size_t i = 0; i < n; ++i) turn += sanitizeDegrees(hues[(i + 1) % n] - hues[i]);
    if (std::abs(turn - 360.0) > 1e-6) {
        std::reverse(points.begin(), points.end());
        std::reverse(hues.begin(), hues.end());
    }
    for (size_t i = 0; i < n; ++i) {
        const Vec3& a = points[i];
        const Vec3& b = points[(i + 1) % n];
        const double span = sanitizeDegrees(hues[(i + 1) % n] - hues[i]);
        const double want = sanitizeDegrees(hue - hues[i]);
        if (want > span) continue;
        // Hue runs monotonically along an edge: bisect for the exact one.
        double lo = 0.0, hi = 1.0;
        for (int iter = 0; iter < 60; ++iter) {
            const double mid = (lo + hi) / 2.0;
            const Vec3 p{a[0] + (b[0] - a[0]) * mid, a[1] + (b[1] - a[1]) * mid, a[2] + (b[2] - a[2]) * mid};
            const double d = sanitizeDegrees(Cam16::fromLinrgb(p).hue - hues[i]);
            if (d < want) {
                lo = mid;
            } else {
                hi = mid;
            }
        }
        const double t = (lo + hi) / 2.0;
        return {a[0] + (b[0] - a[0]) * t, a[1] + (b[1] - a[1]) * t, a[2] + (b[2] - a[2]) * t};
    }
    return grey;
}

}  // namespace

double linearized(int channel) {
    const double n = channel / 255.0;
    if (n <= 0.040449936) return n / 12.92 * 100.0;
    return std::pow((n + 0.055) / 1.055, 2.4) * 100.0;
}

int delinearized(double linear) {
    const double n = linear / 100.0;
    double d;
    if (n <= 0.0031308) {
        d = n * 12.92;
    } else {
        d = 1.055 * std::pow(n, 1.0 / 2.4) - 0.055;
    }
    return std::clamp(static_cast<int>(std::round(d * 255.0)), 0, 255);
}

double yFromLstar(double lstar) { return 100.0 * labInvf((lstar + 16.0) / 116.0); }

double lstarFromY(double y) { return labF(y / 100.0) * 116.0 - 16.0; }

Vec3 xyzFromArgb(QRgb argb) {
    return mul(kSrgbToXyz, Vec3{linearized(qRed(argb)), linearized(qGreen(argb)), linearized(qBlue(argb))});
}

double lstarFromArgb(QRgb argb) { return lstarFromY(xyzFromArgb(argb)[1]); }

QRgb argbFromLstar(double lstar) {
    const int c = delinearized(yFromLstar(lstar));
    return qRgb(c, c, c);
}

QRgb argbFromLinrgb(const Vec3& linrgb) {
    return qRgb(delinearized(linrgb[0]), delinearized(linrgb[1]), delinearized(linrgb[2]));
}

double sanitizeDegrees(double degrees) {
    degrees = std::fmod(degrees, 360.0);
    if (degrees < 0) degrees += 360.0;
    return degrees;
}

Lab labFromArgb(QRgb argb) {
    const Vec3 xyz = xyzFromArgb(argb);
    const double fx = labF(xyz[0] / kWhitePoint[0]);
    const double fy = labF(xyz[1] / kWhitePoint[1]);
    const double fz = labF(xyz[2] / kWhitePoint[2]);
    return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

Cam16 Cam16::fromArgb(QRgb argb) { return cam16FromXyz(xyzFromArgb(argb)); }

Cam16 Cam16::fromLinrgb(const Vec3& linrgb) { return cam16FromXyz(mul(kSrgbToXyz, linrgb)); }

Vec3 Cam16::xyzFromJch(double j, double chroma, double hue) {
    const ViewingConditions& vc = ViewingConditions::standard();
    const double alpha = (chroma == 0.0 || j == 0.0) ? 0.0 : chroma / std::sqrt(j / 100.0);
    const double t = std::pow(alpha / std::pow(1.64 - std::pow(0.29, vc.n), 0.73), 1.0 / 0.9);
    const double hRad = hue * kPi / 180.0;
    const double eHue = 0.25 * (std::cos(hRad + 2.0) + 3.8);
    const double ac = vc.aw * std::pow(j / 100.0, 1.0 / vc.c / vc.z);
    const double p1 = eHue * (50000.0 / 13.0) * vc.nc * vc.ncb;
    const double p2 = ac / vc.nbb;
    const double hSin = std::sin(hRad);
    const double hCos = std::cos(hRad);
    const double gamma = 23.0 * (p2 + 0.305) * t / (23.0 * p1 + 11.0 * t * hCos + 108.0 * t * hSin);
    const double a = gamma * hCos;
    const double b = gamma * hSin;
    const Vec3 adapted{(460.0 * p2 + 451.0 * a + 288.0 * b) / 1403.0, (460.0 * p2 - 891.0 * a - 261.0 * b) / 1403.0,
                       (460.0 * p2 - 220.0 * a - 6300.0 * b) / 1403.0};
    Vec3 cone;
    for (int i = 0; i < 3; ++i) {
        const double base = std::max(0.0, 27.13 * std::abs(adapted[i]) / (400.0 - std::abs(adapted[i])));
        const double c = (adapted[i] < 0 ? -1.0 : adapted[i] > 0 ? 1.0 : 0.0) * (100.0 / vc.fl) * std::pow(base, 1.0 / 0.42);
        cone[i] = c / vc.rgbD[i];
    }
    return mul(kConeToXyz, cone);
}

QRgb solveToArgb(double hue, double chroma, double tone) {
    if (chroma < 0.0001 || tone < 0.0001 || tone > 99.9999) return argbFromLstar(tone);
    hue = sanitizeDegrees(hue);
    const double y = yFromLstar(tone);
    // Newton's method on J, starting from Y growing about as J squared; a
    // result within 0.002 of the luminance is taken as it is.
    double j = std::sqrt(y) * 11.0;
    for (int iter = 0; iter < 8; ++iter) {
        const Vec3 lin = mul(kXyzToSrgb, Cam16::xyzFromJch(j, chroma, hue));
        const double fnj = 0.2126 * lin[0] + 0.7152 * lin[1] + 0.0722 * lin[2];
        if (fnj <= 0.0) break;
        if (std::abs(fnj - y) < 0.002) {
            if (lin[0] < 0.0 || lin[1] < 0.0 || lin[2] < 0.0) break;
            if (lin[0] > 100.01 || lin[1] > 100.01 || lin[2] > 100.01) break;
            return argbFromLinrgb(lin);
        }
        j -= (fnj - y) * j / (2.0 * fnj);
    }
    return argbFromLinrgb(gamutBoundary(y, hue));
}

Hct Hct::fromArgb(QRgb argb) {
    const Cam16 cam = Cam16::fromArgb(argb);
    Hct h;
    h.hue_ = cam.hue;
    h.chroma_ = cam.chroma;
    h.tone_ = lstarFromArgb(argb);
    h.argb_ = argb | 0xFF000000u;
    return h;
}

Hct Hct::from(double hue, double chroma, double tone) { return fromArgb(solveToArgb(hue, chroma, tone)); }

}  // namespace hct
