/*
 * Checks that asynchronous parsing answers through a callback on a later engine step, once, and
 * not after its host object is destroyed. The fixture ties a parser to a behaviour in a small
 * engine; the tests queue a document, step the engine and read the call count and last result.
 */
#include "app/services/JsonParserManager.h"
#include "platform/log.h"
#include "platform/scene.h"

#include <gtest/gtest.h>

using Tintora1::JsonParserManager;
using Tintora1::TextureInfo;

namespace {

struct AsyncParse : ::testing::Test {
    // Must stay the first member, since the object, host and parser below are initialised from it
    // in turn.
    plat::Engine engine{plat::EngineSettings{.fixedTimeStep = true}};
    plat::GameObject* object = engine.createObject("GlobalControl");
    plat::Behaviour* host = object->addComponent<plat::Behaviour>();
    JsonParserManager parser{nullptr, host};

    int calls = 0;
    std::shared_ptr<TextureInfo> result;
    std::function<void(std::shared_ptr<TextureInfo>)> record() {
        return [this](std::shared_ptr<TextureInfo> info) {
            ++calls;
            result = std::move(info);
        };
    }
};

} // namespace

TEST_F(AsyncParse, AnswersOnceOneFrameLater) {
    parser.Init();
    parser.ParseTextureInfoAsyn(R"({"Name":"later","TexWidth":1,"TexHeight":1,"PartsList":[]})", record());
    EXPECT_EQ(calls, 0) << "never inside the call";
    engine.step();
    ASSERT_EQ(calls, 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->Name, "later");
    engine.step();
    engine.step();
    EXPECT_EQ(calls, 1);
}

TEST_F(AsyncParse, ABadDocumentAnswersNull) {
    plat::LogCapture log;
    parser.ParseTextureInfoAsyn("{broken", record());
    engine.step();
    EXPECT_EQ(calls, 1);
    // Failure still calls back, with null, so a waiting caller is not left hanging.
    EXPECT_FALSE(result);
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "texture info rejected"));
}

TEST_F(AsyncParse, NoAnswerAfterTheHostIsGone) {
    parser.ParseTextureInfoAsyn("{}", record());
    // Destroyed before any step, while the answer is still pending.
    engine.destroy(object);
    engine.step();
    engine.step();
    EXPECT_EQ(calls, 0) << "routines end with their object";

    plat::LogCapture log;
    parser.ParseTextureInfoAsyn("{}", record());
    engine.step();
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(log.contains(plat::LogLevel::Error, "no routine host"));
}
