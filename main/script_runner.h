// script_runner.h — scripted input for `tintora --script FILE`.
//
// A script is one command per line; commands are read as they arrive (a file, or standard
// input line by line) and each answers "ok" or an error line on the output once it has
// taken effect. Coordinates are script pixels: screen pixels with the origin at the TOP-left.
//
//   wait N            let N frames pass
//   sleep S           let S seconds of game time pass (frames of 1/60 s)
//   tap X Y           press, then release a frame later
//   press X Y [ID]    touch down (ID 0 = the mouse/first finger)
//   move X Y [ID]     touch moves
//   release X Y [ID]  touch up
//   drag X1 Y1 X2 Y2 FRAMES          press, move in FRAMES steps, release
//   pinch CX CY D0 D1 FRAMES         two touches about a centre, apart D0 then D1
//   tap-object PATH   tap the centre of that object's rectangle
//   key back          the back key
//   screenshot FILE   PNG of this frame
//   dump FILE         JSON of the scene tree ("-" = standard output)
//   quit              end the run
// Blank lines and lines starting with '#' are skipped without an answer.
#pragma once

#include "platform/geometry.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <istream>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

namespace Tintora1 {

// What a script acts on; the window loop implements it over the engine.
class ScriptHost {
public:
    virtual ~ScriptHost() = default;
    enum class Touch { Down, Move, Up };
    // A touch event at script pixels (from the top-left) for pointer id.
    virtual void touch(Touch phase, int id, plat::Vec2f scriptPos) = 0;
    // The back key went down and up.
    virtual void backKey() = 0;
    // Centre of an object's screen rectangle in script pixels; false with error when not found.
    virtual bool objectCentre(const std::string& path, plat::Vec2f& scriptPos, std::string& error) = 0;
    // Writes the scene dump to a file ("-" = the script output); false with error.
    virtual bool dump(const std::string& file, std::ostream& scriptOut, std::string& error) = 0;
    // Writes a PNG of the frame just rendered (called after rendering, before present).
    virtual bool screenshot(const std::string& file, std::string& error) = 0;
    // Asks the application to end.
    virtual void quit() = 0;
};

// Lines of a script: from a whole stream (a file) or from standard input as they arrive.
class ScriptSource {
public:
    // Reads lines from a stream on a worker thread, so a window keeps running while input
    // waits. The thread is detached and shares the stream, so a reader blocked on a silent
    // standard input never holds up the end of the program.
    explicit ScriptSource(std::shared_ptr<std::istream> in);
    // "-" = standard input, else a file; null with error when the file cannot be opened.
    static std::unique_ptr<ScriptSource> open(const std::string& path, std::string& error);
    // The next line; with wait, blocks up to `timeout` for one to arrive. Nothing when there is
    // none (yet, or at the end).
    std::optional<std::string> next(bool wait,
                                    std::chrono::milliseconds timeout = std::chrono::milliseconds(100));
    // Whether the input has ended and every line was taken.
    bool exhausted();

private:
    struct Shared {
        std::shared_ptr<std::istream> in;
        std::mutex mutex;
        std::condition_variable ready;
        std::deque<std::string> lines;
        bool ended = false;
    };
    std::shared_ptr<Shared> shared_;
};

class ScriptRunner {
public:
    // blocking: wait for each next line before a frame runs (headless: frames only pass when
    // the script says so); otherwise frames go on while no command is waiting.
    ScriptRunner(ScriptSource& source, ScriptHost& host, std::ostream& out, bool blocking);

    // Start of a frame, before input is processed: answers finished commands, starts new ones
    // and performs this frame's step of the one in progress.
    void beforeFrame();
    // After rendering, before present: takes a requested screenshot.
    void afterRender();
    // Whether the script has ended (input exhausted, every command answered).
    bool finished() const { return finished_; }
    // While waiting for input in blocking mode, asked now and then whether to give up
    // waiting (the application is quitting).
    void setInterruptCheck(std::function<bool()> check) { interrupted_ = std::move(check); }

    // Splits a command line into words; exposed for tests.
    static std::vector<std::string> words(const std::string& line);

private:
    using Step = std::function<void()>;
    ScriptSource& source_;
    ScriptHost& host_;
    std::ostream& out_;
    bool blocking_;
    bool finished_ = false;
    std::deque<Step> steps_;
    bool answerPending_ = false;
    std::string deferredError_;
    std::optional<std::string> screenshotFile_;
    std::function<bool()> interrupted_;

    // Turns one line into steps (multi-frame) or performs it at once; false + error when bad.
    bool start(const std::string& line, bool& immediate, std::string& error);
    void answer(const std::string& error);
};

} // namespace Tintora1
