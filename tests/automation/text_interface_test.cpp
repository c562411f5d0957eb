// DrawText through the interface: what is the label object's own, the message box its unknown
// horizontal alignment shows and the clearing rule around it; the text rules are tested on the
// session (tests/label/text_test.cpp).
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTimer>
#include <string>
#include <variant>
#include <vector>

#include "support/LabelTesting.h"
#include "windows/Ui.h"

namespace corvantile {
namespace {

using testing::Description;
using testing::Read;
using L = TLabelImage;

std::vector<record::Text> Runs(const TLabelImage& label) {
  std::vector<record::Text> runs;
  label.LabelPicture().forEachRecord([&](const Record& r) {
    if (auto* t = std::get_if<record::Text>(&r)) runs.push_back(*t);
  });
  return runs;
}

struct Args {
  int32_t left = 1, top = 1, right = 29, bottom = 19;
  std::u16string text = u"Hello";
  std::u16string font = u"Arial";
  int32_t size = 10;
  std::u16string style = u"";
  int32_t charSet = 204, rotation = 0, hAlign = 1, vAlign = 1, wordWrap = 0, wordBreak = 0;
};

HRESULT Draw(TLabelImage& label, const Args& a) {
  return label.DrawText(a.left, a.top, a.right, a.bottom, a.text, a.font, a.size, a.style,
                        a.charSet, a.rotation, a.hAlign, a.vAlign, a.wordWrap, a.wordBreak);
}

TEST(TextLayout, UnknownHAlignShowsItsCodeThenAlignsLeft) {
  QString shown;
  ui::SetModalHook([&](QWidget& window) {
    auto* box = qobject_cast<QMessageBox*>(&window);
    ASSERT_NE(box, nullptr);
    shown = box->text();
    QTimer::singleShot(0, box, [box] { box->accept(); });
  });
  TLabelImage label, reference;
  Args a;
  a.hAlign = 0;
  ASSERT_EQ(Draw(label, a), S_OK);
  ui::SetModalHook(nullptr);
  EXPECT_EQ(shown, "0");
  a.hAlign = 1;
  ASSERT_EQ(Draw(reference, a), S_OK);
  EXPECT_EQ(Runs(label).at(0).x, Runs(reference).at(0).x);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 2);  // not a failure, and DrawText does not clear
}

TEST(TextFailures, EarlierImageErrorStaysAfterText) {
  TLabelImage label;
  ASSERT_EQ(label.DrawImage(u"/no/such/file.bmp", 0, 0, 10, 10, 0), S_OK);
  ASSERT_EQ(Read(label, &L::get_ErrorType), 1);
  std::u16string before = Description(label);
  ASSERT_EQ(Draw(label, Args()), S_OK);
  EXPECT_EQ(Description(label), before);
  ASSERT_EQ(label.DrawRectangle(1, 1, 2, 2, 1), S_OK);
  EXPECT_EQ(Description(label), before);
  ASSERT_EQ(label.DrawLine(1, 1, 2, 2, 1), S_OK);
  EXPECT_EQ(Read(label, &L::get_ErrorType), 0);
}

}  // namespace
}  // namespace corvantile
