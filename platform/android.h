// android.h — the bridge to Java on Android: classes by name, calls, fields, objects.
//
// The game reaches the host activity, the Android framework (share intents, URIs,
// java.util.Locale) and helper libraries through this one interface: static and
// instance method calls with string, number and object arguments and results, static
// fields, creating objects, running a task on Android's UI thread and the current
// activity. On Android the JNI bridge serves it (android_jni.cpp; on the desktop the same
// code runs against a JVM the tests start, see android/jni_bridge.h); elsewhere the silent
// bridge answers every call with nothing; tests install a RecordingAndroidBridge to see the
// exact calls and to choose the answers.
//
// Failures: the JNI bridge logs a missing class, method or field and an exception thrown
// on the Java side ("Java call failed: ..."), clears the exception and throws JavaException,
// so that a caller can tell a failed call from a void or null result.
//
// Java types: JNI needs each method's exact signature, so every argument and result
// carries its declared Java type (JavaType): "java.lang.String", "android.content.Context",
// int, boolean, void... Class names are dotted ("android.content.Intent").
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace plat {

// A failed Java call (already logged by the bridge that throws it).
class JavaException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A reference to a Java object, kept alive while a handle exists. Empty = Java null.
class JavaObject {
public:
    virtual ~JavaObject() = default;
    // The object's class as the bridge knows it ("android.content.Intent").
    virtual std::string className() const = 0;
};
using JavaRef = std::shared_ptr<JavaObject>;

// A declared Java type: a primitive or a dotted class name.
struct JavaType {
    enum class Kind { Void, Boolean, Int, Long, Float, Double, Object };
    Kind kind = Kind::Void;
    std::string className; // Object only

    static JavaType voidType() { return {Kind::Void, {}}; }
    static JavaType boolean() { return {Kind::Boolean, {}}; }
    static JavaType int32() { return {Kind::Int, {}}; }
    static JavaType int64() { return {Kind::Long, {}}; }
    static JavaType float32() { return {Kind::Float, {}}; }
    static JavaType float64() { return {Kind::Double, {}}; }
    static JavaType string() { return {Kind::Object, "java.lang.String"}; }
    static JavaType object(std::string dottedName) { return {Kind::Object, std::move(dottedName)}; }

    // The JNI descriptor: "I", "Z", "Ljava/lang/String;", "V".
    std::string descriptor() const;
    bool operator==(const JavaType&) const = default;
};

// A Java value: nothing (void or null), boolean, int, long, float/double, string or object.
using JavaValue = std::variant<std::monostate, bool, int32_t, int64_t, double, std::string, JavaRef>;

// One argument: its value and the parameter type the method declares.
struct JavaArg {
    JavaValue value;
    JavaType type;

    static JavaArg string(std::string text) { return {std::move(text), JavaType::string()}; }
    // A Java null where the method takes a String.
    static JavaArg nullString() { return {std::monostate{}, JavaType::string()}; }
    static JavaArg int32(int32_t number) { return {number, JavaType::int32()}; }
    static JavaArg boolean(bool flag) { return {flag, JavaType::boolean()}; }
    static JavaArg object(JavaRef ref, std::string declaredClass) {
        return {std::move(ref), JavaType::object(std::move(declaredClass))};
    }
};

// A readable form of a value for logs and recorded calls: "null", "true", "42", "\"text\"",
// "<android.net.Uri>".
std::string describeJavaValue(const JavaValue& value);

class AndroidBridge {
public:
    virtual ~AndroidBridge() = default;

    // Whether calls reach Java (only the JNI bridge says yes).
    virtual bool available() const = 0;

    // ClassName.method(args) returning `result`; nothing for void. A failure throws
    // JavaException (the JNI bridge) or answers nothing (the others).
    virtual JavaValue callStatic(const std::string& className, const std::string& method,
                                 const std::vector<JavaArg>& args, const JavaType& result) = 0;
    // object.method(args) returning `result`.
    virtual JavaValue call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args,
                           const JavaType& result) = 0;
    // The static field ClassName.field of the given type.
    virtual JavaValue getStaticField(const std::string& className, const std::string& field,
                                     const JavaType& type) = 0;
    // new ClassName(args); empty off Android.
    virtual JavaRef newObject(const std::string& className, const std::vector<JavaArg>& args) = 0;
    // The activity hosting the app; empty off Android.
    virtual JavaRef currentActivity() = 0;
    // Runs the task on Android's UI thread later (activity.runOnUiThread); dropped off Android.
    // The task must not throw: it ends on a Java thread, where the bridge logs and drops an
    // escaping exception.
    virtual void runOnUiThread(std::function<void()> task) = 0;
};

// Answers every call with nothing; the bridge on platforms without Java.
class SilentAndroidBridge final : public AndroidBridge {
public:
    bool available() const override { return false; }
    JavaValue callStatic(const std::string&, const std::string&, const std::vector<JavaArg>&,
                         const JavaType&) override {
        return {};
    }
    JavaValue call(const JavaRef&, const std::string&, const std::vector<JavaArg>&,
                   const JavaType&) override {
        return {};
    }
    JavaValue getStaticField(const std::string&, const std::string&, const JavaType&) override { return {}; }
    JavaRef newObject(const std::string&, const std::vector<JavaArg>&) override { return {}; }
    JavaRef currentActivity() override { return {}; }
    void runOnUiThread(std::function<void()>) override {}
};

// A Java object that exists only in the recording bridge.
class RecordedJavaObject final : public JavaObject {
public:
    RecordedJavaObject(std::string className, int id) : className_(std::move(className)), id_(id) {}
    std::string className() const override { return className_; }
    int id() const { return id_; }

private:
    std::string className_;
    int id_;
};

// Remembers every call, in order, and answers with what the test set up.
class RecordingAndroidBridge final : public AndroidBridge {
public:
    struct Call {
        enum class Kind { Static, Instance, StaticField, New, CurrentActivity, RunOnUiThread };
        Kind kind;
        std::string className;         // the class; for instance calls the receiver's class
        std::string member;            // method or field; empty for New, CurrentActivity, RunOnUiThread
        std::vector<std::string> args; // describeJavaValue of each argument
        std::vector<JavaType> argTypes;
        JavaType result;
        int receiverId = 0; // the RecordedJavaObject id of an instance call's receiver
    };

    // Creates an object as the bridge would hand it out (to return from a call).
    JavaRef makeObject(const std::string& className);

    // Later calls of className.member (static, instance or field; "*" matches any class) answer
    // `value`. Without an answer, object results are fresh objects of the declared class and
    // other results are nothing.
    void answer(const std::string& className, const std::string& member, JavaValue value);

    // Later calls of className.member (as for answer) are recorded, then fail as the JNI
    // bridge fails: logged and thrown as JavaException(reason).
    void fail(const std::string& className, const std::string& member, std::string reason);

    // Whether runOnUiThread runs its task at once (default) or keeps it for runUiTasks().
    void setRunUiTasksAtOnce(bool atOnce) { runAtOnce_ = atOnce; }
    // Runs the kept UI-thread tasks; returns how many ran.
    int runUiTasks();

    const std::vector<Call>& calls() const { return calls_; }
    void clear() { calls_.clear(); }

    // One line per call: "static com.x.Utils.CreateInstance()", "call
    // com.x.Utils#1.setContext(<android.app.Activity>)".
    std::vector<std::string> callLines() const;

    bool available() const override { return true; }
    JavaValue callStatic(const std::string& className, const std::string& method,
                         const std::vector<JavaArg>& args, const JavaType& result) override;
    JavaValue call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args,
                   const JavaType& result) override;
    JavaValue getStaticField(const std::string& className, const std::string& field,
                             const JavaType& type) override;
    JavaRef newObject(const std::string& className, const std::vector<JavaArg>& args) override;
    JavaRef currentActivity() override;
    void runOnUiThread(std::function<void()> task) override;

private:
    JavaValue answerFor(const std::string& className, const std::string& member, const JavaType& result);

    struct Answer {
        std::string className, member;
        JavaValue value;
    };
    std::vector<Call> calls_;
    std::vector<Answer> answers_;
    struct Failure {
        std::string className, member, reason;
    };
    std::vector<Failure> failures_;
    void failIfTold(const std::string& className, const std::string& member) const;
    std::vector<std::function<void()>> uiTasks_;
    JavaRef activity_;
    bool runAtOnce_ = true;
    int nextId_ = 1;
};

// The process-wide bridge: JNI on Android, silent elsewhere, unless replaced.
AndroidBridge& androidBridge();

// Replaces the process-wide bridge (tests); an empty pointer restores the default.
void setAndroidBridge(std::shared_ptr<AndroidBridge> bridge);

} // namespace plat
