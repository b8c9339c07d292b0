// The log's line assembly from pieces, against lines written whole; the one form of a level fault.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "Recorder.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/MalformedLevel.h"
#include "engine/core/Scene.h"
#include "engine/core/Transform.h"

using namespace engine;
using enginetest::Recorder;

namespace {

/// The one line `infoJoin(pieces)` leaves in a ring whose slot held a longer line before.
std::string joined(std::initializer_list<std::string_view> pieces) {
    Log log(4);
    log.setEcho(false);
    // After the drain the next line reuses this slot: it must not keep the old line's tail.
    log.info(std::string(Log::kLineReserve * 2, '#'));
    log.drain();
    log.infoJoin(pieces);
    const std::vector<std::string> lines = log.drain();
    return lines.size() == 1 ? lines[0] : "(" + std::to_string(lines.size()) + " lines)";
}

}  // namespace

TEST(LogJoin, JoinsPiecesInOrderExactlyAsOneLine) {
    EXPECT_EQ(joined({}), "");
    EXPECT_EQ(joined({"PathBlocked"}), "PathBlocked");
    EXPECT_EQ(joined({"  comboammount :", "12", "  highestComboSoFar :", "11"}),
              "  comboammount :12  highestComboSoFar :11");
    EXPECT_EQ(joined({"", "a", "", "b", ""}), "ab");
    const std::string longPiece(Log::kLineReserve + 9, 'x');   // past the room a slot starts with
    EXPECT_EQ(joined({longPiece, "!"}), longPiece + "!");
}

TEST(LogJoin, SharesTheRingWithWholeLinesAndDropsTheOldest) {
    Log log(3);
    log.setEcho(false);
    log.info("a");
    log.infoJoin({"b", "1"});
    log.warning("c");
    log.writeJoin(LogLevel::Error, {"d", "2"});
    EXPECT_EQ(log.dropped(), 1u);
    EXPECT_EQ(log.peek(), (std::vector<std::string>{"b1", "c", "d2"})) << "peek leaves the lines in place";
    EXPECT_EQ(log.drain(), (std::vector<std::string>{"b1", "c", "d2"}));
    // After a drain the ring starts again from its first slot, overwriting what a lap left there.
    log.infoJoin({"e", "3"});
    EXPECT_EQ(log.drain(), std::vector<std::string>{"e3"});
}

TEST(LogJoin, EchoesTheJoinedLineWithItsLevel) {
    Log log(2);
    testing::internal::CaptureStderr();
    log.infoJoin({"New ", "value ", "7"});
    log.writeJoin(LogLevel::Warning, {"low ", "ammo"});
    log.writeJoin(LogLevel::Error, {"no ", "pool"});
    log.setEcho(false);
    log.infoJoin({"quiet"});
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "New value 7\nwarning: low ammo\nerror: no pool\n");
}

// Every fault a behaviour meets in play is one line of one form: the object's path and the component's
// type when there is a component to blame, the bare fault when the level as a whole lacks something.
TEST(MalformedLevel, NamesTheObjectPathAndTheComponentType) {
    Engine e;
    e.log().setEcho(false);
    e.scenes().registerScene("Arena", [](Scene& s, std::string&) {
        s.createObject("Member", &s.createObject("Pool")->transform())->addComponent<Recorder>();
        return true;
    });
    e.scenes().loadScene("Arena");
    const Recorder& r = *GameObject::find("Member")->getComponent<Recorder>();
    malformedLevel(r, "its template is not set");
    malformedLevel("no pool tagged \"RockPool\"");
    EXPECT_EQ(e.log().drain(), (std::vector<std::string>{"malformed level: Pool/Member (Recorder): its template is not set",
                                                         "malformed level: no pool tagged \"RockPool\""}));
}
