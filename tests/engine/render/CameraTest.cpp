#include <glm/gtc/matrix_transform.hpp>
#include <gtest/gtest.h>

#include "RenderFixture.h"
#include "engine/render/Camera.h"

namespace {

using namespace engine;

class CameraTest : public rendertest::RenderFixture {};

TEST_F(CameraTest, MainPrefersAnActiveEnabledCameraTaggedMainCamera) {
    EXPECT_EQ(Camera::main(), nullptr);
    auto& overlay = make("Overlay").addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &overlay) << "untagged, but the only one";

    GameObject& follow = make("FollowCamera");
    follow.setTag("MainCamera");
    auto& tagged = follow.addComponent<Camera>();
    EXPECT_EQ(Camera::main(), &tagged);

    tagged.setEnabled(false);
    EXPECT_EQ(Camera::main(), &overlay);
    tagged.setEnabled(true);
    follow.setActive(false);
    EXPECT_EQ(Camera::main(), &overlay);

    overlay.gameObject().setActive(false);
    EXPECT_EQ(Camera::main(), nullptr);
    follow.setActive(true);
    EXPECT_EQ(Camera::main(), &tagged);

    GameObject::destroy(&follow);
    EXPECT_EQ(Camera::main(), nullptr);
}

TEST_F(CameraTest, ViewLooksAlongTheObjectForwardWithItsUp) {
    GameObject& o = make("Cam");
    o.transform().setPosition({0, 5, -10});
    o.transform().lookAt({0, 5, 0});
    auto& cam = o.addComponent<Camera>();
    const glm::mat4 view = cam.viewMatrix();
    // A point ahead of the camera is in front of the eye (negative z), one above it is up, and one to
    // the object's right is right.
    const glm::vec4 ahead = view * glm::vec4(0, 5, 0, 1);
    EXPECT_NEAR(ahead.z, -10.0f, 1e-4f);
    EXPECT_NEAR(ahead.x, 0.0f, 1e-4f);
    const glm::vec4 above = view * glm::vec4(0, 6, -10, 1);
    EXPECT_NEAR(above.y, 1.0f, 1e-4f);
    const glm::vec3 r = o.transform().right();
    const glm::vec4 right = view * glm::vec4(glm::vec3(0, 5, -10) + r, 1);
    EXPECT_NEAR(right.x, 1.0f, 1e-4f);

    // The projection maps the near and far planes to the ends of clip depth.
    cam.nearClipPlane = 1.0f;
    cam.farClipPlane = 100.0f;
    const glm::mat4 proj = cam.projectionMatrix(16.0f / 9.0f);
    const glm::vec4 nearPt = proj * glm::vec4(0, 0, -1, 1);
    const glm::vec4 farPt = proj * glm::vec4(0, 0, -100, 1);
    EXPECT_NEAR(nearPt.z / nearPt.w, -1.0f, 1e-4f);
    EXPECT_NEAR(farPt.z / farPt.w, 1.0f, 1e-4f);
}

}  // namespace
