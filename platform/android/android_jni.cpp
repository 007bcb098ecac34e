// The JNI bridge: on Android over SDL's JNI environment and activity, on the desktop over a
// JVM the process starts (jni_bridge.h). runOnUiThread needs the Java class
// org.plat.NativeTask (android/app/src/main/java/org/plat/NativeTask.java), a Runnable
// that hands a native task back to nativeRun exactly once.
#if defined(__ANDROID__) || defined(TINTORA_HAVE_JNI)

#include "platform/android/jni_bridge.h"

#include "platform/log.h"

#ifdef __ANDROID__
#include <SDL.h>
#endif

#include <mutex>
#include <string>

namespace plat {

namespace {

using HostPtr = std::shared_ptr<const JniHost>;

// Logs and throws with the same text. Being noreturn, it lets expect() and getStaticField() end on
// a call to it without a return value.
[[noreturn]] void fail(const std::string& what, const std::string& why) {
    logError("Java call failed: " + what + ": " + why);
    throw JavaException(what + ": " + why);
}

// A JNIEnv belongs to one thread, so bridge calls ask the host for it each time instead of storing
// it. An empty host.env counts as having no environment.
JNIEnv* envOf(const JniHost& host) {
    JNIEnv* e = host.env ? host.env() : nullptr;
    if (!e) {
        fail("JNI", "this thread has no JNI environment");
    }
    return e;
}

// Deletes a local reference when the scope ends; a bridge call may run thousands of times on
// a thread that never returns to Java, where nothing else would free them.
class Local {
public:
    // Takes over a reference the caller already owns; null is allowed and is then not deleted.
    // Must be destroyed on the thread that e belongs to.
    Local(JNIEnv* e, jobject object) : e_(e), object_(object) {}
    Local(const Local&) = delete;
    Local& operator=(const Local&) = delete;
    ~Local() {
        if (object_) {
            e_->DeleteLocalRef(object_);
        }
    }
    jobject get() const { return object_; }
    jclass cls() const { return static_cast<jclass>(object_); }

private:
    JNIEnv* e_;
    jobject object_;
};

// The pending exception's text ("java.lang.IllegalStateException: reason"), cleared.
std::string takeException(JNIEnv* e) {
    jthrowable thrown = e->ExceptionOccurred();
    // Cleared before the lookups below, because JNI allows hardly any calls while an exception is
    // pending.
    e->ExceptionClear();
    std::string text = "unknown Java exception";
    if (!thrown) {
        return text;
    }
    Local holder(e, thrown);
    Local cls(e, e->GetObjectClass(thrown));
    jmethodID toString = e->GetMethodID(cls.cls(), "toString", "()Ljava/lang/String;");
    if (toString) {
        Local described(e, e->CallObjectMethodA(thrown, toString, nullptr));
        // toString is Java code and can throw too; the default text is kept then.
        if (!e->ExceptionCheck() && described.get()) {
            text = javaString(e, static_cast<jstring>(described.get()));
        }
    }
    // Drops whatever the method lookup or toString itself left pending, so the caller can go on
    // making JNI calls.
    e->ExceptionClear();
    return text;
}

// Logs, clears and throws a pending Java exception.
void check(JNIEnv* e, const std::string& what) {
    if (e->ExceptionCheck()) {
        // takeException runs first, as an argument of fail, so the Java exception is already
        // cleared when the C++ one unwinds into code that may use JNI again.
        fail(what, takeException(e));
    }
}

// A global reference, released when the last handle goes (on whichever thread that is).
class JniObject final : public JavaObject {
public:
    // Makes a global reference of its own and leaves the local one for the caller to delete. The
    // shared host keeps env() usable for the destructor even if the bridge is gone by then.
    JniObject(HostPtr host, JNIEnv* e, jobject local, std::string className)
        : host_(std::move(host)), ref_(e->NewGlobalRef(local)), className_(std::move(className)) {}
    ~JniObject() override {
        if (ref_) {
            if (JNIEnv* e = host_->env()) {
                e->DeleteGlobalRef(ref_);
            }
        }
    }
    std::string className() const override { return className_; }
    jobject get() const { return ref_; }

private:
    HostPtr host_;
    jobject ref_;
    std::string className_;
};

// FindClass wants slashes: "java.lang.String" becomes "java/lang/String". A '$' before a nested
// class name stays as it is.
std::string slashed(std::string name) {
    for (char& c : name) {
        if (c == '.') {
            c = '/';
        }
    }
    return name;
}

// Built from the declared types, not from the values, so the caller's declarations choose the
// overload. An int and a String parameter with a void result give "(ILjava/lang/String;)V".
std::string signature(const std::vector<JavaArg>& args, const JavaType& result) {
    std::string text = "(";
    for (const auto& arg : args) {
        text += arg.type.descriptor();
    }
    return text + ")" + result.descriptor();
}

// The argument values; the local references made for them go when the call is over.
struct Arguments {
    JNIEnv* e;
    std::vector<jvalue> values;
    // Holds just the strings convert() creates. References taken from a JniObject are global and
    // belong to that handle, so they must not be added here.
    std::vector<jobject> locals;
    explicit Arguments(JNIEnv* env) : e(env) {}
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments() {
        for (jobject local : locals) {
            e->DeleteLocalRef(local);
        }
    }
    // Points into values, so it is to be read after convert() has added the last argument.
    const jvalue* data() const { return values.empty() ? nullptr : values.data(); }
};

// A value that does not fit its declared parameter type is the caller's fault; Java would
// otherwise see a silent zero or null.
template <typename T> const T& expect(const JavaArg& arg, size_t index, const std::string& what) {
    // The variant alternative must match exactly: an int32_t given for a long parameter is
    // refused, not widened. index counts from 0, the message from 1.
    if (const T* v = std::get_if<T>(&arg.value)) {
        return *v;
    }
    fail(what, "argument " + std::to_string(index + 1) + " (" + describeJavaValue(arg.value) + ") is not a " +
                   arg.type.descriptor());
}

// Fills out in parameter order. When an argument fails halfway, the exception leaves through the
// caller's Arguments, whose destructor deletes the strings made so far.
void convert(JNIEnv* e, const std::vector<JavaArg>& args, Arguments& out, const std::string& what) {
    for (size_t i = 0; i < args.size(); ++i) {
        const JavaArg& arg = args[i];
        jvalue v{};
        switch (arg.type.kind) {
        case JavaType::Kind::Boolean:
            v.z = expect<bool>(arg, i, what) ? JNI_TRUE : JNI_FALSE;
            break;
        case JavaType::Kind::Int:
            v.i = expect<int32_t>(arg, i, what);
            break;
        case JavaType::Kind::Long:
            v.j = expect<int64_t>(arg, i, what);
            break;
        case JavaType::Kind::Float:
            // A float parameter takes a double value and is narrowed here; invoke() and
            // getStaticField() widen a Java float back to double in the same way.
            v.f = static_cast<float>(expect<double>(arg, i, what));
            break;
        case JavaType::Kind::Double:
            v.d = expect<double>(arg, i, what);
            break;
        case JavaType::Kind::Object:
            if (const auto* text = std::get_if<std::string>(&arg.value)) {
                v.l = newJavaString(e, *text);
                // A failed string creation throws here, before the reference is recorded for
                // deletion.
                check(e, what);
                out.locals.push_back(v.l);
            } else if (const auto* ref = std::get_if<JavaRef>(&arg.value); ref && *ref) {
                // Another JavaObject implementation has no jobject to pass on, so the handle's
                // real type is tested before it is used.
                const auto* object = dynamic_cast<const JniObject*>(ref->get());
                if (!object) {
                    fail(what, "argument " + std::to_string(i + 1) + " is not an object of the JNI bridge");
                }
                v.l = object->get();
            } else if (!std::holds_alternative<std::monostate>(arg.value) &&
                       !std::holds_alternative<JavaRef>(arg.value)) {
                // A string cannot get this far, so expect is called just for its error. An empty
                // value or an empty JavaRef skips this, since an object parameter may be null; a
                // number or bool ends here.
                expect<std::string>(arg, i, what);
            }
            break;
        case JavaType::Kind::Void:
            fail(what, "argument " + std::to_string(i + 1) + " is declared void");
        }
        out.values.push_back(v);
    }
}

class JniAndroidBridge final : public AndroidBridge {
public:
    // The host is shared and const, because the JniObject handles made by this bridge hold it too
    // and may outlive the bridge.
    explicit JniAndroidBridge(JniHost host) : host_(std::make_shared<const JniHost>(std::move(host))) {}
    ~JniAndroidBridge() override {
        if (loader_) {
            if (JNIEnv* e = host_->env()) {
                e->DeleteGlobalRef(loader_);
            }
        }
    }

    bool available() const override { return true; }

    JavaValue callStatic(const std::string& className, const std::string& method,
                         const std::vector<JavaArg>& args, const JavaType& result) override {
        JNIEnv* e = envOf(*host_);
        const std::string sig = signature(args, result);
        const std::string what = className + "." + method + sig;
        // The class reference has to last through invoke(), which passes it to the static call.
        Local cls(e, findClass(e, className));
        jmethodID id = e->GetStaticMethodID(cls.cls(), method.c_str(), sig.c_str());
        // A missing method leaves a pending NoSuchMethodError; it must become a C++ exception
        // before the id is used.
        check(e, what);
        Arguments a(e);
        convert(e, args, a, what);
        return invoke(e, cls.cls(), nullptr, id, a, result, what);
    }

    JavaValue call(const JavaRef& object, const std::string& method, const std::vector<JavaArg>& args,
                   const JavaType& result) override {
        const std::string sig = signature(args, result);
        const std::string what = (object ? object->className() : std::string("null")) + "#" + method + sig;
        // The cast yields null both for an empty handle and for a foreign object type; the message
        // below tells the two apart.
        const auto* self = dynamic_cast<const JniObject*>(object.get());
        if (!self) {
            fail(what, object ? "the receiver is not an object of the JNI bridge" : "the receiver is null");
        }
        JNIEnv* e = envOf(*host_);
        jmethodID id;
        {
            // The method is looked up in the object's runtime class, not by its className(), which
            // is just used for messages here. The class reference can go before the call, because
            // the receiver keeps the class loaded and the method id valid.
            Local cls(e, e->GetObjectClass(self->get()));
            id = e->GetMethodID(cls.cls(), method.c_str(), sig.c_str());
            check(e, what);
        }
        Arguments a(e);
        convert(e, args, a, what);
        return invoke(e, nullptr, self->get(), id, a, result, what);
    }

    JavaValue getStaticField(const std::string& className, const std::string& field,
                             const JavaType& type) override {
        JNIEnv* e = envOf(*host_);
        const std::string what = className + "." + field + ":" + type.descriptor();
        Local cls(e, findClass(e, className));
        // The type must be the field's declared one, as its descriptor is part of the lookup; a
        // mismatch ends in check() like a missing field.
        jfieldID id = e->GetStaticFieldID(cls.cls(), field.c_str(), type.descriptor().c_str());
        check(e, what);
        switch (type.kind) {
        case JavaType::Kind::Boolean:
            return bool(e->GetStaticBooleanField(cls.cls(), id));
        case JavaType::Kind::Int:
            return int32_t(e->GetStaticIntField(cls.cls(), id));
        case JavaType::Kind::Long:
            return int64_t(e->GetStaticLongField(cls.cls(), id));
        case JavaType::Kind::Float:
            return double(e->GetStaticFloatField(cls.cls(), id));
        case JavaType::Kind::Double:
            return double(e->GetStaticDoubleField(cls.cls(), id));
        case JavaType::Kind::Object:
            return wrapObject(e, e->GetStaticObjectField(cls.cls(), id), type);
        case JavaType::Kind::Void:
            break;
        }
        // Reached for a void type; the other kinds returned from the switch.
        fail(what, "a field cannot be void");
    }

    JavaRef newObject(const std::string& className, const std::vector<JavaArg>& args) override {
        JNIEnv* e = envOf(*host_);
        // To JNI a constructor is a method named "<init>" that returns void, so a constructor
        // taking one long has the signature "(J)V".
        const std::string sig = signature(args, JavaType::voidType());
        const std::string what = "new " + className + sig;
        Local cls(e, findClass(e, className));
        jmethodID id = e->GetMethodID(cls.cls(), "<init>", sig.c_str());
        check(e, what);
        Arguments a(e);
        convert(e, args, a, what);
        jobject local = e->NewObjectA(cls.cls(), id, a.data());
        check(e, what);
        // Deletes the local reference at the end of the scope, after the JniObject below has made
        // its global one.
        Local made(e, local);
        return std::make_shared<JniObject>(host_, e, local, className);
    }

    JavaRef currentActivity() override {
        JNIEnv* e = envOf(*host_);
        // The host hands over a new local reference, which is deleted here; the returned handle
        // has its own global one. A host without an activity function counts as having no
        // activity.
        Local activity(e, host_->activity ? host_->activity(e) : nullptr);
        if (!activity.get()) {
            return {};
        }
        return std::make_shared<JniObject>(host_, e, activity.get(), "android.app.Activity");
    }

    void runOnUiThread(std::function<void()> task) override {
        JavaRef activity = currentActivity();
        if (!activity) {
            logWarning("runOnUiThread: no current activity; the task is dropped");
            return;
        }
        // The task moves to the heap so that its address can travel through Java as a long. If
        // newObject throws, held still owns the task and frees it.
        auto held = std::make_unique<std::function<void()>>(std::move(task));
        JavaRef runnable = newObject("org.plat.NativeTask",
                                     {{int64_t(reinterpret_cast<intptr_t>(held.get())), JavaType::int64()}});
        // The argument is declared as Runnable although the object is a NativeTask, because the
        // method lookup needs the exact parameter type: "(Ljava/lang/Runnable;)V".
        call(activity, "runOnUiThread", {JavaArg::object(runnable, "java.lang.Runnable")},
             JavaType::voidType());
        // Java owns the task now; NativeTask.run frees it (it may already have, when the
        // activity ran it at once on its own thread).
        held.release();
    }

private:
    JavaValue wrapObject(JNIEnv* e, jobject local, const JavaType& type) {
        // Tested before the String case, so a null String comes back as an empty JavaValue and not
        // as empty text.
        if (!local) {
            return {};
        }
        Local holder(e, local);
        if (type.className == "java.lang.String") {
            return javaString(e, static_cast<jstring>(local));
        }
        // The handle carries the declared class name, which may be a base class or interface of
        // the real object.
        return JavaRef(std::make_shared<JniObject>(host_, e, local, type.className));
    }

    // A non-null self selects the instance call, otherwise cls is used for the static one. The
    // ...A functions take the arguments as an array, which suits a list whose length is known only
    // at run time.
    JavaValue invoke(JNIEnv* e, jclass cls, jobject self, jmethodID id, const Arguments& a,
                     const JavaType& result, const std::string& what) {
        const jvalue* v = a.data();
        JavaValue value;
        switch (result.kind) {
        case JavaType::Kind::Void:
            self ? e->CallVoidMethodA(self, id, v) : e->CallStaticVoidMethodA(cls, id, v);
            break;
        case JavaType::Kind::Boolean:
            value = bool(self ? e->CallBooleanMethodA(self, id, v) : e->CallStaticBooleanMethodA(cls, id, v));
            break;
        case JavaType::Kind::Int:
            value = int32_t(self ? e->CallIntMethodA(self, id, v) : e->CallStaticIntMethodA(cls, id, v));
            break;
        case JavaType::Kind::Long:
            value = int64_t(self ? e->CallLongMethodA(self, id, v) : e->CallStaticLongMethodA(cls, id, v));
            break;
        case JavaType::Kind::Float:
            value = double(self ? e->CallFloatMethodA(self, id, v) : e->CallStaticFloatMethodA(cls, id, v));
            break;
        case JavaType::Kind::Double:
            value = double(self ? e->CallDoubleMethodA(self, id, v) : e->CallStaticDoubleMethodA(cls, id, v));
            break;
        case JavaType::Kind::Object: {
            jobject local = self ? e->CallObjectMethodA(self, id, v) : e->CallStaticObjectMethodA(cls, id, v);
            // Must come before wrapObject, which makes JNI calls that are not allowed while an
            // exception is pending.
            check(e, what);
            return wrapObject(e, local, result);
        }
        }
        // After a Java exception the returned number means nothing; this throws before it can
        // reach the caller.
        check(e, what);
        return value;
    }

    // A local reference to the named class; throws when it cannot be loaded.
    jclass findClass(JNIEnv* e, const std::string& dotted) {
        const std::string what = "class " + dotted;
        // ClassLoader.loadClass takes the dotted name, FindClass the slashed one. FindClass is the
        // fallback for as long as there is no activity to get a loader from.
        if (jobject loader = classLoader(e)) {
            jvalue name{};
            name.l = newJavaString(e, dotted);
            check(e, what);
            Local nameRef(e, name.l);
            // loadClass_ is read without the mutex: classLoader() has just taken it, and the id is
            // not written again once loader_ is set.
            jobject cls = e->CallObjectMethodA(loader, loadClass_, &name);
            check(e, what);
            return static_cast<jclass>(cls);
        }
        jclass cls = e->FindClass(slashed(dotted).c_str());
        check(e, what);
        if (!cls) {
            fail(what, "not found");
        }
        return cls;
    }

    // The activity's class loader (a global reference), once there is an activity.
    jobject classLoader(JNIEnv* e) {
        std::lock_guard lock(loaderMutex_);
        // A found loader is kept for the life of the bridge. Having no activity is not remembered,
        // so a later lookup tries again and can switch from FindClass to the loader.
        if (loader_ || !host_->activity) {
            return loader_;
        }
        Local activity(e, host_->activity(e));
        if (!activity.get()) {
            return nullptr;
        }
        Local cls(e, e->GetObjectClass(activity.get()));
        Local classClass(e, e->FindClass("java/lang/Class"));
        Local loaderClass(e, e->FindClass("java/lang/ClassLoader"));
        check(e, "java.lang.ClassLoader");
        // getClassLoader is a method of java.lang.Class, so its id comes from that class, while
        // the receiver of the call below is the activity's own class object.
        jmethodID getLoader = e->GetMethodID(classClass.cls(), "getClassLoader", "()Ljava/lang/ClassLoader;");
        check(e, "java.lang.Class#getClassLoader");
        loadClass_ = e->GetMethodID(loaderClass.cls(), "loadClass", "(Ljava/lang/String;)Ljava/lang/Class;");
        check(e, "java.lang.ClassLoader#loadClass");
        Local loader(e, e->CallObjectMethodA(cls.get(), getLoader, nullptr));
        check(e, "the activity's class loader");
        if (loader.get()) {
            // Global, because later calls on other threads use it after this local reference is
            // gone. It is set last, so an earlier failure leaves loader_ null and the next call
            // starts over.
            loader_ = e->NewGlobalRef(loader.get());
        }
        return loader_;
    }

    HostPtr host_;
    // Guards the one-time setup of loader_ and loadClass_, as bridge calls may come from several
    // threads.
    std::mutex loaderMutex_;
    jobject loader_ = nullptr;
    jmethodID loadClass_ = nullptr;
};

// Runs a task handed over by runOnUiThread once and frees it. It runs on a Java thread: a
// C++ exception must not cross back into the VM.
void runNativeTask(jlong task) {
    // Takes ownership before anything else, so the task is freed on each way out, also when it
    // throws. The casts undo the ones in runOnUiThread.
    std::unique_ptr<std::function<void()>> held(
        reinterpret_cast<std::function<void()>*>(static_cast<intptr_t>(task)));
    if (!held || !*held) {
        return;
    }
    try {
        (*held)();
    } catch (const std::exception& error) {
        logError(std::string("UI-thread task failed: ") + error.what());
    } catch (...) {
        logError("UI-thread task failed");
    }
}

void JNICALL nativeRunEntry(JNIEnv*, jclass, jlong task) {
    runNativeTask(task);
}

// Appends the UTF-8 form of one code point.
void appendUtf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        // Three bytes carry 4, 6 and 6 bits: U+20AC becomes E2 82 AC.
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

// UTF-8 to UTF-16; a malformed byte sequence becomes U+FFFD.
std::u16string toUtf16(const std::string& text) {
    std::u16string out;
    // Enough for any input: four bytes give at most two units, and a malformed byte gives one.
    out.reserve(text.size());
    size_t i = 0;
    while (i < text.size()) {
        const auto b = static_cast<unsigned char>(text[i]);
        // The lead byte's high bits give the sequence length. A stray continuation byte or a byte
        // from F8 up gives 0 and is rejected below.
        int length = b < 0x80 ? 1 : (b >> 5) == 0x6 ? 2 : (b >> 4) == 0xE ? 3 : (b >> 3) == 0x1E ? 4 : 0;
        char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
        bool ok = length > 0 && i + length <= text.size();
        for (int k = 1; ok && k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            ok = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        static constexpr char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
        // Refuses overlong forms, surrogates and values past U+10FFFF. C0 80 decodes to 0, which
        // is below the 0x80 that two bytes must reach.
        ok = ok && c >= smallest[length] && c <= 0x10FFFF && (c < 0xD800 || c > 0xDFFF);
        if (!ok) {
            out += u'\uFFFD';
            // Skips one byte, not the whole claimed sequence, so a good character after a broken
            // one survives: E2 41 gives U+FFFD and then "A".
            ++i;
            continue;
        }
        if (c >= 0x10000) {
            // Splits into a surrogate pair: U+1F600 leaves 0xF600, whose upper ten bits give D83D
            // and lower ten DE00.
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
        i += length;
    }
    return out;
}

} // namespace

std::string javaString(JNIEnv* e, jstring text) {
    if (!text) {
        return {};
    }
    const jsize length = e->GetStringLength(text);
    std::u16string units(static_cast<size_t>(length), u'\0');
    // Copies into our own buffer, so there is nothing to release afterwards.
    e->GetStringRegion(text, 0, length, reinterpret_cast<jchar*>(units.data()));
    std::string out;
    out.reserve(units.size());
    for (size_t i = 0; i < units.size(); ++i) {
        char32_t c = units[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Joins a surrogate pair: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The
            // extra step of i passes over the second half.
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD; // a lone surrogate
        }
        appendUtf8(out, c);
    }
    return out;
}

jstring newJavaString(JNIEnv* e, const std::string& text) {
    const std::u16string units = toUtf16(text);
    // The length is passed explicitly, so zero characters inside the text are kept. If Java cannot
    // create the string, an exception is pending; convert() and findClass() check for it right
    // after.
    return e->NewString(reinterpret_cast<const jchar*>(units.data()), static_cast<jsize>(units.size()));
}

std::shared_ptr<AndroidBridge> makeJniAndroidBridge(JniHost host) {
    return std::make_shared<JniAndroidBridge>(std::move(host));
}

namespace {
// Detaches a thread that jvmHost attached, when the thread ends.
struct Detacher {
    JavaVM* vm = nullptr;
    ~Detacher() {
        if (vm) {
            vm->DetachCurrentThread();
        }
    }
};
} // namespace

JniHost jvmHost(JavaVM* vm, jobject activity) {
    JniHost host;
    host.env = [vm]() -> JNIEnv* {
        JNIEnv* e = nullptr;
        const jint state = vm->GetEnv(reinterpret_cast<void**>(&e), JNI_VERSION_1_6);
        if (state == JNI_OK) {
            return e;
        }
        // Just a detached thread is attached below. Any other state, such as an unsupported JNI
        // version, gives null, which envOf turns into an exception.
        if (state != JNI_EDETACHED) {
            return nullptr;
        }
        JavaVMAttachArgs args{JNI_VERSION_1_6, const_cast<char*>("tintora-native"), nullptr};
        if (vm->AttachCurrentThreadAsDaemon(reinterpret_cast<void**>(&e), &args) != JNI_OK) {
            return nullptr;
        }
        // Created the first time a thread gets here, so a thread that was already attached by
        // someone else returned above and is not detached by us.
        thread_local Detacher detacher;
        detacher.vm = vm;
        return e;
    };
    host.activity = [activity](JNIEnv* e) -> jobject {
        // A fresh local reference, because the bridge deletes what it gets; the global one must
        // stay valid for later calls.
        return activity ? e->NewLocalRef(activity) : nullptr;
    };
    return host;
}

bool registerNativeTask(JNIEnv* e) {
    jclass cls = e->FindClass("org/plat/NativeTask");
    if (!cls) {
        // takeException also clears the pending exception, so the caller can go on using e after a
        // false result.
        logError("org.plat.NativeTask cannot be registered: " + takeException(e));
        return false;
    }
    const JNINativeMethod method{const_cast<char*>("nativeRun"), const_cast<char*>("(J)V"),
                                 reinterpret_cast<void*>(&nativeRunEntry)};
    const bool ok = e->RegisterNatives(cls, &method, 1) == JNI_OK;
    e->DeleteLocalRef(cls);
    if (!ok) {
        logError("org.plat.NativeTask cannot be registered: " + takeException(e));
    }
    return ok;
}

#ifdef __ANDROID__
// SDL attaches each thread that asks for its environment and detaches it when it ends.
std::shared_ptr<AndroidBridge> makeSdlJniAndroidBridge() {
    JniHost host;
    host.env = [] { return static_cast<JNIEnv*>(SDL_AndroidGetJNIEnv()); };
    // SDL returns a new local reference here, which matches what the bridge expects to delete.
    host.activity = [](JNIEnv*) { return static_cast<jobject>(SDL_AndroidGetActivity()); };
    return makeJniAndroidBridge(std::move(host));
}
#endif

} // namespace plat

// The UI-thread side of runOnUiThread, found by name in the APK's native library.
extern "C" JNIEXPORT void JNICALL Java_org_plat_NativeTask_nativeRun(JNIEnv* env, jclass cls, jlong task) {
    // The exported name and the table in registerNativeTask lead to the same function, so a task
    // is handled alike whichever way the VM bound it.
    plat::nativeRunEntry(env, cls, task);
}

#endif // __ANDROID__ || TINTORA_HAVE_JNI
