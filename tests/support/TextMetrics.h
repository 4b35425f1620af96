#pragma once
// Whether this platform draws text with a real font, so that what fits can
// be measured. Qt's offscreen platform on Windows brings no font of its own
// and draws every character as the same box; there, whether the texts fit
// is seen on the pictures of the windows platform instead.

#include <QFontMetrics>
#include <QGuiApplication>

namespace kestro::test {

inline bool TextCanBeMeasured() {
    const QFontMetrics metrics(QGuiApplication::font());
    return metrics.horizontalAdvance(QStringLiteral("iiii")) !=
           metrics.horizontalAdvance(QStringLiteral("MMMM"));
}

inline constexpr char kNoFontToMeasure[] =
    "this platform draws text without a font: every character is the same box";

}  // namespace kestro::test
