// The PNG icons made at build time for icon themes, read back by Qt: the
// window's own XPM icon at every size, sharp where a size is a whole
// multiple of 32 and with the XPM's pixels intact between the blends at 48.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QString>

#include "resources/icons.h"

namespace {

QImage WindowIcon() {
  const IconResource* icon = FindIconResource("B64WIN");
  if (icon == nullptr) return QImage();
  return QPixmap(icon->xpm).toImage().convertToFormat(QImage::Format_ARGB32);
}

QImage ThemeIcon(int size) {
  const QString path =
      QStringLiteral(PELKOR_THEME_ICON_DIR "/%1x%1/pelkor.png").arg(size);
  return QImage(path).convertToFormat(QImage::Format_ARGB32);
}

// The colour of a pixel, with every fully transparent one alike.
QRgb Seen(const QImage& image, int x, int y) {
  const QRgb pixel = image.pixel(x, y);
  return qAlpha(pixel) == 0 ? 0 : pixel;
}

TEST(ThemeIcons, WholeMultiplesShowEveryPixelOfTheWindowIcon) {
  const QImage xpm = WindowIcon();
  ASSERT_EQ(xpm.size(), QSize(32, 32));
  for (const int size : {32, 256}) {
    const QImage png = ThemeIcon(size);
    ASSERT_EQ(png.size(), QSize(size, size)) << size;
    const int scale = size / 32;
    for (int y = 0; y < size; ++y) {
      for (int x = 0; x < size; ++x) {
        ASSERT_EQ(Seen(png, x, y), Seen(xpm, x / scale, y / scale))
            << size << " px at " << x << "," << y;
      }
    }
  }
}

TEST(ThemeIcons, At48PixelsTheBlendsLieBetweenTheXpmPixels) {
  const QImage xpm = WindowIcon();
  const QImage png = ThemeIcon(48);
  ASSERT_EQ(png.size(), QSize(48, 48));
  // Three pixels cover two of the XPM's: the first and the last lie within
  // one each and keep its colour; the middle one is their blend.
  int blends = 0;
  for (int y = 0; y < 48; ++y) {
    for (int x = 0; x < 48; ++x) {
      if (x % 3 != 1 && y % 3 != 1) {
        ASSERT_EQ(Seen(png, x, y), Seen(xpm, x * 2 / 3, y * 2 / 3))
            << "48 px at " << x << "," << y;
        continue;
      }
      // A blend of opaque pixels is opaque, and of transparent ones
      // transparent.
      const int x0 = x * 2 / 3, y0 = y * 2 / 3;
      const int x1 = (x * 2 + 1) / 3, y1 = (y * 2 + 1) / 3;
      const int alphas = qAlpha(xpm.pixel(x0, y0)) + qAlpha(xpm.pixel(x1, y0)) +
                         qAlpha(xpm.pixel(x0, y1)) + qAlpha(xpm.pixel(x1, y1));
      if (alphas == 0) {
        EXPECT_EQ(qAlpha(png.pixel(x, y)), 0) << x << "," << y;
      }
      if (alphas == 4 * 255) {
        EXPECT_EQ(qAlpha(png.pixel(x, y)), 255) << x << "," << y;
      }
      ++blends;
    }
  }
  EXPECT_EQ(blends, 48 * 48 - 32 * 32);
}

}  // namespace
