// qvx anim render draws what a monitor shows: the configured background of the data root's
// configuration behind the scene.

#include "tests/support/qvx_run.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

#include <array>
#include <png.h>

namespace {

// The top-left pixel of a PNG file; none when it does not read.
std::optional<std::array<int, 3>> CornerPixel(const std::filesystem::path& file) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, file.string().c_str())) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    std::vector<png_byte> pixels(PNG_IMAGE_SIZE(image));
    if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) return std::nullopt;
    return std::array<int, 3>{pixels[0], pixels[1], pixels[2]};
}

TEST(AnimRenderCommand, DrawsOnTheConfiguredMonitorBackground) {
    qvtest::TTempDir home;
    qvtest::TScopedEnv env("QUARVENITH_HOME", home.Path().string().c_str());
    // Stored colours hold red in the low byte: 0x00336699 is red 0x99, green 0x66, blue 0x33.
    std::filesystem::create_directories(home / "data");
    qvtest::WriteFile(home / "data" / "config.xml",
                      "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                      "<QuarvenithConfigFile strucVer=\"1.2\">\r\n"
                      " <CameraMonitor backgroundColor=\"0x00336699\"/>\r\n"
                      "</QuarvenithConfigFile>\r\n");
    const qvtest::TQvxResult r = qvtest::RunQvx(
        {"anim", "render", (qvtest::SourceDir() / "data/demo/demo.qpj").string(), "--animation", "Demo",
         "--out", (home / "frames").string(), "--frames", "0:0", "--size", "80x60", "--library",
         (qvtest::SourceDir() / "data/ldraw-starter").string()});
    if (r.code == 1 && r.err.find("EGL") != std::string::npos) GTEST_SKIP() << r.err;
    ASSERT_EQ(r.code, 0) << r.err;
    const auto corner = CornerPixel(home / "frames" / "frame_0000.png");
    ASSERT_TRUE(corner.has_value());
    EXPECT_EQ(*corner, (std::array<int, 3>{0x99, 0x66, 0x33}));
}

} // namespace
