#include "util/programicon.h"

#include <QPixmap>

#include <gtest/gtest.h>

namespace rivola {
namespace {

// The icon ships in the program in two sizes: 32 x 32 for dialogs and title bars, and a large one.
TEST(ProgramIconTest, ShipsA32PixelAndALargePicture)
{
    const QIcon icon = ProgramIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize> {QSize(32, 32), QSize(256, 256)}));
    const QPixmap small = ProgramIconPixmap32();
    EXPECT_EQ(small.size(), QSize(32, 32));
    // Not an empty picture: some pixel is opaque.
    const QImage image = small.toImage();
    bool opaque = false;
    for (int y = 0; y < image.height() && !opaque; ++y)
        for (int x = 0; x < image.width() && !opaque; ++x)
            opaque = qAlpha(image.pixel(x, y)) == 255;
    EXPECT_TRUE(opaque);
}

} // namespace
} // namespace rivola
