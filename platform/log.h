// log.h — the engine's log.
//
// Three levels (information, warning, error), plain message texts. Lines go to
// stderr on the desktop (SDL's log on Android). Tests install a sink to read
// what was logged; sinks are called on the thread that logs.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum class LogLevel { Info, Warning, Error };

// "info", "warning" or "error".
const char* logLevelName(LogLevel level);

void logInfo(std::string_view message);
void logWarning(std::string_view message);
void logError(std::string_view message);
void logMessage(LogLevel level, std::string_view message);

using LogSink = std::function<void(LogLevel, std::string_view)>;

// Adds a sink that receives every later line; returns an id for removeLogSink.
int addLogSink(LogSink sink);
void removeLogSink(int id);

// Whether lines are also written to stderr (on by default).
void setLogToStderr(bool on);

// Records every line logged while it lives (for tests).
class LogCapture {
public:
    struct Line {
        LogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    const std::vector<Line>& lines() const { return lines_; }
    // Whether some line of that level (any level if none given) contains the text.
    bool contains(std::string_view text) const;
    bool contains(LogLevel level, std::string_view text) const;
    void clear() { lines_.clear(); }

private:
    std::vector<Line> lines_;
    int id_;
};

} // namespace plat
