/*
 * Holds the process-wide Java bridge, creating it on first use, and implements the recording
 * bridge that stands in for Java in tests. A recorded method call or field read first appends a
 * Call with its arguments already turned to text, then looks up a failure, then an answer, and
 * last falls back to a default. Object ids come from one counter shared by all creation paths, so
 * they follow the order of creation. Only the process-wide pointer is locked; the recording
 * bridge's own lists are not.
 */
#include "platform/android.h"

#include "platform/log.h"

#include <mutex>

namespace plat {

#ifdef __ANDROID__
std::shared_ptr<AndroidBridge> makeSdlJniAndroidBridge(); // android_jni.cpp
#endif

// Only dots are replaced, so "android.content.Context" becomes "Landroid/content/Context;" and a
// "$" before a nested class name stays as it is.
std::string JavaType::descriptor() const {
    switch (kind) {
    case Kind::Void:
        return "V";
    case Kind::Boolean:
        return "Z";
    case Kind::Int:
        return "I";
    case Kind::Long:
        return "J";
    case Kind::Float:
        return "F";
    case Kind::Double:
        return "D";
    case Kind::Object:
        break;
    }
    std::string slashed = className;
    for (char& c : slashed) {
        if (c == '.') {
            c = '/';
        }
    }
    return "L" + slashed + ";";
}

std::string describeJavaValue(const JavaValue& value) {
    struct Describe {
        std::string operator()(std::monostate) const { return "null"; }
        std::string operator()(bool flag) const { return flag ? "true" : "false"; }
        std::string operator()(int32_t n) const { return std::to_string(n); }
        // The suffix keeps a long apart from an int in recorded calls: 42 as int64_t gives "42L",
        // as int32_t "42".
        std::string operator()(int64_t n) const { return std::to_string(n) + "L"; }
        std::string operator()(double n) const { return std::to_string(n); }
        std::string operator()(const std::string& text) const { return "\"" + text + "\""; }
        std::string operator()(const JavaRef& ref) const {
            if (!ref) {
                return "null";
            }
            // The id tells two objects of one class apart, as in "<android.net.Uri#3>"; objects of
            // other bridges show their class alone.
            if (const auto* recorded = dynamic_cast<const RecordedJavaObject*>(ref.get())) {
                return "<" + recorded->className() + "#" + std::to_string(recorded->id()) + ">";
            }
            return "<" + ref->className() + ">";
        }
    };
    return std::visit(Describe{}, value);
}

namespace {

// Guards the pointer below, not the calls made through the bridge.
std::mutex bridgeMutex;
std::shared_ptr<AndroidBridge> currentBridge;

std::shared_ptr<AndroidBridge> defaultBridge() {
#ifdef __ANDROID__
    // An empty result falls through to the silent bridge, which androidBridge() then keeps until
    // it is replaced; the factory is not asked again before that.
    if (auto jni = makeSdlJniAndroidBridge()) {
        return jni;
    }
#endif
    return std::make_shared<SilentAndroidBridge>();
}

std::vector<std::string> describeArgs(const std::vector<JavaArg>& args) {
    std::vector<std::string> texts;
    for (const auto& arg : args) {
        texts.push_back(describeJavaValue(arg.value));
    }
    return texts;
}

std::vector<JavaType> argTypes(const std::vector<JavaArg>& args) {
    std::vector<JavaType> types;
    for (const auto& arg : args) {
        types.push_back(arg.type);
    }
    return types;
}

} // namespace

// The reference does not share ownership: it is valid until setAndroidBridge drops the bridge, so
// fetch it anew after a replacement.
AndroidBridge& androidBridge() {
    std::lock_guard lock(bridgeMutex);
    if (!currentBridge) {
        currentBridge = defaultBridge();
    }
    return *currentBridge;
}

void setAndroidBridge(std::shared_ptr<AndroidBridge> bridge) {
    std::lock_guard lock(bridgeMutex);
    // If this was the last owner, the old bridge is destroyed here with the lock still held, so
    // its destructor must not call androidBridge() or setAndroidBridge().
    currentBridge = std::move(bridge);
}

JavaRef RecordingAndroidBridge::makeObject(const std::string& className) {
    return std::make_shared<RecordedJavaObject>(className, nextId_++);
}

void RecordingAndroidBridge::answer(const std::string& className, const std::string& member,
                                    JavaValue value) {
    answers_.push_back({className, member, std::move(value)});
}

void RecordingAndroidBridge::fail(const std::string& className, const std::string& member,
                                  std::string reason) {
    failures_.push_back({className, member, std::move(reason)});
}

// Searches from the newest entry, so the latest matching reason is the one thrown. Overloads share
// one entry because arguments are not compared.
void RecordingAndroidBridge::failIfTold(const std::string& className, const std::string& member) const {
    for (auto it = failures_.rbegin(); it != failures_.rend(); ++it) {
        if ((it->className == "*" || it->className == className) && it->member == member) {
            logError("Java call failed: " + className + "." + member + ": " + it->reason);
            throw JavaException(className + "." + member + ": " + it->reason);
        }
    }
}

JavaValue RecordingAndroidBridge::answerFor(const std::string& className, const std::string& member,
                                            const JavaType& result) {
    // Failures come first: a member told to fail throws even if an answer was set for it later.
    failIfTold(className, member);
    // The latest matching answer wins, so a test can change its mind.
    for (auto it = answers_.rbegin(); it != answers_.rend(); ++it) {
        // A wildcard ranks by age like any other entry: after answer("com.x.Utils", "get", a) and
        // then answer("*", "get", b), the call gives b.
        if ((it->className == "*" || it->className == className) && it->member == member) {
            return it->value;
        }
    }
    // Strings travel as std::string rather than as JavaRef, so an unanswered String result is null
    // instead of a made-up object.
    if (result.kind == JavaType::Kind::Object && result.className != "java.lang.String") {
        return makeObject(result.className);
    }
    return {};
}

JavaValue RecordingAndroidBridge::callStatic(const std::string& className, const std::string& method,
                                             const std::vector<JavaArg>& args, const JavaType& result) {
    // Recorded before the lookup, so a call that throws still appears in calls().
    calls_.push_back({Call::Kind::Static, className, method, describeArgs(args), argTypes(args), result, 0});
    return answerFor(className, method, result);
}

JavaValue RecordingAndroidBridge::call(const JavaRef& object, const std::string& method,
                                       const std::vector<JavaArg>& args, const JavaType& result) {
    // A null receiver casts to null and is recorded as class "null" with id 0, which no made
    // object has because ids start at 1.
    const auto* recorded = dynamic_cast<const RecordedJavaObject*>(object.get());
    const std::string className = object ? object->className() : "null";
    calls_.push_back({Call::Kind::Instance, className, method, describeArgs(args), argTypes(args), result,
                      recorded ? recorded->id() : 0});
    return answerFor(className, method, result);
}

JavaValue RecordingAndroidBridge::getStaticField(const std::string& className, const std::string& field,
                                                 const JavaType& type) {
    calls_.push_back({Call::Kind::StaticField, className, field, {}, {}, type, 0});
    return answerFor(className, field, type);
}

JavaRef RecordingAndroidBridge::newObject(const std::string& className, const std::vector<JavaArg>& args) {
    calls_.push_back(
        {Call::Kind::New, className, {}, describeArgs(args), argTypes(args), JavaType::object(className), 0});
    // Answers and failures are not consulted for constructors; each call gives a new object with
    // the next id.
    return makeObject(className);
}

JavaRef RecordingAndroidBridge::currentActivity() {
    // One activity serves the bridge's whole life, even across clear(), so callers can compare
    // references. Its first request uses up an id: asked for before anything else, it is #1 and
    // the next object #2.
    if (!activity_) {
        activity_ = makeObject("android.app.Activity");
    }
    calls_.push_back({Call::Kind::CurrentActivity,
                      activity_->className(),
                      {},
                      {},
                      {},
                      JavaType::object("android.app.Activity"),
                      0});
    return activity_;
}

void RecordingAndroidBridge::runOnUiThread(std::function<void()> task) {
    // Recorded before the task runs, so calls the task makes at once follow this entry. Such a
    // task runs on the caller's thread and finishes before this method returns.
    calls_.push_back({Call::Kind::RunOnUiThread, {}, {}, {}, {}, JavaType::voidType(), 0});
    if (runAtOnce_) {
        if (task) {
            task();
        }
    } else {
        uiTasks_.push_back(std::move(task));
    }
}

int RecordingAndroidBridge::runUiTasks() {
    std::vector<std::function<void()>> tasks;
    // Taking the list first lets a task queue further tasks: they land in the emptied uiTasks_ and
    // wait for the next runUiTasks(), while the loop's iterators stay valid.
    tasks.swap(uiTasks_);
    for (auto& task : tasks) {
        if (task) {
            task();
        }
    }
    return static_cast<int>(tasks.size());
}

// Declared argument and result types are left out of the text; tests that check them need calls().
std::vector<std::string> RecordingAndroidBridge::callLines() const {
    std::vector<std::string> lines;
    for (const auto& c : calls_) {
        std::string args;
        for (size_t i = 0; i < c.args.size(); ++i) {
            args += (i ? ", " : "") + c.args[i];
        }
        switch (c.kind) {
        case Call::Kind::Static:
            lines.push_back("static " + c.className + "." + c.member + "(" + args + ")");
            break;
        case Call::Kind::Instance:
            lines.push_back("call " + c.className + "#" + std::to_string(c.receiverId) + "." + c.member +
                            "(" + args + ")");
            break;
        case Call::Kind::StaticField:
            lines.push_back("field " + c.className + "." + c.member);
            break;
        case Call::Kind::New:
            lines.push_back("new " + c.className + "(" + args + ")");
            break;
        case Call::Kind::CurrentActivity:
            lines.push_back("currentActivity");
            break;
        case Call::Kind::RunOnUiThread:
            lines.push_back("runOnUiThread");
            break;
        }
    }
    return lines;
}

} // namespace plat
