/*
 * Checks that an image survives being written as a PNG, using stb_image as an independent reader,
 * and that failed writes return false with the path in the error.
 */
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <stb/stb_image.h>

#include "engine/render/RgbaImage.h"
#include "tests/support/TempFolder.h"

namespace {

using namespace engine;

TEST(RgbaImageTest, APngWrittenReadsBackPixelForPixelTopRowFirst) {
    RgbaImage img;
    img.width = 3;
    img.height = 2;
    // Two rows of three RGBA pixels, 24 bytes. The last pixel has alpha 0 but a colour, which must
    // come back unchanged too.
    img.pixels = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255,
                  10, 20, 30, 255, 40, 50, 60, 128, 70, 80, 90, 0};
    const testsupport::TempFolder dir("horde-rgba-image");
    const std::filesystem::path file = dir / "image.png";
    std::string error;
    ASSERT_TRUE(img.writePng(file, error)) << error;
    int w = 0, h = 0, n = 0;
    unsigned char* data = stbi_load(file.c_str(), &w, &h, &n, 4);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(w, 3);
    EXPECT_EQ(h, 2);
    EXPECT_EQ(std::vector<std::uint8_t>(data, data + 24), img.pixels);
    stbi_image_free(data);
    EXPECT_EQ(img.at(0, 0), glm::vec4(1, 0, 0, 1)) << "row 0 is the top";
    // Column 3 is one past the end: it reads as zeros, not as the first pixel of the next row.
    EXPECT_EQ(img.at(3, 0), glm::vec4(0.0f));
}

TEST(RgbaImageTest, WritingNothingOrToANonexistentFolderFailsNamingTheFile) {
    RgbaImage empty;
    std::string error;
    EXPECT_FALSE(empty.writePng("/tmp/never.png", error));
    EXPECT_NE(error.find("/tmp/never.png"), std::string::npos);
    RgbaImage one;
    // A valid 1 x 1 image, so only the folder can make the write fail.
    one.width = one.height = 1;
    one.pixels = {1, 2, 3, 4};
    EXPECT_FALSE(one.writePng("/nonexistent-folder/x.png", error));
    EXPECT_NE(error.find("/nonexistent-folder/x.png"), std::string::npos) << error;
}

}  // namespace
