/*
 * Tests the bridge that records Java calls and returns prepared answers, and the default bridge
 * that answers nothing. One helper, galleryFolder, runs the same call sequence against both
 * through their common interface, so the tests differ in what comes back and not in what is asked.
 * The current bridge is process-wide: a test that goes through plat::androidBridge() first sets
 * the one it needs. Other tests call a local bridge object directly. The last test checks the type
 * descriptors that the recorded argument and result types rely on.
 */
#include "platform/android.h"
#include "platform/log.h"

#include <gtest/gtest.h>

namespace {

using plat::JavaArg;
using plat::JavaType;

// The gallery-save sequence as a caller would write it against the bridge.
std::string galleryFolder(plat::AndroidBridge& bridge) {
    const plat::JavaRef activity = bridge.currentActivity();
    const auto utils = bridge.callStatic("com.webelinx.androidutils.Utils", "CreateInstance", {},
                                         JavaType::object("com.webelinx.androidutils.Utils"));
    const auto* utilsRef = std::get_if<plat::JavaRef>(&utils);
    // Stops on an answer that is not a reference as well as on a null reference, because the calls
    // below need a receiver.
    if (!utilsRef || !*utilsRef) {
        return {};
    }
    bridge.call(*utilsRef, "setContext", {JavaArg::object(activity, "android.content.Context")},
                JavaType::voidType());
    const auto folder = bridge.call(*utilsRef, "returnGalleryFolder", {}, JavaType::string());
    const auto* text = std::get_if<std::string>(&folder);
    // An answer that holds no string gives an empty result, so a caller cannot tell it from an
    // empty folder name.
    return text ? *text : std::string();
}

TEST(RecordingAndroidBridge, RecordsCallsInOrderAndAnswersAsTold) {
    auto bridge = std::make_shared<plat::RecordingAndroidBridge>();
    // Only the folder is prepared. CreateInstance has no answer set, and the recorder still
    // returns an object of the declared class, which the Utils#2 lines below show.
    bridge->answer("com.webelinx.androidutils.Utils", "returnGalleryFolder", std::string("/sdcard/Pictures"));
    plat::setAndroidBridge(bridge);
    EXPECT_EQ(galleryFolder(plat::androidBridge()), "/sdcard/Pictures");
    // The number after # counts objects across classes: the activity is made first and gets 1, so
    // the Utils object gets 2.
    EXPECT_EQ(bridge->callLines(),
              (std::vector<std::string>{
                  "currentActivity",
                  "static com.webelinx.androidutils.Utils.CreateInstance()",
                  "call com.webelinx.androidutils.Utils#2.setContext(<android.app.Activity#1>)",
                  "call com.webelinx.androidutils.Utils#2.returnGalleryFolder()",
              }));
    // The declared types are what a JNI signature is built from.
    const auto& setContext = bridge->calls()[2];
    // currentActivity takes index 0 in the list, which puts setContext at 2 and
    // returnGalleryFolder at 3.
    ASSERT_EQ(setContext.argTypes.size(), 1u);
    // The object passed is an Activity, but the descriptor follows the type declared for the
    // argument, Context.
    EXPECT_EQ(setContext.argTypes[0].descriptor(), "Landroid/content/Context;");
    EXPECT_EQ(bridge->calls()[3].result.descriptor(), "Ljava/lang/String;");
    // Gives up the process-wide hold on this recorder, so later tests do not record into it.
    plat::setAndroidBridge(nullptr);
}

TEST(RecordingAndroidBridge, FieldsObjectsAndUiThreadTasks) {
    plat::RecordingAndroidBridge bridge;
    bridge.answer("android.content.Intent", "ACTION_SEND", std::string("android.intent.action.SEND"));
    const auto action = bridge.getStaticField("android.content.Intent", "ACTION_SEND", JavaType::string());
    EXPECT_EQ(std::get<std::string>(action), "android.intent.action.SEND");
    const plat::JavaRef intent = bridge.newObject("android.content.Intent", {});
    bridge.call(intent, "putExtra",
                {JavaArg::string("k"), JavaArg::nullString(), JavaArg::int32(3), JavaArg::boolean(true)},
                JavaType::object("android.content.Intent"));

    // With this off, runOnUiThread only queues the task. ran stays 0 until runUiTasks empties the
    // queue and reports the one task it ran.
    bridge.setRunUiTasksAtOnce(false);
    int ran = 0;
    bridge.runOnUiThread([&] { ++ran; });
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(bridge.runUiTasks(), 1);
    EXPECT_EQ(ran, 1);
    // Strings are recorded in quotes and null without them, so the text "null" and a null string
    // stay distinct. The Intent is #1 because this test made no activity before it. Running the
    // queued task adds no line of its own.
    EXPECT_EQ(bridge.callLines(), (std::vector<std::string>{
                                      "field android.content.Intent.ACTION_SEND",
                                      "new android.content.Intent()",
                                      "call android.content.Intent#1.putExtra(\"k\", null, 3, true)",
                                      "runOnUiThread",
                                  }));
}

TEST(RecordingAndroidBridge, FailsAsTheJniBridgeDoesWhenTold) {
    plat::RecordingAndroidBridge bridge;
    plat::LogCapture log;
    // The class is given as "*", and the failure still meets the call on android.app.Activity
    // below; the member name is what limits it to QuitGame.
    bridge.fail("*", "QuitGame", "activity finishing");
    const plat::JavaRef activity = bridge.currentActivity();
    EXPECT_THROW(bridge.call(activity, "QuitGame", {}, JavaType::voidType()), plat::JavaException);
    EXPECT_TRUE(log.contains(plat::LogLevel::Error,
                             "Java call failed: android.app.Activity.QuitGame: activity finishing"));
    // The failed call is recorded; other members are not affected.
    EXPECT_NO_THROW(bridge.call(activity, "finish", {}, JavaType::voidType()));
    EXPECT_EQ(bridge.callLines(),
              (std::vector<std::string>{"currentActivity", "call android.app.Activity#1.QuitGame()",
                                        "call android.app.Activity#1.finish()"}));
}

TEST(SilentAndroidBridge, IsTheDefaultOffAndroidAndAnswersNothing) {
    // Setting nullptr brings back the default bridge, so androidBridge() can still return a
    // reference.
    plat::setAndroidBridge(nullptr);
    plat::AndroidBridge& bridge = plat::androidBridge();
    EXPECT_FALSE(bridge.available());
    EXPECT_EQ(galleryFolder(bridge), "");
    EXPECT_FALSE(bridge.currentActivity());
    bool ran = false;
    bridge.runOnUiThread([&] { ran = true; });
    // The task was not run by the time the call returned, so code that waits for its effect needs
    // another way on when this bridge is in place.
    EXPECT_FALSE(ran);
}

TEST(JavaType, Descriptors) {
    // Primitive types become one letter. A class is named with dots and comes out with slashes
    // between L and a semicolon, the form JNI looks up.
    const std::pair<JavaType, const char*> cases[] = {
        {JavaType::voidType(), "V"},
        {JavaType::boolean(), "Z"},
        {JavaType::int32(), "I"},
        {JavaType::int64(), "J"},
        {JavaType::float32(), "F"},
        {JavaType::float64(), "D"},
        {JavaType::object("java.lang.CharSequence"), "Ljava/lang/CharSequence;"},
    };
    for (const auto& [type, descriptor] : cases) {
        EXPECT_EQ(type.descriptor(), descriptor);
    }
}

} // namespace
