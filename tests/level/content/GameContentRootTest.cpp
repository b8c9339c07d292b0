#include <gtest/gtest.h>

#include <filesystem>

#include "level/GameContent.h"

namespace fs = std::filesystem;

// A program run from the build tree has no share/horde beside it: it looks there first, then falls back to
// the source tree's content folder, and a missing-content message names both.
TEST(GameContentRoot, InstalledFolderFirstThenTheSourceTree) {
    const std::vector<fs::path> folders = gameContentCandidates();
    ASSERT_EQ(folders.size(), 2u);
    const fs::path self = fs::read_symlink("/proc/self/exe");
    EXPECT_EQ(folders[0], (self.parent_path().parent_path() / "share" / "horde").lexically_normal());
    EXPECT_EQ(folders[1], fs::path(HORDE_CONTENT_DIR));
    EXPECT_EQ(gameContentRoot(), fs::path(HORDE_CONTENT_DIR));

    const std::string missing = gameContentMissing();
    EXPECT_NE(missing.find(folders[0].string()), std::string::npos) << missing;
    EXPECT_NE(missing.find(folders[1].string()), std::string::npos) << missing;
}
