// jni_bridge.h — the JNI bridge, on Android and on a desktop JVM.
//
// The bridge's code is the same on both; only the host differs: where the calling thread's
// JNIEnv comes from and which object is the current activity. On Android that is SDL
// (SDL_AndroidGetJNIEnv attaches a thread on first use and detaches it when it ends;
// SDL_AndroidGetActivity). On the desktop the tests start a JVM themselves (JNI_CreateJavaVM)
// and hand it in through jvmHost.
//
// Classes are looked up through the activity's class loader when there is an activity: on
// Android, FindClass on a thread attached from native code only sees the system's classes,
// not the APK's (the helper library, org.plat.NativeTask, the host activity).
//
// Strings cross as UTF-16 (NewString / GetStringChars), not as JNI's modified UTF-8, so
// that characters outside the Basic Multilingual Plane survive and Android's CheckJNI
// does not abort on them.
#pragma once

#include <jni.h>

#include <functional>
#include <memory>

#include "platform/android.h"

namespace plat {

struct JniHost {
    // The calling thread's environment, attaching the thread to the VM when needed.
    std::function<JNIEnv*()> env;
    // A new local reference to the current activity, or null.
    std::function<jobject(JNIEnv*)> activity;
};

std::shared_ptr<AndroidBridge> makeJniAndroidBridge(JniHost host);

// A host over a JVM this process runs: a thread that is not attached yet is attached on its
// first call (as a daemon, so it never holds the VM's shutdown up) and detached again
// when it ends. `activity` is a global reference the host keeps (may be null).
JniHost jvmHost(JavaVM* vm, jobject activity);

// Binds org.plat.NativeTask.nativeRun to the bridge's code. Android finds it by its exported
// name in the loaded library; a JVM embedded in a program needs it registered. Returns false
// (with the Java exception cleared and logged) when the class is missing.
bool registerNativeTask(JNIEnv* env);

// Reads a Java string as UTF-8 (empty for null).
std::string javaString(JNIEnv* env, jstring text);
// A new local reference to a Java string with the UTF-8 text's characters.
jstring newJavaString(JNIEnv* env, const std::string& text);

} // namespace plat
