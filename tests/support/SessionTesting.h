// Helpers for tests that drive a label session as a headless host makes it: no installed
// printers, no user, and jobs kept in memory.
#pragma once

#include <QImage>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/Codec.h"
#include "core/graphics/Render.h"
#include "core/session/LabelSession.h"

namespace corvantile::testing {

// Sinks that keep the bytes of every job, whatever its destination.
class MemorySinks final : public OutputSinks {
 public:
  std::vector<std::string> jobs;

  std::unique_ptr<OutputSink> Open(Destination, const std::string&, TErrorInfo&) override {
    jobs.emplace_back();
    return std::make_unique<Sink>(jobs.back());
  }

 private:
  class Sink final : public OutputSink {
   public:
    explicit Sink(std::string& bytes) : bytes_(bytes) {}
    bool Send(const RepeatedBytes& job, const Announce& announce) override {
      announce(", destination : memory");
      return job.forEachPiece([&](std::string_view piece) {
        bytes_.append(piece);
        return true;
      });
    }

   private:
    std::string& bytes_;
  };
};

struct SessionHost {
  MemorySinks sinks;
  DefaultAnswers answers;
};

// A label session without installed printers, its error state cleared after it was made (as
// the interface's members that clear first find it).
class TestLabel : private SessionHost, public LabelSession {
 public:
  TestLabel()
      : LabelSession(
            SessionServices{sinks, answers, [] { return std::vector<std::string>{}; }, nullptr}) {
    Errors().Clear();
  }
  MemorySinks& Jobs() { return sinks; }
};

// The error description as the interface hands it out.
inline std::u16string Description(const LabelSession& label) {
  return FromCp1251(label.Errors().Description);
}

inline QImage Render(const LabelSession& label) {
  return RenderPicture(label.LabelPicture());
}

inline bool IsBlack(const QImage& image, int x, int y) {
  return image.pixel(x, y) == qRgb(0, 0, 0);
}

inline int BlackCount(const QImage& image) {
  int n = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      n += IsBlack(image, x, y);
  return n;
}

}  // namespace corvantile::testing
