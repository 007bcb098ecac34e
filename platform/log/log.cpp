/*
 * Passes each logged line to stderr or the Android log and then to the installed sinks, all
 * through logMessage. One process-wide state, guarded by its mutex, holds the sinks, the id
 * counter and the stderr switch. LogCapture is built on the same sink calls: it adds a sink when
 * constructed and removes it when destroyed.
 */
#include "platform/log.h"

#include <cstdio>
#include <mutex>
#include <utility>

#ifdef __ANDROID__
#include <android/log.h>
#endif

namespace plat {
namespace {

struct LogState {
    std::mutex mutex;
    std::vector<std::pair<int, LogSink>> sinks;
    int nextId = 1;
    bool toStderr = true;
};

// Built on first use, so code that logs during static initialisation finds it ready.
LogState& state() {
    static LogState s;
    return s;
}

} // namespace

const char* logLevelName(LogLevel level) {
    switch (level) {
    case LogLevel::Info:
        return "info";
    case LogLevel::Warning:
        return "warning";
    case LogLevel::Error:
        return "error";
    }
    return "info";
}

void logMessage(LogLevel level, std::string_view message) {
    LogState& s = state();
    // Sinks are copied under the lock and called after it is released: the mutex is not recursive,
    // so a sink that logs or adds another sink would otherwise deadlock.
    std::vector<LogSink> sinks;
    bool toStderr;
    {
        std::lock_guard lock(s.mutex);
        for (auto& [id, sink] : s.sinks)
            sinks.push_back(sink);
        toStderr = s.toStderr;
    }
    if (toStderr) {
#ifdef __ANDROID__
        int prio = level == LogLevel::Error     ? ANDROID_LOG_ERROR
                   : level == LogLevel::Warning ? ANDROID_LOG_WARN
                                                : ANDROID_LOG_INFO;
        __android_log_print(prio, "Tintora", "%.*s", int(message.size()), message.data());
#else
        // A string_view need not end in a zero byte, so the length goes in as the precision.
        std::fprintf(stderr, "[%s] %.*s\n", logLevelName(level), int(message.size()), message.data());
#endif
    }
    for (auto& sink : sinks)
        sink(level, message);
}

void logInfo(std::string_view message) {
    logMessage(LogLevel::Info, message);
}
void logWarning(std::string_view message) {
    logMessage(LogLevel::Warning, message);
}
void logError(std::string_view message) {
    logMessage(LogLevel::Error, message);
}

int addLogSink(LogSink sink) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    // Ids only go up and are not reused: after 1 and 2, removing 1 makes the next sink 3.
    int id = s.nextId++;
    s.sinks.emplace_back(id, std::move(sink));
    return id;
}

void removeLogSink(int id) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    std::erase_if(s.sinks, [id](const auto& entry) { return entry.first == id; });
}

void setLogToStderr(bool on) {
    LogState& s = state();
    std::lock_guard lock(s.mutex);
    s.toStderr = on;
}

LogCapture::LogCapture() {
    id_ = addLogSink([this](LogLevel level, std::string_view text) {
        lines_.push_back({level, std::string(text)});
    });
}

LogCapture::~LogCapture() {
    removeLogSink(id_);
}

bool LogCapture::contains(std::string_view text) const {
    for (const Line& line : lines_)
        if (line.text.find(text) != std::string::npos)
            return true;
    return false;
}

bool LogCapture::contains(LogLevel level, std::string_view text) const {
    for (const Line& line : lines_)
        if (line.level == level && line.text.find(text) != std::string::npos)
            return true;
    return false;
}

} // namespace plat
