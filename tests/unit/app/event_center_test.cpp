/*
 * Checks how EventCenter keeps typed callbacks per event code and calls them. Each test adds
 * callbacks bound to small listener objects, broadcasts, and compares the strings the listeners
 * wrote into one shared vector, so order and repetition show as well as arguments. Wrong use is
 * checked through the exact text of the exception. The table is static and outlives a test, so the
 * fixture empties it on both sides of each one.
 */
#include "app/EventCenter.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Writes each call as its name plus the arguments, so that a listener named "a" given page 2 and
// "x" adds "a:2x". Several listeners share one vector, which must outlive them.
struct Listener {
    std::vector<std::string>* calls;
    std::string name;
    void Audio() { calls->push_back(name + ":audio"); }
    void Roll(int page, std::string album) { calls->push_back(name + ":" + std::to_string(page) + album); }
    void Texture(std::shared_ptr<int> t) { calls->push_back(name + ":tex" + (t ? std::to_string(*t) : "-")); }
    void Throw() { throw std::runtime_error("listener failed"); }
};

class EventCenterTest : public ::testing::Test {
protected:
    // Cleared before the test against leftovers, and after it because the table would otherwise
    // keep callbacks to a and b once the fixture is destroyed.
    void SetUp() override { EventCenter::Clear(); }
    void TearDown() override { EventCenter::Clear(); }

    // The message of the EventCenterError the call raises; empty when it raises none.
    template <class F> static std::string errorOf(F&& call) {
        // Only EventCenterError is caught. Any other exception passes through and fails the test,
        // so an empty result means that the call went through.
        try {
            call();
        } catch (const EventCenterError& e) {
            return e.what();
        }
        return {};
    }

    std::vector<std::string> calls;
    Listener a{&calls, "a"}, b{&calls, "b"};
};

TEST_F(EventCenterTest, BroadcastCallsListenersInOrderAndDuplicatesTwice) {
    EventCenter::Broadcast(EventDefine::ScrollViewRoll, 1, "nobody listens");
    // Broadcasting to a code without listeners is no error and must not create an entry for it.
    EXPECT_FALSE(EventCenter::HasEntry(EventDefine::ScrollViewRoll));

    EventCenter::AddListener(EventDefine::ScrollViewRoll, CallBack<int, std::string>(&a, &Listener::Roll));
    EventCenter::AddListener(EventDefine::ScrollViewRoll, CallBack<int, std::string>(&b, &Listener::Roll));
    EventCenter::AddListener(EventDefine::ScrollViewRoll, CallBack<int, std::string>(&a, &Listener::Roll));
    // The text literal reaches listeners that take a std::string, so literals count as strings
    // when signatures are compared.
    EventCenter::Broadcast(EventDefine::ScrollViewRoll, 2, "精选");
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2精选", "b:2精选", "a:2精选"}));

    // Removing takes the last equal callback out; the other copy stays.
    EventCenter::RemoveListener(EventDefine::ScrollViewRoll, CallBack<int, std::string>(&a, &Listener::Roll));
    calls.clear();
    EventCenter::Broadcast(EventDefine::ScrollViewRoll, 0, std::string("x"));
    EXPECT_EQ(calls, (std::vector<std::string>{"a:0x", "b:0x"}));

    // A callback with the same operation on another target is a different callback.
    Listener c{&calls, "c"};
    EventCenter::RemoveListener(EventDefine::ScrollViewRoll, CallBack<int, std::string>(&c, &Listener::Roll));
    // Taking out a callback that is not in the list raises nothing as long as the code has an
    // entry of the same signature. The copies for a and b both stay, hence 2.
    EXPECT_EQ(EventCenter::ListenerCount(EventDefine::ScrollViewRoll), 2u);
}

TEST_F(EventCenterTest, ArityZeroAndOneCarryTheirArguments) {
    EventCenter::AddListener(EventDefine::UpDateAudio, CallBack<>(&a, &Listener::Audio));
    EventCenter::AddListener(EventDefine::SetCompleteTextureEvent,
                             CallBack<std::shared_ptr<int>>(&b, &Listener::Texture));
    EventCenter::Broadcast(EventDefine::UpDateAudio);
    EventCenter::Broadcast(EventDefine::SetCompleteTextureEvent, std::make_shared<int>(7));
    // An empty pointer is still an argument: the listener is called and writes "-" in place of a
    // number.
    EventCenter::Broadcast(EventDefine::SetCompleteTextureEvent, std::shared_ptr<int>());
    EXPECT_EQ(calls, (std::vector<std::string>{"a:audio", "b:tex7", "b:tex-"}));
}

TEST_F(EventCenterTest, MismatchesRaiseTheFixedTexts) {
    EventCenter::AddListener(EventDefine::ScrollViewRoll, CallBack<int, std::string>(&a, &Listener::Roll));

    // The error names both signatures, the one held and the one offered. It must come before any
    // change to the list, which the count of 1 below confirms.
    EXPECT_EQ(errorOf([&] {
                  EventCenter::AddListener(EventDefine::ScrollViewRoll,
                                           CallBack<std::shared_ptr<int>>(&a, &Listener::Texture));
              }),
              "尝试为事件ScrollViewRoll添加不同类型的委托，当前事件所对应的委托是CallBack<int, string>，"
              "要添加的委托类型为CallBack<std::shared_ptr<int>>");
    EXPECT_EQ(EventCenter::ListenerCount(EventDefine::ScrollViewRoll), 1u) << "the table is unchanged";

    EXPECT_EQ(
        errorOf([&] {
            EventCenter::RemoveListener(EventDefine::ScrollViewRoll, CallBack<>(&a, &Listener::Audio));
        }),
        "移除监听错误：尝试为事件ScrollViewRoll移除不同类型的委托，当前委托类型为CallBack<int, string>，"
        "要移除的委托类型为CallBack");
    // With no entry at all, removal reports the missing code instead of a type mismatch.
    EXPECT_EQ(errorOf([&] {
                  EventCenter::RemoveListener(EventDefine::UpDateAudio, CallBack<>(&a, &Listener::Audio));
              }),
              "移除监听错误：没有事件码UpDateAudio");

    // A broadcast of another signature calls nobody.
    EXPECT_EQ(errorOf([&] { EventCenter::Broadcast(EventDefine::ScrollViewRoll, 1); }),
              "广播事件错误：事件ScrollViewRoll对应委托具有不同的类型");
    // Numbers are not converted: 1L is a long, and the listener's int does not accept it, although
    // the value would fit.
    EXPECT_EQ(errorOf([&] { EventCenter::Broadcast(EventDefine::ScrollViewRoll, 1L, std::string("x")); }),
              "广播事件错误：事件ScrollViewRoll对应委托具有不同的类型");
    EXPECT_TRUE(calls.empty());
}

TEST_F(EventCenterTest, RemovingTheLastListenerDeletesTheEntry) {
    CallBack<> audio(&a, &Listener::Audio);
    EventCenter::AddListener(EventDefine::UpDateAudio, audio);
    EventCenter::RemoveListener(EventDefine::UpDateAudio, audio);
    // An entry lasts only as long as its listeners. This is what makes the second removal below an
    // error, and what later frees the code for another signature.
    EXPECT_FALSE(EventCenter::HasEntry(EventDefine::UpDateAudio));
    EventCenter::Broadcast(EventDefine::UpDateAudio);
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(errorOf([&] { EventCenter::RemoveListener(EventDefine::UpDateAudio, audio); }),
              "移除监听错误：没有事件码UpDateAudio");

    // Once the entry is gone the code may take another signature.
    EventCenter::AddListener(EventDefine::UpDateAudio, CallBack<int, std::string>(&b, &Listener::Roll));
    EventCenter::Broadcast(EventDefine::UpDateAudio, 3, "y");
    EXPECT_EQ(calls, (std::vector<std::string>{"b:3y"}));
}

TEST_F(EventCenterTest, AThrowingListenerStopsTheBroadcast) {
    EventCenter::AddListener(EventDefine::UpDateAudio, CallBack<>(&a, &Listener::Audio));
    EventCenter::AddListener(EventDefine::UpDateAudio, CallBack<>(&a, &Listener::Throw));
    EventCenter::AddListener(EventDefine::UpDateAudio, CallBack<>(&b, &Listener::Audio));
    // The exception leaves Broadcast unchanged. The listener added before the throwing one has run
    // and the one after it has not, so only "a:audio" is recorded.
    EXPECT_THROW(EventCenter::Broadcast(EventDefine::UpDateAudio), std::runtime_error);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:audio"}));
}

TEST_F(EventCenterTest, ListenerRemovingItselfDuringBroadcastIsSafe) {
    // Keyed callables compare by target and key, so a lambda can remove itself.
    CallBack<> self;
    // The lambda holds self by reference, since self gets its value only once this assignment is
    // done; by the time the lambda runs it names the finished callback. Target &a and key 1 are
    // what make the copy in the table equal to it.
    self = CallBack<>(&a, 1, [&] {
        calls.push_back("self");
        EventCenter::RemoveListener(EventDefine::UpDateAudio, self);
    });
    EventCenter::AddListener(EventDefine::UpDateAudio, self);
    EventCenter::AddListener(EventDefine::UpDateAudio, CallBack<>(&b, &Listener::Audio));
    // The first broadcast runs self, which removes itself, and must still reach b. The second
    // finds only b, which gives "self", "b:audio", "b:audio".
    EventCenter::Broadcast(EventDefine::UpDateAudio);
    EventCenter::Broadcast(EventDefine::UpDateAudio);
    EXPECT_EQ(calls, (std::vector<std::string>{"self", "b:audio", "b:audio"}));
}

TEST_F(EventCenterTest, FiveArgumentsAndUnknownCodesAreNamed) {
    // A value cast into the enum without a name of its own. It works as a code like any other, and
    // the error text below shows it as the number 9.
    auto code = static_cast<EventDefine>(9);
    std::vector<int> got;
    EventCenter::AddListener(code,
                             CallBack<int, int, int, int, int>(&a, 5, [&](int p, int q, int r, int s, int t) {
                                 got = {p, q, r, s, t};
                             }));
    EventCenter::Broadcast(code, 1, 2, 3, 4, 5);
    EXPECT_EQ(got, (std::vector<int>{1, 2, 3, 4, 5}));
    EXPECT_EQ(errorOf([&] { EventCenter::Broadcast(code); }), "广播事件错误：事件9对应委托具有不同的类型");
}

} // namespace
