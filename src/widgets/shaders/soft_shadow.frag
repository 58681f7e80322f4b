#version 440
// The soft shadow of a rounded box, worked out per pixel from the box's
// distance field instead of blurring an image: cheap to animate and to draw
// at any size.
layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;
layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec4 color;      // premultiplied by the item when set from QML as a color
    vec2 itemSize;
    vec4 box;        // x, y, width, height of the casting box inside the item
    float radius;
    float sigma;
};

float erfApprox(float x) {
    float x2 = x * x;
    float a = 0.147;
    float t = sqrt(1.0 - exp(-x2 * (1.2732395 + a * x2) / (1.0 + a * x2)));
    return x < 0.0 ? -t : t;
}

void main() {
    vec2 p = qt_TexCoord0 * itemSize;
    vec2 half_ = box.zw * 0.5;
    vec2 q = p - (box.xy + half_);
    float r = min(radius, min(half_.x, half_.y));
    vec2 d = abs(q) - half_ + vec2(r);
    float dist = length(max(d, 0.0)) + min(max(d.x, d.y), 0.0) - r;
    float cover = 0.5 * (1.0 - erfApprox(dist / (max(sigma, 0.001) * 1.4142136)));
    fragColor = color * cover * qt_Opacity;
}
