// The real resource pack seen through Qt: icons for every command, and a contact sheet of them for review.
#include "app/resource_catalogue.h"
#include "app/resource_manager.h"
#include "tests/gui/picture_checks.h"
#include "tests/support/test_env.h"
#include "ui/common/resource_images.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QToolButton>

#include <filesystem>
#include <memory>

namespace {

using namespace qv;
namespace fs = std::filesystem;

// Fixture that loads the real resource pack from the build tree before each test. It publishes the
// pack through the global ResourceManager, which the icon helpers read.
class ResourceImagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path pack = qvtest::BinDir() / kResourcePackFileName;
        manager = std::make_unique<TResourceManager>(pack.string());
        // ASSERT in SetUp stops the test when the pack cannot load, and the pack path is printed.
        ASSERT_TRUE(manager->LoadResources()) << pack;
        ResourceManager = manager.get();
    }
    // Resets the global so it does not point at the manager, which is destroyed together with the
    // fixture.
    void TearDown() override { ResourceManager = nullptr; }
    std::unique_ptr<TResourceManager> manager;
};

TEST_F(ResourceImagesTest, EveryCommandHasAnIconWithATransparentBackground) {
    for (const std::string& name : CommandImageNames()) {
        const QIcon icon = CommandIcon(name);
        ASSERT_FALSE(icon.isNull()) << name;
        const QImage image = icon.pixmap(24, 24).toImage();
        EXPECT_EQ(image.size(), QSize(24, 24)) << name;
        // Pixel (0, 23) is the bottom-left corner of the 24x24 icon. It must be fully transparent,
        // which checks the background at one corner.
        EXPECT_EQ(qAlpha(image.pixel(0, 23)), 0) << name;
    }
    // An unknown command name gives a null icon, not an empty image.
    EXPECT_TRUE(CommandIcon("RC_24_NOSUCHCOMMAND").isNull());
}

TEST_F(ResourceImagesTest, GlyphsAndPicturesCopyTheImageOfTheirIndex) {
    QToolButton button;
    CopyToButtonGlyph(&button, manager->StateImages(), manager->ImageIndex("RC_OBJSTATE_ALERT"));
    // The 12x12 glyph size comes from the state image list, chosen by the index of the name.
    EXPECT_EQ(button.iconSize(), QSize(12, 12));
    QLabel picture;
    CopyToPicture(&picture, manager->LayoutImages(), manager->ImageIndex("RC_VPO_4"));
    EXPECT_EQ(picture.pixmap().size(), QSize(120, 90));
    const QImage wallpaper = ListPixmap(manager->WallpaperImages(), 3).toImage();
    // Wallpaper 3 is read as an image, and its pixel (0, 63) must have full alpha.
    EXPECT_EQ(qAlpha(wallpaper.pixel(0, 63)), 255); // wallpapers are opaque
}

// Draws every command image with its name on a light toolbar colour, for people to look at; the sheet is
// written to the build tree's screenshots/ (a reviewed copy lives in docs/).
TEST_F(ResourceImagesTest, ContactSheetOfTheCommandImages) {
    const auto& names = CommandImageNames();
    const int columns = 5, cellW = 236, cellH = 34, zoom = 1;
    // Rounds the row count up. For example, 23 names in 5 columns give (23 + 4) / 5 = 5 rows.
    const int rows = (static_cast<int>(names.size()) + columns - 1) / columns;
    // The extra 30 pixels above the cells hold the title line.
    QImage sheet(columns * cellW, rows * cellH + 30, QImage::Format_RGB32);
    sheet.fill(QColor("#efefef"));
    QPainter p(&sheet);
    QFont title("DejaVu Sans");
    title.setPixelSize(14);
    title.setBold(true);
    p.setFont(title);
    p.drawText(QRect(8, 0, sheet.width(), 28), Qt::AlignVCenter,
               QString("Command images (%1), in load order").arg(names.size()));
    QFont label("DejaVu Sans");
    label.setPixelSize(11);
    p.setFont(label);
    std::vector<QRect> iconRects;
    for (int i = 0; i < static_cast<int>(names.size()); ++i) {
        // Cell i sits in column i % 5 and row i / 5, below the title. For example, i = 7 is at x =
        // 472, y = 30 + 34 = 64.
        const QRect cell((i % columns) * cellW, 30 + (i / columns) * cellH, cellW, cellH);
        // Images are taken by index i, so each one is paired with the name at the same position in
        // the name list.
        const QPixmap icon = ListPixmap(manager->CommandImages(), i);
        iconRects.emplace_back(cell.x() + 6, cell.y() + 5, 24 * zoom, 24 * zoom);
        p.drawPixmap(iconRects.back(), icon);
        p.setPen(QColor("#2e3436"));
        // Drops the first six characters of each name, the length of a prefix such as RC_24_.
        const QString text = QString::fromStdString(names[i]).mid(6);
        p.drawText(cell.adjusted(38, 0, -4, 0), Qt::AlignVCenter, QString("%1 %2").arg(i).arg(text));
    }
    // The painter is ended before the image is read and saved.
    p.end();
    // Every cell shows its image: drawing of more than one colour where the icon goes, and its label.
    const QColor paper("#efefef");
    for (size_t i = 0; i < iconRects.size(); ++i) {
        const QRect& icon = iconRects[i];
        // Each icon rectangle must hold at least 13 inked pixels and at least three colours, so a
        // blank or single-colour icon fails.
        EXPECT_GT(qvtest::InkPixels(sheet, icon, paper, 24), 12) << names[i];
        EXPECT_GT(qvtest::DistinctColours(sheet, icon), 2) << names[i];
        // The label region starts 8 pixels right of the icon and spans 120 pixels.
        EXPECT_GT(qvtest::InkPixels(sheet, QRect(icon.right() + 8, icon.top(), 120, icon.height()), paper),
                  10)
            << names[i] << ": its label";
    }
    EXPECT_GT(qvtest::InkPixels(sheet, QRect(0, 0, sheet.width(), 28), paper), 100) << "the title";
    // The sheet goes to a screenshots folder next to the binary folder, created if missing.
    const fs::path dir = qvtest::BinDir().parent_path() / "screenshots";
    fs::create_directories(dir);
    EXPECT_TRUE(sheet.save(QString::fromStdString((dir / "resources-command-images.png").string())));
}

} // namespace
