// Fonts as the label measures them, made once a thread and shared by every label painted on it:
// the metrics Qt gives for ToQtFont's font of a FontSpec, without a device, and the advances of
// texts in that font. Painting many labels in the same few fonts then builds each font and
// shapes each text once. What they answer is what Qt answered for exactly that font and text
// the first time; nothing is estimated or rounded.
//
// Each thread keeps its own fonts (Qt's font engines are the thread's too): at most
// kMeasuredFonts fonts and kMeasuredAdvances advances of each of the two forms, the oldest
// forgotten first, and no text longer than kLongestMeasuredText. A change of the font database
// (an application font added or removed) forgets them all, as Qt's own font cache does.
#pragma once

#include <QFontMetrics>
#include <QFontMetricsF>
#include <cstddef>
#include <memory>
#include <string_view>

#include "core/graphics/Picture.h"

namespace corvantile {

inline constexpr std::size_t kMeasuredFonts = 32;
inline constexpr std::size_t kMeasuredAdvances = 4096;
inline constexpr std::size_t kLongestMeasuredText = 1024;  // UTF-16 code units

namespace font_cache {
template <class Metrics>
struct Entry;
}

// A font measured in whole pixels: QFontMetrics(ToQtFont(font)). A handle to be used on the
// thread that made it; it stays valid after its thread has forgotten the font.
class MeasuredFont {
 public:
  explicit MeasuredFont(const FontSpec& font);

  const QFontMetrics& metrics() const;
  // metrics().horizontalAdvance(text)
  int advance(std::u16string_view text) const;

 private:
  std::shared_ptr<const font_cache::Entry<QFontMetrics>> entry_;
};

// A font measured in fractions of a pixel: QFontMetricsF(ToQtFont(font)), on the same terms.
class MeasuredFontF {
 public:
  explicit MeasuredFontF(const FontSpec& font);

  const QFontMetricsF& metrics() const;
  // TextAdvance(metrics(), text), the long-text rule included.
  double advance(std::u16string_view text) const;

 private:
  std::shared_ptr<const font_cache::Entry<QFontMetricsF>> entry_;
};

}  // namespace corvantile
