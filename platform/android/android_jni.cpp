// The JNI bridge, built only for Android. It reaches Java through SDL's JNI environment
// and activity. runOnUiThread needs the small Java class org.plat.NativeTask in the APK:
//     public final class NativeTask implements Runnable {
//         private final long task;
//         public NativeTask(long task) { this.task = task; }
//         public void run() { nativeRun(task); }
//         private static native void nativeRun(long task);
//     }
#ifdef __ANDROID__

#include "platform/android.h"
#include "platform/log.h"

#include <SDL.h>
#include <jni.h>

namespace plat {

namespace {

JNIEnv* env() {
    return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv());
}

// A global reference, released when the last handle goes.
class JniObject final : public JavaObject {
public:
    JniObject(jobject local, std::string className)
        : ref_(env()->NewGlobalRef(local)), className_(std::move(className)) {}
    ~JniObject() override {
        if (ref_) {
            env()->DeleteGlobalRef(ref_);
        }
    }
    std::string className() const override { return className_; }
    jobject get() const { return ref_; }

private:
    jobject ref_;
    std::string className_;
};

std::string slashed(std::string name) {
    for (char& c : name) {
        if (c == '.') {
            c = '/';
        }
    }
    return name;
}

// Logs and clears a pending Java exception; true when there was one.
bool javaFailed(const std::string& what) {
    JNIEnv* e = env();
    if (!e->ExceptionCheck()) {
        return false;
    }
    e->ExceptionDescribe();
    e->ExceptionClear();
    logError("Java call failed: " + what);
    return true;
}

std::string signature(const std::vector<JavaArg>& args, const JavaType& result) {
    std::string text = "(";
    for (const auto& arg : args) {
        text += arg.type.descriptor();
    }
    return text + ")" + result.descriptor();
}

// Local references made for the arguments; freed when the call is over.
struct Arguments {
    std::vector<jvalue> values;
    std::vector<jobject> locals;
    ~Arguments() {
        for (jobject local : locals) {
            env()->DeleteLocalRef(local);
        }
    }
};

void convert(const std::vector<JavaArg>& args, Arguments& out) {
    JNIEnv* e = env();
    for (const auto& arg : args) {
        jvalue v{};
        switch (arg.type.kind) {
        case JavaType::Kind::Boolean:
            v.z = std::holds_alternative<bool>(arg.value) && std::get<bool>(arg.value);
            break;
        case JavaType::Kind::Int:
            v.i = std::holds_alternative<int32_t>(arg.value) ? std::get<int32_t>(arg.value) : 0;
            break;
        case JavaType::Kind::Long:
            v.j = std::holds_alternative<int64_t>(arg.value) ? std::get<int64_t>(arg.value) : 0;
            break;
        case JavaType::Kind::Float:
            v.f = std::holds_alternative<double>(arg.value) ? float(std::get<double>(arg.value)) : 0;
            break;
        case JavaType::Kind::Double:
            v.d = std::holds_alternative<double>(arg.value) ? std::get<double>(arg.value) : 0;
            break;
        case JavaType::Kind::Object:
            if (const auto* text = std::get_if<std::string>(&arg.value)) {
                v.l = e->NewStringUTF(text->c_str());
                out.locals.push_back(v.l);
            } else if (const auto* ref = std::get_if<JavaRef>(&arg.value); ref && *ref) {
                v.l = static_cast<const JniObject*>(ref->get())->get();
            }
            break;
        case JavaType::Kind::Void:
            break;
        }
        out.values.push_back(v);
    }
}

JavaValue wrapObject(jobject local, const JavaType& type) {
    if (!local) {
        return {};
    }
    JNIEnv* e = env();
    if (type.className == "java.lang.String") {
        const char* chars = e->GetStringUTFChars(static_cast<jstring>(local), nullptr);
        std::string text = chars ? chars : "";
        e->ReleaseStringUTFChars(static_cast<jstring>(local), chars);
        e->DeleteLocalRef(local);
        return text;
    }
    auto ref = std::make_shared<JniObject>(local, type.className);
    e->DeleteLocalRef(local);
    return JavaRef(ref);
}

class ClassRef {
public:
    explicit ClassRef(const std::string& name) : cls_(env()->FindClass(slashed(name).c_str())) {}
    ~ClassRef() {
        if (cls_) {
            env()->DeleteLocalRef(cls_);
        }
    }
    jclass get() const { return cls_; }

private:
    jclass cls_;
};

class JniAndroidBridge final : public AndroidBridge {
public:
    bool available() const override { return true; }

    JavaValue callStatic(const std::string& className, const std::string& method,
                         const std::vector<JavaArg>& args, const JavaType& result) override {
        JNIEnv* e = env();
        ClassRef cls(className);
        if (javaFailed("class " + className) || !cls.get()) {
            return {};
        }
        const std::string sig = signature(args, result);
        jmethodID id = e->GetStaticMethodID(cls.get(), method.c_str(), sig.c_str());
        if (javaFailed(className + "." + method + sig) || !id) {
            return {};
        }
        Arguments a;
        convert(args, a);
        JavaValue value;
        switch (result.kind) {
        case JavaType::Kind::Void:
            e->CallStaticVoidMethodA(cls.get(), id, a.values.data());
            break;
        case JavaType::Kind::Boolean:
            value = bool(e->CallStaticBooleanMethodA(cls.get(), id, a.values.data()));
            break;
        case JavaType::Kind::Int:
            value = int32_t(e->CallStaticIntMethodA(cls.get(), id, a.values.data()));
            break;
        case JavaType::Kind::Long:
            value = int64_t(e->CallStaticLongMethodA(cls.get(), id, a.values.data()));
            break;
        case JavaType::Kind::Float:
            value = double(e->CallStaticFloatMethodA(cls.get(), id, a.values.data()));
            break;
        case JavaType::Kind::Double:
            value = double(e->CallStaticDoubleMethodA(cls.get(), id, a.values.data()));
            break;
        case JavaType::Kind::Object: {
            jobject local = e->CallStaticObjectMethodA(cls.get(), id, a.values.data());
            if (javaFailed(className + "." + method)) {
                return {};
            }
            return wrapObject(local, result);
        }
        }
        return javaFailed(className + "." + method) ? JavaValue{} : value;
    }

    JavaValue call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args,
                   const JavaType& result) override {
        if (!object) {
            logError("Java call " + method + " on null");
            return {};
        }
        JNIEnv* e = env();
        jobject self = static_cast<const JniObject*>(object.get())->get();
        jclass cls = e->GetObjectClass(self);
        const std::string sig = signature(args, result);
        jmethodID id = e->GetMethodID(cls, method.c_str(), sig.c_str());
        e->DeleteLocalRef(cls);
        if (javaFailed(object->className() + "#" + method + sig) || !id) {
            return {};
        }
        Arguments a;
        convert(args, a);
        JavaValue value;
        switch (result.kind) {
        case JavaType::Kind::Void:
            e->CallVoidMethodA(self, id, a.values.data());
            break;
        case JavaType::Kind::Boolean:
            value = bool(e->CallBooleanMethodA(self, id, a.values.data()));
            break;
        case JavaType::Kind::Int:
            value = int32_t(e->CallIntMethodA(self, id, a.values.data()));
            break;
        case JavaType::Kind::Long:
            value = int64_t(e->CallLongMethodA(self, id, a.values.data()));
            break;
        case JavaType::Kind::Float:
            value = double(e->CallFloatMethodA(self, id, a.values.data()));
            break;
        case JavaType::Kind::Double:
            value = double(e->CallDoubleMethodA(self, id, a.values.data()));
            break;
        case JavaType::Kind::Object: {
            jobject local = e->CallObjectMethodA(self, id, a.values.data());
            if (javaFailed(object->className() + "#" + method)) {
                return {};
            }
            return wrapObject(local, result);
        }
        }
        return javaFailed(object->className() + "#" + method) ? JavaValue{} : value;
    }

    JavaValue getStaticField(const std::string& className, const std::string& field,
                             const JavaType& type) override {
        JNIEnv* e = env();
        ClassRef cls(className);
        if (javaFailed("class " + className) || !cls.get()) {
            return {};
        }
        jfieldID id = e->GetStaticFieldID(cls.get(), field.c_str(), type.descriptor().c_str());
        if (javaFailed(className + "." + field) || !id) {
            return {};
        }
        switch (type.kind) {
        case JavaType::Kind::Boolean:
            return bool(e->GetStaticBooleanField(cls.get(), id));
        case JavaType::Kind::Int:
            return int32_t(e->GetStaticIntField(cls.get(), id));
        case JavaType::Kind::Long:
            return int64_t(e->GetStaticLongField(cls.get(), id));
        case JavaType::Kind::Float:
            return double(e->GetStaticFloatField(cls.get(), id));
        case JavaType::Kind::Double:
            return double(e->GetStaticDoubleField(cls.get(), id));
        case JavaType::Kind::Object:
            return wrapObject(e->GetStaticObjectField(cls.get(), id), type);
        case JavaType::Kind::Void:
            break;
        }
        return {};
    }

    JavaRef newObject(const std::string& className, const std::vector<JavaArg>& args) override {
        JNIEnv* e = env();
        ClassRef cls(className);
        if (javaFailed("class " + className) || !cls.get()) {
            return {};
        }
        const std::string sig = signature(args, JavaType::voidType());
        jmethodID id = e->GetMethodID(cls.get(), "<init>", sig.c_str());
        if (javaFailed("new " + className + sig) || !id) {
            return {};
        }
        Arguments a;
        convert(args, a);
        jobject local = e->NewObjectA(cls.get(), id, a.values.data());
        if (javaFailed("new " + className) || !local) {
            return {};
        }
        auto ref = std::make_shared<JniObject>(local, className);
        e->DeleteLocalRef(local);
        return ref;
    }

    JavaRef currentActivity() override {
        jobject local = static_cast<jobject>(SDL_AndroidGetActivity());
        if (!local) {
            return {};
        }
        auto ref = std::make_shared<JniObject>(local, "android.app.Activity");
        env()->DeleteLocalRef(local);
        return ref;
    }

    void runOnUiThread(std::function<void()> task) override {
        JavaRef activity = currentActivity();
        auto* held = new std::function<void()>(std::move(task));
        JavaRef runnable = newObject("org.plat.NativeTask",
                                     {{int64_t(reinterpret_cast<intptr_t>(held)), JavaType::int64()}});
        if (!activity || !runnable) {
            delete held;
            return;
        }
        call(activity, "runOnUiThread", {JavaArg::object(runnable, "java.lang.Runnable")},
             JavaType::voidType());
    }
};

} // namespace

std::shared_ptr<AndroidBridge> makeJniAndroidBridge() {
    return std::make_shared<JniAndroidBridge>();
}

} // namespace plat

// The UI-thread side of runOnUiThread: runs the task once and frees it.
extern "C" JNIEXPORT void JNICALL Java_org_plat_NativeTask_nativeRun(JNIEnv*, jclass, jlong task) {
    auto* held = reinterpret_cast<std::function<void()>*>(static_cast<intptr_t>(task));
    if (held) {
        (*held)();
        delete held;
    }
}

#endif // __ANDROID__
