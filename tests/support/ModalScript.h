// Driving modal windows from a test: each window that opens goes to the next step, which runs
// inside the window's own event loop.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <functional>
#include <vector>

#include "windows/Ui.h"

namespace corvantile::testing {

class ModalScript {
 public:
  using Step = std::function<void(QWidget&)>;
  explicit ModalScript(std::vector<Step> steps) : steps_(std::move(steps)) {
    ui::SetModalHook([this](QWidget& window) {
      ASSERT_LT(next_, steps_.size())
          << "an unexpected window: " << window.windowTitle().toStdString();
      Step step = steps_[next_++];
      QPointer<QWidget> guarded(&window);
      QTimer::singleShot(0, &window, [step, guarded] {
        if (guarded) step(*guarded);
      });
    });
  }
  ~ModalScript() {
    ui::SetModalHook(nullptr);
    EXPECT_EQ(next_, steps_.size()) << "not every expected window opened";
  }
  ModalScript(const ModalScript&) = delete;
  ModalScript& operator=(const ModalScript&) = delete;

 private:
  std::vector<Step> steps_;
  size_t next_ = 0;
};

template <class T>
T* Find(QWidget& window, const char* name) {
  T* found = window.findChild<T*>(name);
  EXPECT_NE(found, nullptr) << name;
  return found;
}

inline void Click(QWidget& window, const char* name) {
  auto* button = window.findChild<QAbstractButton*>(name);
  ASSERT_NE(button, nullptr) << name;
  button->click();
}

}  // namespace corvantile::testing
