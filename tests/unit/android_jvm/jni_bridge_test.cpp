// The JNI bridge on a real JVM: values of every kind both ways, failures, local references
// over many calls, worker threads and the UI-thread hand-over.
#include <atomic>
#include <thread>

#include "jvm_fixture.h"
#include "platform/log.h"

namespace jvmtest {
namespace {

using plat::JavaArg;
using plat::JavaRef;
using plat::JavaType;
using plat::JavaValue;

// A Java class made for these tests, with static methods, static fields and a constructor covering
// the kinds of value the bridge carries.
constexpr const char* echo = "org.plat.standin.Echo";
constexpr const char* utilsClass = "com.webelinx.androidutils.Utils";

// The bridge takes class names with dots and Java prints them that way, while the macro holds
// slashes.
std::string hostClass() {
    std::string name = TINTORA_JVM_HOST_CLASS;
    for (char& c : name)
        if (c == '/')
            c = '.';
    return name;
}

// Adds shortcuts and a log capture to JvmTest, which supplies the bridge_ used here. Tests make
// calls through the bridge and then check two sides: the value or exception that came back, and
// the calls Java noted, read with takeCalls.
class JniBridgeTest : public JvmTest {
protected:
    plat::AndroidBridge& bridge() { return *bridge_; }
    // The types of args and the type in result together form the signature that is looked up, so a
    // wrong result type fails even when the arguments fit.
    JavaValue echoCall(const std::string& method, const std::vector<JavaArg>& args, const JavaType& result) {
        return bridge().callStatic(echo, method, args, result);
    }
    // The game's gallery-folder sequence: the helper library with the activity as context.
    std::string galleryFolder() {
        const JavaRef activity = bridge().currentActivity();
        const JavaValue made =
            bridge().callStatic(utilsClass, "CreateInstance", {}, JavaType::object(utilsClass));
        // std::get throws if Java returned null here, since null does not come back as a JavaRef.
        const JavaRef utils = std::get<JavaRef>(made);
        bridge().call(utils, "setContext", {JavaArg::object(activity, "android.content.Context")},
                      JavaType::voidType());
        const JavaValue folder = bridge().call(utils, "returnGalleryFolder", {}, JavaType::string());
        const auto* text = std::get_if<std::string>(&folder);
        // A visible marker keeps a null folder apart from an empty one when a test compares the
        // result.
        return text ? *text : std::string("<null>");
    }
    // Collects lines for the whole test; a test that looks for one failure after another clears it
    // in between.
    plat::LogCapture log_;
};

TEST_F(JniBridgeTest, ValuesOfEveryKindArriveAsDeclaredAndComeBack) {
    const JavaRef activity = bridge().currentActivity();
    ASSERT_TRUE(activity);
    // 1 << 40 is 1099511627776, too big for 32 bits, so a shortened long would show. 1.5 and -2.25
    // are exact in binary and print the same as float or double. The activity prints as its class
    // name.
    EXPECT_EQ(std::get<std::string>(echoCall(
                  "describe",
                  {JavaArg::boolean(true), JavaArg::int32(-7), JavaArg{int64_t(1) << 40, JavaType::int64()},
                   JavaArg{1.5, JavaType::float32()}, JavaArg{-2.25, JavaType::float64()},
                   JavaArg::string("a b"), JavaArg::object(activity, "java.lang.Object")},
                  JavaType::string())),
              "true -7 1099511627776 1.5 -2.25 [a b] " + hostClass());
    // The same call with zeros and nulls. A string is printed in brackets and null without them,
    // so a null that turned into an empty string would show as [] instead.
    EXPECT_EQ(std::get<std::string>(echoCall(
                  "describe",
                  {JavaArg::boolean(false), JavaArg::int32(0), JavaArg{int64_t(0), JavaType::int64()},
                   JavaArg{0.0, JavaType::float32()}, JavaArg{0.0, JavaType::float64()},
                   JavaArg::nullString(), JavaArg::object(nullptr, "java.lang.Object")},
                  JavaType::string())),
              "false 0 0 0.0 0.0 null null");

    // Overloads are told apart by the declared types alone.
    struct Case {
        // The type inside arg, together with result, selects the overload of twice to run.
        JavaArg arg;
        JavaType result;
        JavaValue expected;
    };
    // Values near the limits show a wrong overload. Twice -1 << 30 is exactly INT32_MIN, the
    // lowest int. 1 << 40 needs a long, and 1e300 is far beyond a float, which would turn it into
    // infinity. The float result 1.5 comes back as a double.
    const std::vector<Case> cases = {
        {JavaArg::int32(21), JavaType::int32(), int32_t(42)},
        {JavaArg::int32(-1 << 30), JavaType::int32(), int32_t(INT32_MIN)},
        {JavaArg{int64_t(1) << 40, JavaType::int64()}, JavaType::int64(), int64_t(1) << 41},
        {JavaArg{0.75, JavaType::float32()}, JavaType::float32(), 1.5},
        {JavaArg{1e300, JavaType::float64()}, JavaType::float64(), 2e300},
    };
    for (const Case& c : cases)
        EXPECT_EQ(echoCall("twice", {c.arg}, c.result), c.expected) << c.arg.type.descriptor();
    EXPECT_EQ(echoCall("not", {JavaArg::boolean(false)}, JavaType::boolean()), JavaValue(true));
    // Java null comes back as a default-constructed JavaValue, whether the declared type is
    // String, as here, or Object, as in the next line.
    EXPECT_EQ(echoCall("reverse", {JavaArg::nullString()}, JavaType::string()), JavaValue());
    EXPECT_EQ(echoCall("nothing", {}, JavaType::object("java.lang.Object")), JavaValue());

    // Static fields are read by a call of their own, so each kind is checked again here; as with
    // methods, the declared type is part of the lookup.
    EXPECT_EQ(bridge().getStaticField(echo, "ANSWER", JavaType::int32()), JavaValue(int32_t(42)));
    EXPECT_EQ(bridge().getStaticField(echo, "BIG", JavaType::int64()), JavaValue(int64_t(1) << 40));
    EXPECT_EQ(bridge().getStaticField(echo, "ON", JavaType::boolean()), JavaValue(true));
    EXPECT_EQ(bridge().getStaticField(echo, "HALF", JavaType::float64()), JavaValue(0.5));
    EXPECT_EQ(bridge().getStaticField(echo, "GREETING", JavaType::string()),
              JavaValue(std::string("填色 🎨")));
    EXPECT_EQ(bridge().getStaticField(echo, "NOTHING", JavaType::string()), JavaValue());
    EXPECT_EQ(bridge().getStaticField("android.content.Intent", "ACTION_SEND", JavaType::string()),
              JavaValue(std::string("android.intent.action.SEND")));
}

TEST_F(JniBridgeTest, TextKeepsEveryCharacterBothWays) {
    // Java reverses by code point, so a character outside the BMP that crossed as anything but
    // one surrogate pair would come back broken; an embedded NUL would cut a modified-UTF-8 text.
    struct Case {
        // codePoints counts whole characters and not UTF-16 units: "a🎨b" gives 3, although Java
        // stores it in four units.
        std::string text, reversed;
        int32_t codePoints;
    };
    // The text with an embedded NUL is built with its length, 3; without it std::string would stop
    // at the NUL and hold just "x".
    const std::vector<Case> cases = {
        {"", "", 0},
        {"png", "gnp", 3},
        {"填色画册", "册画色填", 4},
        {"a🎨b", "b🎨a", 3},
        {std::string("x\0y", 3), std::string("y\0x", 3), 3},
    };
    // reverse checks the text after a round trip, and length checks what arrived in Java. Damage
    // on the way in that was undone on the way out would pass the first and fail the second.
    for (const Case& c : cases) {
        EXPECT_EQ(echoCall("reverse", {JavaArg::string(c.text)}, JavaType::string()), JavaValue(c.reversed))
            << c.text;
        EXPECT_EQ(echoCall("length", {JavaArg::string(c.text)}, JavaType::int32()), JavaValue(c.codePoints))
            << c.text;
    }
    // A malformed byte sequence arrives as U+FFFD instead of aborting the VM.
    EXPECT_EQ(echoCall("reverse", {JavaArg::string("a\xff")}, JavaType::string()),
              JavaValue(std::string("\uFFFDa")));
}

TEST_F(JniBridgeTest, ObjectsMadeOnEitherSideCrossBack) {
    // The constructor is found from the argument types, text and int. name() gives the text
    // repeated, so "ab" and 3 become "ababab" and show that both arguments arrived.
    const JavaRef made = bridge().newObject(echo, {JavaArg::string("ab"), JavaArg::int32(3)});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->className(), echo);
    EXPECT_EQ(bridge().call(made, "name", {}, JavaType::string()), JavaValue(std::string("ababab")));
    // An object Java returned is passed back in as an argument.
    EXPECT_EQ(std::get<std::string>(
                  echoCall("describe",
                           {JavaArg::boolean(true), JavaArg::int32(1), JavaArg{int64_t(1), JavaType::int64()},
                            JavaArg{1.0, JavaType::float32()}, JavaArg{1.0, JavaType::float64()},
                            JavaArg::string(""), JavaArg::object(made, "java.lang.Object")},
                           JavaType::string())),
              "true 1 1 1.0 1.0 [] org.plat.standin.Echo");
    // Now Java makes the object: CreateInstance returns it, and the bridge uses it as the receiver
    // of the two calls after.
    setGalleryFolder("/storage/emulated/0/Pictures");
    EXPECT_EQ(galleryFolder(), "/storage/emulated/0/Pictures");
    // currentActivity leaves no line in this list, and the activity passed to setContext is noted
    // by its class name.
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"Utils.CreateInstance()",
                                                     "Utils.setContext(String " + hostClass() + ")",
                                                     "Utils.returnGalleryFolder()"}));
}

TEST_F(JniBridgeTest, AJavaFailureIsLoggedThrownAndLeavesNothingPending) {
    // logged is text that the error line must contain, so each case checks the cause as well as
    // the throw.
    struct Case {
        const char* name;
        std::function<void(plat::AndroidBridge&)> call;
        const char* logged;
    };
    // The cases fail at different points: in Java code, in finding a class, method, field or
    // constructor, and before a call on a null receiver. ANSWER does exist, but as an int; JNI
    // finds fields by name and type, so asking for a String fails. Echo's constructor takes a text
    // and an int, so making one with no arguments fails too.
    const std::vector<Case> cases = {
        {"exception thrown in Java",
         [](plat::AndroidBridge& b) {
             b.callStatic(echo, "raise", {JavaArg::string("bad input")}, JavaType::voidType());
         },
         "java.lang.IllegalArgumentException: bad input"},
        {"missing class",
         [](plat::AndroidBridge& b) { b.callStatic("com.example.Missing", "run", {}, JavaType::voidType()); },
         "ClassNotFoundException: com.example.Missing"},
        {"missing method",
         [](plat::AndroidBridge& b) { b.callStatic(echo, "absent", {}, JavaType::voidType()); },
         "NoSuchMethodError"},
        {"wrong signature",
         [](plat::AndroidBridge& b) {
             // twice exists for number types but not for a String, so the log must show the
             // signature that was sought: argument types in brackets, then the return type.
             b.callStatic(echo, "twice", {JavaArg::string("2")}, JavaType::string());
         },
         "twice(Ljava/lang/String;)Ljava/lang/String;"},
        {"missing field",
         [](plat::AndroidBridge& b) { b.getStaticField(echo, "ANSWER", JavaType::string()); },
         "NoSuchFieldError"},
        {"missing constructor", [](plat::AndroidBridge& b) { b.newObject(echo, {}); }, "NoSuchMethodError"},
        {"null receiver", [](plat::AndroidBridge& b) { b.call(nullptr, "toString", {}, JavaType::string()); },
         "the receiver is null"},
    };
    for (const Case& c : cases) {
        // Cleared for each case, or "Java call failed" from the case before would satisfy the
        // check.
        log_.clear();
        EXPECT_THROW(c.call(bridge()), plat::JavaException) << c.name;
        EXPECT_TRUE(log_.contains(plat::LogLevel::Error, "Java call failed")) << c.name;
        EXPECT_TRUE(log_.contains(plat::LogLevel::Error, c.logged)) << c.name;
        // Nothing is left pending: the next call works.
        EXPECT_EQ(echoCall("twice", {JavaArg::int32(2)}, JavaType::int32()), JavaValue(int32_t(4))) << c.name;
    }

    // The game's own sequence, failing in the helper library.
    failNext("Utils.returnGalleryFolder", "storage unavailable");
    log_.clear();
    // The first two calls of the sequence succeed and the third throws, so the exception passes
    // through galleryFolder while it holds live references to the activity and the helper.
    EXPECT_THROW(galleryFolder(), plat::JavaException);
    EXPECT_TRUE(log_.contains(plat::LogLevel::Error, "IllegalStateException: storage unavailable"));
}

TEST_F(JniBridgeTest, ArgumentsThatDoNotFitTheirDeclaredTypeNeverReachJava) {
    const std::string host = hostClass();
    // Supplies a reference that belongs to another kind of bridge and stands for no object in this
    // JVM.
    plat::RecordingAndroidBridge other;
    // In the first three the value held does not match the declared type: an int as String, text
    // as int, a bool as long. No conversion is made, not even a widening one. The last is a
    // reference from the other bridge.
    const std::vector<std::vector<JavaArg>> cases = {
        {JavaArg{int32_t(3), JavaType::string()}},
        {JavaArg{std::string("3"), JavaType::int32()}},
        {JavaArg{true, JavaType::int64()}},
        {JavaArg::object(other.makeObject("java.lang.String"), "java.lang.String")},
    };
    for (const auto& args : cases) {
        EXPECT_THROW(bridge().callStatic(host, "ShowInt", args, JavaType::voidType()), plat::JavaException)
            << args[0].type.descriptor();
    }
    // An empty list shows that the refusal came before ShowInt ran.
    EXPECT_TRUE(takeCalls().empty());
    // A fitting argument does get through and is noted, so the empty list above was not due to
    // ShowInt going unrecorded.
    bridge().callStatic(host, "ShowInt", {JavaArg::string("UnLockTextureItem")}, JavaType::voidType());
    EXPECT_EQ(takeCalls(), (std::vector<std::string>{"Host.ShowInt(String UnLockTextureItem)"}));
}

TEST_F(JniBridgeTest, NoLocalReferenceOutlivesTenThousandCalls) {
    {
        // The counter sees a reference that is made and forgotten.
        LocalRefCounter counter;
        // NewStringUTF leaves a local reference that stays until it is deleted, so live goes from
        // 0 to 1 and back. This shows the counter can see a leak before the loop relies on it.
        jstring forgotten = mainEnv()->NewStringUTF("x");
        EXPECT_EQ(counter.live(), 1);
        mainEnv()->DeleteLocalRef(forgotten);
        EXPECT_EQ(counter.live(), 0);
    }
    setGalleryFolder("/sdcard/Pictures");
    const std::string host = hostClass();
    // Eight kinds of work, chosen so that success, null, objects passed on, Java exceptions and
    // failed lookups all take part. Each must release its local references by itself, because the
    // loop does not return to Java, which would free them.
    const std::vector<std::function<void()>> kinds = {
        [&] { EXPECT_EQ(galleryFolder(), "/sdcard/Pictures"); },
        [&] { bridge().callStatic(host, "ShowRewardVideo", {JavaArg::string("1")}, JavaType::voidType()); },
        [&] { bridge().callStatic(host, "ShowInt", {JavaArg::nullString()}, JavaType::voidType()); },
        [&] { bridge().getStaticField("android.content.Intent", "EXTRA_STREAM", JavaType::string()); },
        [&] {
            const JavaRef intent = bridge().newObject("android.content.Intent", {});
            const JavaValue uri =
                bridge().callStatic("android.net.Uri", "parse", {JavaArg::string("file:///a.png")},
                                    JavaType::object("android.net.Uri"));
            bridge().call(
                intent, "putExtra",
                {JavaArg::string("s"), JavaArg::object(std::get<JavaRef>(uri), "android.os.Parcelable")},
                JavaType::object("android.content.Intent"));
        },
        [&] {
            const JavaValue locale = bridge().callStatic("java.util.Locale", "getDefault", {},
                                                         JavaType::object("java.util.Locale"));
            bridge().call(std::get<JavaRef>(locale), "getLanguage", {}, JavaType::string());
        },
        [&] {
            // The failing paths matter most here: a reference skipped when an exception is thrown
            // would add up with each round.
            EXPECT_THROW(echoCall("raise", {JavaArg::string("no")}, JavaType::voidType()),
                         plat::JavaException);
        },
        [&] { EXPECT_THROW(echoCall("absent", {}, JavaType::voidType()), plat::JavaException); },
    };
    plat::setLogToStderr(false); // the failing kinds log each time
    LocalRefCounter counter;
    for (int i = 0; i < 10000; ++i) {
        // Takes the kinds in turn; 10,000 calls over 8 kinds make 1,250 full rounds.
        kinds[i % kinds.size()]();
    }
    // Read straight after the loop, before the checks below make calls of their own.
    const long live = counter.live();
    plat::setLogToStderr(true);
    EXPECT_EQ(live, 0) << "local references left after 10,000 calls";
    // Zero live references would mean nothing if the counter had seen none made, so this demands
    // more than one per pass.
    EXPECT_GT(counter.made(), 10000) << "the counter saw the bridge's references";
    // The 8 is the number of noted calls in one round and not the number of kinds, though the two
    // are equal. The gallery sequence gives 3, the two host requests 1 each, and the intent kind
    // 3: new Intent, parse and putExtra. The other four note nothing, so 1,250 rounds give 10,000.
    // Adding a kind means counting again.
    EXPECT_EQ(takeCalls().size(), 10000u / kinds.size() * 8) << "every call reached Java";
}

TEST_F(JniBridgeTest, WorkerThreadsAttachOnTheirFirstCallAndDetachWhenTheyEnd) {
    setGalleryFolder("/sdcard/Pictures");
    // An object made on this thread is dropped on a worker, and one made there is kept here.
    JavaRef madeHere = bridge().newObject(echo, {JavaArg::string("m"), JavaArg::int32(1)});
    // A plain variable is enough: one worker writes it, and this thread reads it after the join.
    JavaRef madeThere;
    // These are atomic because all four workers add to them at the same time.
    std::atomic<int> attachedBefore{0}, leftOver{0}, answers{0}, attachedDuring{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t) {
        // held is filled here, on the creating thread, and only for worker 0; the others get an
        // empty reference. The lambda is mutable so that the worker can reset it. t is copied
        // because the loop goes on changing it.
        workers.emplace_back([&, t, held = t == 0 ? std::move(madeHere) : JavaRef()]() mutable {
            JNIEnv* e = nullptr;
            // GetEnv reports whether the thread is attached without attaching it, so asking does
            // not spoil the check.
            if (vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6) == JNI_OK)
                ++attachedBefore;
            // This first call attaches the thread. It runs before the counter starts and adds one
            // answer, which is why each worker is expected to give 501 and not 500.
            if (galleryFolder() == "/sdcard/Pictures")
                ++answers;
            // At least one and not exactly one, since other workers may be attached under the same
            // name at this moment. The comparison adds 0 or 1.
            attachedDuring += liveJavaThreads("tintora-native") >= 1;
            LocalRefCounter counter;
            for (int i = 0; i < 500; ++i) {
                if (galleryFolder() == "/sdcard/Pictures")
                    ++answers;
            }
            leftOver += counter.live();
            // Drops the object on a thread other than the one that made it, which a JNI local
            // reference would not allow.
            held.reset();
            // This object must outlive its worker. Local references end when their thread
            // detaches, so the bridge has to hold it in a form that does not depend on the thread.
            if (t == 1)
                madeThere = bridge().newObject(echo, {JavaArg::string("w"), JavaArg::int32(2)});
        });
    }
    // After the joins the workers have fully ended, including their detaching, so the totals,
    // madeThere and the count of live Java threads can be read.
    for (auto& w : workers)
        w.join();
    EXPECT_EQ(attachedBefore, 0) << "a new thread starts detached";
    EXPECT_EQ(answers, 4 * 501);
    EXPECT_EQ(leftOver, 0);
    bool alive = true;
    // Gives the name of the Java thread that made the call and sets alive to whether that thread
    // is still running.
    EXPECT_EQ(threadOf("Utils.returnGalleryFolder", &alive), "tintora-native");
    EXPECT_FALSE(alive) << "the worker's Java thread ended with it";
    EXPECT_EQ(attachedDuring, 4) << "each worker ran as an attached Java thread";
    EXPECT_EQ(liveJavaThreads("tintora-native"), 0) << "every worker was detached";
    ASSERT_TRUE(madeThere);
    // "w" repeated twice shows the object is still usable from this thread after its maker is
    // gone.
    EXPECT_EQ(bridge().call(madeThere, "name", {}, JavaType::string()), JavaValue(std::string("ww")));
}

TEST_F(JniBridgeTest, UiThreadTasksRunOnceOnTheActivitysThread) {
    // Counts the tasks that ran to their end: the first and third add one each, the throwing one
    // adds nothing, so 2 is expected from three tasks.
    std::atomic<int> ran{0};
    std::thread::id where;
    bridge().runOnUiThread([&] {
        where = std::this_thread::get_id();
        ++ran;
    });
    // A task that throws is logged on the UI thread; the next one still runs.
    bridge().runOnUiThread([] { throw std::runtime_error("task broke"); });
    bridge().runOnUiThread([&] {
        // Calls from the UI thread go through the same bridge.
        plat::androidBridge().callStatic(hostClass(), "AddBannerAds", {}, JavaType::voidType());
        ++ran;
    });
    // The tasks hold references to this test's local variables, so they must be done before the
    // checks read those and before the test returns.
    drainUiThread();
    EXPECT_EQ(ran, 2);
    EXPECT_NE(where, std::this_thread::get_id());
    EXPECT_TRUE(log_.contains(plat::LogLevel::Error, "UI-thread task failed: task broke"));
    EXPECT_EQ(threadOf("Host.AddBannerAds"), "ui");
    const std::vector<std::string> calls = takeCalls();
    // Three hand-overs and one host call make four. The assertion guards the indexing below.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0], "Activity.runOnUiThread(String org.plat.NativeTask)");
    // AddBannerAds is called by the third task, so it comes after all three hand-overs and is last
    // however early the first two tasks ran.
    EXPECT_EQ(calls[3], "Host.AddBannerAds()");
}

} // namespace
} // namespace jvmtest
