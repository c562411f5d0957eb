// The least a Qt program does to put one line of text into an image file: the application
// object, an image of one_label's size (58 x 30 mm at 8 dots a mm), the text, the save. The
// floor one_label is compared with.
//   minimal_qt OUT.bmp
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: minimal_qt OUT.bmp\n");
    return 2;
  }
  // No window is shown, so no display is needed.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  QImage image(464, 240, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(16);
    painter.setFont(font);
    painter.drawText(16, 40, QStringLiteral("Склад №42 — отгрузка"));
  }
  if (!image.save(QString::fromLocal8Bit(argv[1]), "BMP")) {
    std::fprintf(stderr, "minimal_qt: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
