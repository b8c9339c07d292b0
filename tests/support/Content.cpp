/*
 * Returns whatever HORDE_SHIPPED_CONTENT names, without checking that the folder exists.
 */
#include "tests/support/Content.h"

namespace testsupport {

std::filesystem::path shippedContent() { return HORDE_SHIPPED_CONTENT; }

}  // namespace testsupport
