// Values passed to reflected operations by name: a borrowed text reaches an operation as the text it
// views, as a view or as a copy of its own, and compares like an owned one.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"
#include "engine/core/TypeInfo.h"
#include "engine/core/Value.h"

using namespace engine;

namespace {

class Sign : public Behaviour {
    HORDE_TYPE(Sign)
public:
    std::string_view viewed;   ///< What the last Show saw, pointing into the caller's text.
    std::string kept;

    void Show(std::string_view text) { viewed = text; }
    void Keep(std::string text) { kept = std::move(text); }

    static void describe(Schema<Sign>& s) {
        s.inherit<Behaviour>();
        s.op("Show", &Sign::Show).op("Keep", &Sign::Keep);
    }
};

TEST(Values, ABorrowedTextReachesAnOperationWithoutACopy) {
    const std::string line = "Scatter Shot, Spread Increase";
    const Value lent = Value::borrow(line);
    EXPECT_EQ(lent.kind(), ValueKind::String);
    EXPECT_EQ(lent.toStringView().data(), line.data()) << "the view is the caller's text";

    Sign sign;
    const TypeInfo& type = sign.typeInfo();
    ASSERT_NE(type.findOp("Show"), nullptr);
    EXPECT_EQ(type.findOp("Show")->arg, ValueKind::String);
    type.findOp("Show")->call(sign, lent);
    EXPECT_EQ(sign.viewed.data(), line.data());
    EXPECT_EQ(sign.viewed.size(), line.size());

    // An operation that keeps the text gets a copy of its own, from a borrowed or an owned value alike.
    type.findOp("Keep")->call(sign, lent);
    EXPECT_EQ(sign.kept, line);
    EXPECT_NE(sign.kept.data(), line.data());
    const Value owned(std::string("owned"));   // the view the operation kept lives as long as this
    type.findOp("Show")->call(sign, owned);
    EXPECT_EQ(sign.viewed, "owned") << "an owned text reads as a view for the call";
}

TEST(Values, TextsCompareByTheirCharactersWhetherOwnedOrBorrowed) {
    const std::string go = "go";
    EXPECT_EQ(Value::borrow(go), Value("go"));
    EXPECT_EQ(Value("go"), Value::borrow(go));
    EXPECT_FALSE(Value::borrow(go) == Value("stop"));
    EXPECT_FALSE(Value::borrow("1") == Value(1)) << "a text is not a number";
    EXPECT_EQ(Value::borrow(go).toString(), "go");
    EXPECT_EQ(Value(3).toStringView(), "") << "only texts have a view";
    EXPECT_EQ(Value::borrow(go).toInt(), 0);
}

}  // namespace
