#include "core/label/FontCache.h"

#include <QGuiApplication>
#include <QString>
#include <QStringView>
#include <atomic>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <unordered_map>

#include "core/graphics/Render.h"

namespace corvantile {
namespace font_cache {

template <class Metrics>
struct Entry {
  FontSpec named;
  Metrics metrics;
  // Never given twice, so that the advances of a forgotten font are never taken for another's.
  uint64_t id;
};

namespace {

std::atomic<uint64_t> nextId{1};

struct AdvanceKey {
  uint64_t font;
  std::u16string text;
};
struct AdvanceView {
  uint64_t font;
  std::u16string_view text;
};
AdvanceView ViewOf(const AdvanceKey& key) {
  return {key.font, key.text};
}
AdvanceView ViewOf(const AdvanceView& key) {
  return key;
}

// Looked up by a view of the text, so that finding an advance copies nothing.
struct AdvanceHash {
  using is_transparent = void;
  template <class Key>
  std::size_t operator()(const Key& key) const noexcept {
    const AdvanceView view = ViewOf(key);
    return std::hash<std::u16string_view>{}(view.text) ^
           (std::hash<uint64_t>{}(view.font) * 0x9E3779B97F4A7C15ull);
  }
};
struct AdvanceEqual {
  using is_transparent = void;
  template <class A, class B>
  bool operator()(const A& a, const B& b) const noexcept {
    const AdvanceView x = ViewOf(a), y = ViewOf(b);
    return x.font == y.font && x.text == y.text;
  }
};

// One thread's fonts of one form and their advances, each table forgetting its oldest entry
// when full.
template <class Metrics, class Advance>
class ThreadFonts {
 public:
  std::shared_ptr<const Entry<Metrics>> font(const FontSpec& named) {
    Forget();
    for (auto it = fonts_.rbegin(); it != fonts_.rend(); ++it)
      if ((*it)->named == named) return *it;
    if (fonts_.size() >= kMeasuredFonts) fonts_.pop_front();
    fonts_.push_back(std::make_shared<const Entry<Metrics>>(
        Entry<Metrics>{named, Metrics(ToQtFont(named)), nextId.fetch_add(1)}));
    return fonts_.back();
  }

  // What measure(font.metrics, text) gives, remembered.
  template <class Measure>
  Advance advance(const Entry<Metrics>& font, std::u16string_view text, Measure&& measure) {
    if (text.size() > kLongestMeasuredText) return measure(font.metrics, text);
    Forget();
    if (auto found = advances_.find(AdvanceView{font.id, text}); found != advances_.end())
      return found->second;
    const Advance value = measure(font.metrics, text);
    if (advances_.size() >= kMeasuredAdvances) {
      advances_.erase(advances_.find(ViewOf(*order_.front())));
      order_.pop_front();
    }
    const auto placed = advances_.emplace(AdvanceKey{font.id, std::u16string(text)}, value);
    order_.push_back(&placed.first->first);  // nodes stay where they are until erased
    return value;
  }

 private:
  // Everything measured before the font database last changed.
  void Forget() {
    const uint64_t now = FontDatabaseGeneration();
    if (now == generation_) return;
    fonts_.clear();
    order_.clear();
    advances_.clear();
    generation_ = now;
  }

  uint64_t generation_ = 0;
  std::deque<std::shared_ptr<const Entry<Metrics>>> fonts_;  // the oldest first
  std::unordered_map<AdvanceKey, Advance, AdvanceHash, AdvanceEqual> advances_;
  std::deque<const AdvanceKey*> order_;  // the keys of advances_, the oldest first
};

ThreadFonts<QFontMetrics, int>& WholeFonts() {
  thread_local ThreadFonts<QFontMetrics, int> fonts;
  return fonts;
}

ThreadFonts<QFontMetricsF, double>& FractionalFonts() {
  thread_local ThreadFonts<QFontMetricsF, double> fonts;
  return fonts;
}

}  // namespace
}  // namespace font_cache

MeasuredFont::MeasuredFont(const FontSpec& font) : entry_(font_cache::WholeFonts().font(font)) {}

const QFontMetrics& MeasuredFont::metrics() const {
  return entry_->metrics;
}

int MeasuredFont::advance(std::u16string_view text) const {
  return font_cache::WholeFonts().advance(
      *entry_, text, [](const QFontMetrics& metrics, std::u16string_view t) {
        return metrics.horizontalAdvance(
            QString::fromUtf16(t.data(), static_cast<qsizetype>(t.size())));
      });
}

MeasuredFontF::MeasuredFontF(const FontSpec& font)
    : entry_(font_cache::FractionalFonts().font(font)) {}

const QFontMetricsF& MeasuredFontF::metrics() const {
  return entry_->metrics;
}

double MeasuredFontF::advance(std::u16string_view text) const {
  return font_cache::FractionalFonts().advance(
      *entry_, text, [](const QFontMetricsF& metrics, std::u16string_view t) {
        return TextAdvance(metrics, QStringView(t.data(), static_cast<qsizetype>(t.size())));
      });
}

}  // namespace corvantile
