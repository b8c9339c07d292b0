#pragma once
// Where the game's shipped content lies in the source tree, for tests that read it as the game does.
#include <filesystem>

namespace testsupport {

/// The content folder (scenes/, prefabs/, assets/, animators/).
std::filesystem::path shippedContent();

}  // namespace testsupport
