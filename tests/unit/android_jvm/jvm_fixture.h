// jvm_fixture.h — a real JVM in the test process, with the Java stand-ins the game calls.
//
// The JVM starts once per process (JNI allows one) with -Xcheck:jni, the stand-ins compiled
// at build time on its class path (tests/unit/android_jvm/java plus the APK's own
// org.plat.NativeTask) and org.plat.NativeTask's native method registered. JvmTest installs
// the real JNI bridge over it, with an instance of the host activity as the current activity,
// and checks after each test that the JVM printed no JNI warning.
//
// LocalRefCounter counts the local references a thread makes and deletes outside Java
// calls, by putting a counting copy of the JNI function table in front of the thread's
// environment: what the bridge makes and forgets shows as a count above zero.
#pragma once

#include <jni.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/android.h"
#include "platform/android/jni_bridge.h"

namespace jvmtest {

// The process's JVM (started on first use) and the main thread's environment; fails the
// test when it cannot start.
JavaVM* vm();
JNIEnv* mainEnv();
// The host activity object (a global reference).
jobject activity();
// Everything the JVM printed so far (its warnings included).
std::string jvmOutput();

// Calls of the stand-ins since the last take, "Class.method(Type value, ...)".
std::vector<std::string> takeCalls();
// The next call of `name` ("Utils.returnGalleryFolder") throws IllegalStateException(reason).
void failNext(const std::string& name, const std::string& reason);
// What the stand-in helper library answers for the gallery folder (empty: null).
void setGalleryFolder(const std::string& path);
// Waits until the stand-in UI thread ran everything posted to it.
void drainUiThread();
// The name of the Java thread that made the latest call of `name`, and whether it still runs.
std::string threadOf(const std::string& name, bool* alive = nullptr);
// How many live Java threads have that name.
int liveJavaThreads(const std::string& name);
// Sets java.util.Locale's default (language, country).
void setDefaultLocale(const std::string& language, const std::string& country);

class LocalRefCounter {
public:
    // Counts on the calling thread, which must be attached, until destroyed.
    LocalRefCounter();
    ~LocalRefCounter();
    LocalRefCounter(const LocalRefCounter&) = delete;
    LocalRefCounter& operator=(const LocalRefCounter&) = delete;
    // Local references made and not deleted since the counter started.
    long live() const;
    long made() const;

private:
    JNIEnv* env_;
    const JNINativeInterface_* previous_;
};

class JvmTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::shared_ptr<plat::AndroidBridge> bridge_;
    size_t outputBefore_ = 0;
};

} // namespace jvmtest
