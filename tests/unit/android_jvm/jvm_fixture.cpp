#include "jvm_fixture.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace jvmtest {

namespace {

// Guards output, because the JVM may print from its own threads while a test reads the text.
std::mutex outputMutex;
std::string output;

// The JVM's own printing (warnings of -Xcheck:jni included) comes here.
jint JNICALL capturePrint(FILE* stream, const char* format, va_list args) {
    char buffer[4096];
    // The result may exceed the buffer: n is the full length of the message, while the buffer
    // keeps at most 4095 bytes and a terminator.
    const int n = vsnprintf(buffer, sizeof buffer, format, args);
    {
        std::lock_guard lock(outputMutex);
        output += buffer;
    }
    // The text is passed on as well as kept, so JVM messages still show up in the test log.
    fputs(buffer, stream ? stream : stderr);
    return n;
}

// What start() leaves behind. activity is set as the last step, so it stays null on every failing
// path, while vm and env may already be set when error is not empty.
struct Jvm {
    JavaVM* vm = nullptr;
    JNIEnv* env = nullptr;
    jobject activity = nullptr;
    std::string error;
};

// Creates the JVM, registers the native task method and makes the host activity, in that order. A
// failing step fills error and returns at once instead of throwing; jvm() keeps that result, so a
// failed start is not tried again in this process.
Jvm start() {
    Jvm jvm;
    std::string classPath = std::string("-Djava.class.path=") + TINTORA_JVM_CLASSES;
    // The options hold bare pointers into classPath, so that string has to live until
    // JNI_CreateJavaVM has returned.
    JavaVMOption options[] = {
        {const_cast<char*>(classPath.c_str()), nullptr},
        {const_cast<char*>("-Xcheck:jni"), nullptr},
        {const_cast<char*>("-Xmx64m"), nullptr},
        {const_cast<char*>("-XX:+UseSerialGC"), nullptr},
        {const_cast<char*>("-XX:TieredStopAtLevel=1"), nullptr},
        {const_cast<char*>("-XX:-UsePerfData"), nullptr},
        {const_cast<char*>("-Xrs"), nullptr}, // leave SIGINT, SIGTERM, SIGQUIT to the test runner
        {const_cast<char*>("vfprintf"), reinterpret_cast<void*>(&capturePrint)},
    };
    JavaVMInitArgs args{};
    args.version = JNI_VERSION_1_8;
    args.nOptions = sizeof options / sizeof options[0];
    args.options = options;
    // An option the JVM does not know makes creation fail instead of being skipped, so a run
    // cannot quietly go without one of the options above.
    args.ignoreUnrecognized = JNI_FALSE;
    if (JNI_CreateJavaVM(&jvm.vm, reinterpret_cast<void**>(&jvm.env), &args) != JNI_OK) {
        jvm.error = "JNI_CreateJavaVM failed";
        return jvm;
    }
    JNIEnv* e = jvm.env;
    if (!plat::registerNativeTask(e)) {
        jvm.error = "org.plat.NativeTask is not on the class path";
        return jvm;
    }
    jclass host = e->FindClass(TINTORA_JVM_HOST_CLASS);
    if (!host) {
        // The exception has to be printed and cleared here: with one pending, hardly any other JNI
        // call is allowed on this thread.
        e->ExceptionDescribe();
        e->ExceptionClear();
        jvm.error = std::string("no host activity class ") + TINTORA_JVM_HOST_CLASS;
        return jvm;
    }
    jobject made = e->NewObject(host, e->GetMethodID(host, "<init>", "()V"));
    if (e->ExceptionCheck() || !made) {
        e->ExceptionDescribe();
        e->ExceptionClear();
        jvm.error = "the host activity cannot be made";
        return jvm;
    }
    // A local reference belongs to the thread that made it; the global one can be used from any
    // thread and lasts until the JVM ends.
    jvm.activity = e->NewGlobalRef(made);
    e->DeleteLocalRef(made);
    e->DeleteLocalRef(host);
    return jvm;
}

// Tells the shutdown code whether a JVM was ever asked for, without calling jvm(), which would
// start one.
bool jvmStarted = false;

Jvm& jvm() {
    // Initialisation of a function-local static runs once even when several threads arrive
    // together, which keeps the process to a single JNI_CreateJavaVM call.
    static Jvm instance = start();
    jvmStarted = true;
    return instance;
}

// Ends the JVM once every test has run, before the process exits: left running, its threads
// (the compiler, the collector, the stand-in UI thread) go on while exit() destroys the
// statics they and the bridge's last references use, which can end the process in an abort
// after every test passed.
class JvmShutdown : public ::testing::Environment {
public:
    void TearDown() override {
        // With --gtest_repeat this runs after every round; a process gets one JVM only, so it
        // ends after the last round.
        const int rounds = GTEST_FLAG_GET(repeat);
        // The order of the tests matters. The round is counted first, even when no JVM runs, and
        // jvmStarted is read before jvm(), so a run whose tests never touched Java does not start
        // a JVM just to end it. With two rounds, the first gives 1 != 2 and returns, the second
        // gives 2 and goes on.
        if (++roundsEnded_ != rounds || !jvmStarted || !jvm().vm)
            return;
        // The bridge goes first and the UI thread is drained next, as both still need a working
        // JVM. DestroyJavaVM then waits for the remaining non-daemon Java threads.
        plat::setAndroidBridge(nullptr);
        drainUiThreadOf(jvm().env);
        if (jvm().vm->DestroyJavaVM() != JNI_OK)
            ADD_FAILURE() << "DestroyJavaVM failed";
        // These pointers mean nothing once the JVM is gone. The activity's global reference is
        // only forgotten, not deleted, since it ended with the JVM.
        jvm().vm = nullptr;
        jvm().env = nullptr;
        jvm().activity = nullptr;
    }

private:
    int roundsEnded_ = 0;

    // Takes the environment as an argument and only prints a Java exception, where the public
    // drainUiThread() fails the calling test. A missing class leaves an exception pending too,
    // which the check at the end clears.
    static void drainUiThreadOf(JNIEnv* e) {
        jclass cls = e->FindClass("android/app/Activity");
        if (cls) {
            e->CallStaticVoidMethod(cls, e->GetStaticMethodID(cls, "drainUiThread", "()V"));
            e->DeleteLocalRef(cls);
        }
        if (e->ExceptionCheck()) {
            e->ExceptionDescribe();
            e->ExceptionClear();
        }
    }
};

// GoogleTest takes ownership of the environment and deletes it. The variable exists for its
// initialiser, which registers the environment during static initialisation, before the tests run.
[[maybe_unused]] ::testing::Environment* const jvmShutdown =
    ::testing::AddGlobalTestEnvironment(new JvmShutdown);

// Fails the calling test on a pending Java exception.
void expectNoException(JNIEnv* e, const char* what) {
    if (e->ExceptionCheck()) {
        e->ExceptionDescribe();
        e->ExceptionClear();
        ADD_FAILURE() << "Java exception in " << what;
    }
}

// Finds a class by its slash-separated name. If there is none, the calling test fails and null
// comes back; otherwise the caller owns the local reference and deletes it.
jclass standIn(JNIEnv* e, const char* name) {
    jclass cls = e->FindClass(name);
    expectNoException(e, name);
    return cls;
}

// The environment of the calling thread (the tests' helpers run on attached threads only).
JNIEnv* env() {
    // GetEnv leaves null for a thread that is not attached, which LocalRefCounter checks for.
    JNIEnv* e = nullptr;
    vm()->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
    return e;
}

} // namespace

// Adds a failure on each call after a bad start, yet may still return a JVM, because steps after
// its creation can fail too. SetUp therefore checks activity() as well.
JavaVM* vm() {
    Jvm& j = jvm();
    if (!j.error.empty()) {
        ADD_FAILURE() << j.error;
    }
    return j.vm;
}

// This environment belongs to the thread whose call started the JVM and is valid on that thread
// only.
JNIEnv* mainEnv() {
    return jvm().env;
}

jobject activity() {
    return jvm().activity;
}

std::string jvmOutput() {
    std::lock_guard lock(outputMutex);
    return output;
}

std::vector<std::string> takeCalls() {
    JNIEnv* e = env();
    jclass calls = standIn(e, "org/plat/standin/Calls");
    auto lines = static_cast<jobjectArray>(
        e->CallStaticObjectMethod(calls, e->GetStaticMethodID(calls, "take", "()[Ljava/lang/String;")));
    expectNoException(e, "Calls.take");
    std::vector<std::string> out;
    // A null array gives an empty list. Each element's reference is deleted within the loop, so a
    // long list of calls does not pile up local references, which -Xcheck:jni would warn about.
    for (jsize i = 0; lines && i < e->GetArrayLength(lines); ++i) {
        auto line = static_cast<jstring>(e->GetObjectArrayElement(lines, i));
        out.push_back(plat::javaString(e, line));
        e->DeleteLocalRef(line);
    }
    e->DeleteLocalRef(lines);
    e->DeleteLocalRef(calls);
    return out;
}

void failNext(const std::string& name, const std::string& reason) {
    JNIEnv* e = env();
    jclass calls = standIn(e, "org/plat/standin/Calls");
    jstring n = plat::newJavaString(e, name);
    jstring r = plat::newJavaString(e, reason);
    e->CallStaticVoidMethod(
        calls, e->GetStaticMethodID(calls, "failNext", "(Ljava/lang/String;Ljava/lang/String;)V"), n, r);
    expectNoException(e, "Calls.failNext");
    e->DeleteLocalRef(n);
    e->DeleteLocalRef(r);
    e->DeleteLocalRef(calls);
}

void setGalleryFolder(const std::string& path) {
    JNIEnv* e = env();
    jclass utils = standIn(e, "com/webelinx/androidutils/Utils");
    // An empty path becomes a Java null, not an empty string.
    jstring value = path.empty() ? nullptr : plat::newJavaString(e, path);
    e->SetStaticObjectField(utils, e->GetStaticFieldID(utils, "galleryFolder", "Ljava/lang/String;"), value);
    expectNoException(e, "Utils.galleryFolder");
    if (value) {
        e->DeleteLocalRef(value);
    }
    e->DeleteLocalRef(utils);
}

void drainUiThread() {
    JNIEnv* e = env();
    jclass cls = standIn(e, "android/app/Activity");
    e->CallStaticVoidMethod(cls, e->GetStaticMethodID(cls, "drainUiThread", "()V"));
    expectNoException(e, "Activity.drainUiThread");
    e->DeleteLocalRef(cls);
}

std::string threadOf(const std::string& name, bool* alive) {
    JNIEnv* e = env();
    jclass calls = standIn(e, "org/plat/standin/Calls");
    jstring n = plat::newJavaString(e, name);
    jobject thread = e->CallStaticObjectMethod(
        calls, e->GetStaticMethodID(calls, "threadOf", "(Ljava/lang/String;)Ljava/lang/Thread;"), n);
    expectNoException(e, "Calls.threadOf");
    std::string threadName;
    if (thread) {
        jclass threadClass = e->GetObjectClass(thread);
        auto text = static_cast<jstring>(
            e->CallObjectMethod(thread, e->GetMethodID(threadClass, "getName", "()Ljava/lang/String;")));
        expectNoException(e, "Thread.getName");
        threadName = plat::javaString(e, text);
        if (alive) {
            *alive = e->CallBooleanMethod(thread, e->GetMethodID(threadClass, "isAlive", "()Z"));
            expectNoException(e, "Thread.isAlive");
        }
        e->DeleteLocalRef(text);
        e->DeleteLocalRef(threadClass);
        e->DeleteLocalRef(thread);
    }
    e->DeleteLocalRef(n);
    e->DeleteLocalRef(calls);
    return threadName;
}

int liveJavaThreads(const std::string& name) {
    JNIEnv* e = env();
    jclass calls = standIn(e, "org/plat/standin/Calls");
    jstring n = plat::newJavaString(e, name);
    const jint count = e->CallStaticIntMethod(
        calls, e->GetStaticMethodID(calls, "liveThreadsNamed", "(Ljava/lang/String;)I"), n);
    expectNoException(e, "Calls.liveThreadsNamed");
    e->DeleteLocalRef(n);
    e->DeleteLocalRef(calls);
    return count;
}

// The default locale belongs to the whole JVM and TearDown does not put it back, so the setting
// also holds for the tests that follow.
void setDefaultLocale(const std::string& language, const std::string& country) {
    JNIEnv* e = env();
    jclass locale = standIn(e, "java/util/Locale");
    jstring l = plat::newJavaString(e, language);
    jstring c = plat::newJavaString(e, country);
    jobject made = e->NewObject(
        locale, e->GetMethodID(locale, "<init>", "(Ljava/lang/String;Ljava/lang/String;)V"), l, c);
    expectNoException(e, "new Locale");
    e->CallStaticVoidMethod(locale, e->GetStaticMethodID(locale, "setDefault", "(Ljava/util/Locale;)V"),
                            made);
    expectNoException(e, "Locale.setDefault");
    e->DeleteLocalRef(made);
    e->DeleteLocalRef(c);
    e->DeleteLocalRef(l);
    e->DeleteLocalRef(locale);
}

// ---- counting local references ------------------------------------------------------

namespace {

// Only references made at depth 0 belong to the code under test: inside a Java call, Java's
// own native methods run on this thread too, in frames the JVM frees itself.
thread_local const JNINativeInterface_* realTable = nullptr;
// How many wrapped JNI functions are running on this thread, one inside another. If a wrapped call
// runs Java code whose native method makes a string, that happens at depth 2 and returns to 1, so
// it is not counted; the outer result arrives at 0 and is.
thread_local int depth = 0;
thread_local long madeRefs = 0;
thread_local long liveRefs = 0;

// Left undefined on purpose: only the specialisation below has a body, and it takes the function's
// signature from the table member. A member it does not match, such as a variadic one, fails to
// compile.
template <auto Member> struct Counted;

// A function that returns a new local reference (and may run Java code meanwhile).
template <typename R, typename... A, R (JNICALL* JNINativeInterface_::*Member)(JNIEnv*, A...)>
struct Counted<Member> {
    static R JNICALL fn(JNIEnv* e, A... args) {
        ++depth;
        R result = (realTable->*Member)(e, args...);
        --depth;
        // Depth is lowered before this test, so 0 means the code under test made the call itself.
        // A null result is no reference and is left out.
        if (depth == 0 && result) {
            ++madeRefs;
            ++liveRefs;
        }
        return result;
    }
};

template <auto Member> struct Nested;

// A function that makes no reference itself but may run Java code (calls, class set-up).
template <typename R, typename... A, R (JNICALL* JNINativeInterface_::*Member)(JNIEnv*, A...)>
struct Nested<Member> {
    static R JNICALL fn(JNIEnv* e, A... args) {
        ++depth;
        // A void result cannot be stored in a variable, so depth is lowered in each branch after
        // its call.
        if constexpr (std::is_void_v<R>) {
            (realTable->*Member)(e, args...);
            --depth;
        } else {
            R result = (realTable->*Member)(e, args...);
            --depth;
            return result;
        }
    }
};

// Mirrors Counted: only deletions at depth 0 lower the count. Deleting null is allowed in JNI and
// changes nothing, so it must not lower it either.
void JNICALL countedDelete(JNIEnv* e, jobject ref) {
    if (depth == 0 && ref) {
        --liveRefs;
    }
    realTable->DeleteLocalRef(e, ref);
}

JNINativeInterface_ countingTable(const JNINativeInterface_* real) {
    // Starting from a full copy keeps every entry that is not replaced below pointing at the JVM's
    // own function.
    JNINativeInterface_ t = *real;
    using I = JNINativeInterface_;
    // Every function of the interface that hands out a local reference.
    t.FindClass = &Counted<&I::FindClass>::fn;
    t.GetSuperclass = &Counted<&I::GetSuperclass>::fn;
    t.GetObjectClass = &Counted<&I::GetObjectClass>::fn;
    t.ExceptionOccurred = &Counted<&I::ExceptionOccurred>::fn;
    t.NewLocalRef = &Counted<&I::NewLocalRef>::fn;
    t.AllocObject = &Counted<&I::AllocObject>::fn;
    // Of the call functions, the A forms, which take a jvalue array, are replaced. The variadic
    // and V entries stay the JVM's own, so calls made through those are not counted.
    t.NewObjectA = &Counted<&I::NewObjectA>::fn;
    t.CallObjectMethodA = &Counted<&I::CallObjectMethodA>::fn;
    t.CallNonvirtualObjectMethodA = &Counted<&I::CallNonvirtualObjectMethodA>::fn;
    t.CallStaticObjectMethodA = &Counted<&I::CallStaticObjectMethodA>::fn;
    t.GetObjectField = &Counted<&I::GetObjectField>::fn;
    t.GetStaticObjectField = &Counted<&I::GetStaticObjectField>::fn;
    t.NewString = &Counted<&I::NewString>::fn;
    t.NewStringUTF = &Counted<&I::NewStringUTF>::fn;
    t.NewObjectArray = &Counted<&I::NewObjectArray>::fn;
    t.GetObjectArrayElement = &Counted<&I::GetObjectArrayElement>::fn;
    t.ToReflectedMethod = &Counted<&I::ToReflectedMethod>::fn;
    t.ToReflectedField = &Counted<&I::ToReflectedField>::fn;
    t.DeleteLocalRef = &countedDelete;
    // Functions that run Java code on this thread.
    t.GetMethodID = &Nested<&I::GetMethodID>::fn;
    t.GetStaticMethodID = &Nested<&I::GetStaticMethodID>::fn;
    t.GetStaticFieldID = &Nested<&I::GetStaticFieldID>::fn;
    t.GetFieldID = &Nested<&I::GetFieldID>::fn;
    t.ExceptionDescribe = &Nested<&I::ExceptionDescribe>::fn;
    t.CallVoidMethodA = &Nested<&I::CallVoidMethodA>::fn;
    t.CallBooleanMethodA = &Nested<&I::CallBooleanMethodA>::fn;
    t.CallIntMethodA = &Nested<&I::CallIntMethodA>::fn;
    t.CallLongMethodA = &Nested<&I::CallLongMethodA>::fn;
    t.CallFloatMethodA = &Nested<&I::CallFloatMethodA>::fn;
    t.CallDoubleMethodA = &Nested<&I::CallDoubleMethodA>::fn;
    t.CallStaticVoidMethodA = &Nested<&I::CallStaticVoidMethodA>::fn;
    t.CallStaticBooleanMethodA = &Nested<&I::CallStaticBooleanMethodA>::fn;
    t.CallStaticIntMethodA = &Nested<&I::CallStaticIntMethodA>::fn;
    t.CallStaticLongMethodA = &Nested<&I::CallStaticLongMethodA>::fn;
    t.CallStaticFloatMethodA = &Nested<&I::CallStaticFloatMethodA>::fn;
    t.CallStaticDoubleMethodA = &Nested<&I::CallStaticDoubleMethodA>::fn;
    return t;
}

} // namespace

// Starts both counts at zero. Only one counter may live on a thread at a time, as the table, the
// saved real table and the counts are shared per thread. previous_ is read through env_, so env_
// has to stay declared first in the class.
LocalRefCounter::LocalRefCounter() : env_(env()), previous_(env_ ? env_->functions : nullptr) {
    static thread_local JNINativeInterface_ table;
    if (!env_) {
        ADD_FAILURE() << "LocalRefCounter on a thread without a JNI environment";
        return;
    }
    // The wrappers forward through realTable, so it and the copy must be ready before the
    // environment is pointed at the table.
    realTable = previous_;
    table = countingTable(previous_);
    depth = 0;
    madeRefs = 0;
    liveRefs = 0;
    env_->functions = &table;
}

LocalRefCounter::~LocalRefCounter() {
    if (env_) {
        // From here on the thread calls the JVM's functions directly again.
        env_->functions = previous_;
    }
}

long LocalRefCounter::live() const {
    // Reads the calling thread's count, so ask on the thread that made the counter. Deleting a
    // reference made before the counter started takes it below zero.
    return liveRefs;
}

long LocalRefCounter::made() const {
    return madeRefs;
}

// ---- the fixture ------------------------------------------------------------------

void JvmTest::SetUp() {
    ASSERT_TRUE(vm());
    ASSERT_TRUE(activity());
    // The result is thrown away: this drops calls left over from earlier tests, so a test sees
    // only its own.
    takeCalls();
    setGalleryFolder("");
    // Marks where this test's JVM output begins; warnings printed earlier are not held against it.
    outputBefore_ = jvmOutput().size();
    bridge_ = plat::makeJniAndroidBridge(plat::jvmHost(vm(), activity()));
    plat::setAndroidBridge(bridge_);
}

void JvmTest::TearDown() {
    // The bridge is released and the UI thread drained before the output is read, so a warning
    // printed by that late work still fails this test.
    plat::setAndroidBridge(nullptr);
    bridge_.reset();
    drainUiThread();
    // The output is only ever appended to, so the saved length is a valid start within it.
    const std::string printed = jvmOutput().substr(outputBefore_);
    EXPECT_EQ(printed.find("WARNING"), std::string::npos) << printed;
    EXPECT_EQ(printed.find("FATAL"), std::string::npos) << printed;
}

} // namespace jvmtest
