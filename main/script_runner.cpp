/*
 * Reads commands line by line and spreads their effect over frames, so scripted input reaches the
 * host at the pace a player's would. A worker thread queues lines behind a mutex; beforeFrame()
 * takes them on the frame loop's thread, and start() turns each command into queued steps or
 * performs it at once. One step runs per frame, and the answer is held back until the following
 * beforeFrame(), after the frame it affected was rendered. afterRender() must therefore run
 * between two beforeFrame() calls, or a screenshot request is answered before it is carried out.
 */
#include "main/script_runner.h"

#include "platform/log.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <iostream>
#include <sstream>

namespace Tintora1 {

using plat::Vec2f;

// The thread captures its own shared_ptr to the queue, mutex and stream, so they stay alive if
// this object is destroyed while getline is still blocked.
ScriptSource::ScriptSource(std::shared_ptr<std::istream> in) : shared_(std::make_shared<Shared>()) {
    shared_->in = std::move(in);
    std::thread([s = shared_] {
        std::string line;
        while (std::getline(*s->in, line)) {
            // Strips the CR of CRLF input, which would otherwise show up in error answers that
            // quote the line.
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            // Locked only after getline returns, so a reader waiting for input never keeps next()
            // from the queue.
            std::lock_guard lock(s->mutex);
            s->lines.push_back(line);
            s->ready.notify_all();
        }
        std::lock_guard lock(s->mutex);
        s->ended = true;
        s->ready.notify_all();
    }).detach();
}

std::unique_ptr<ScriptSource> ScriptSource::open(const std::string& path, std::string& error) {
    // std::cin is not ours to delete, hence the empty deleter.
    if (path == "-")
        return std::make_unique<ScriptSource>(std::shared_ptr<std::istream>(&std::cin, [](std::istream*) {}));
    auto file = std::make_shared<std::ifstream>(path);
    if (!*file) {
        error = "cannot open script " + path;
        return nullptr;
    }
    return std::make_unique<ScriptSource>(file);
}

// An empty result means either "nothing yet" or "at the end"; the caller asks exhausted() to tell
// them apart.
std::optional<std::string> ScriptSource::next(bool wait, std::chrono::milliseconds timeout) {
    std::unique_lock lock(shared_->mutex);
    if (wait)
        shared_->ready.wait_for(lock, timeout, [&] { return !shared_->lines.empty() || shared_->ended; });
    if (shared_->lines.empty())
        return std::nullopt;
    std::string line = std::move(shared_->lines.front());
    shared_->lines.pop_front();
    return line;
}

bool ScriptSource::exhausted() {
    std::lock_guard lock(shared_->mutex);
    return shared_->ended && shared_->lines.empty();
}

namespace {

// The whole word must be a finite number: "1.5x" fails the end check, and "inf" parses but fails
// isfinite.
bool toFloat(const std::string& s, float& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool toInt(const std::string& s, int& out) {
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

// Frames are capped so a typo cannot stall a run for hours.
constexpr int kMaxFrames = 60 * 60 * 10;

} // namespace

// Source, host and output are kept by reference and must outlive the runner.
ScriptRunner::ScriptRunner(ScriptSource& source, ScriptHost& host, std::ostream& out, bool blocking)
    : source_(source), host_(host), out_(out), blocking_(blocking) {}

std::vector<std::string> ScriptRunner::words(const std::string& line) {
    std::vector<std::string> w;
    std::istringstream in(line);
    std::string word;
    while (in >> word)
        w.push_back(word);
    return w;
}

void ScriptRunner::answer(const std::string& error) {
    if (error.empty())
        out_ << "ok\n";
    else
        out_ << "error: " << error << "\n";
    out_.flush();
}

// Loops until a step has run or no line is available, so comments, bad lines and immediate
// commands use up no frame. For "wait 2", the first call reads the line and runs step one, the
// second runs step two and marks the answer pending, and the third prints "ok" before reading on.
void ScriptRunner::beforeFrame() {
    while (!finished_) {
        if (!steps_.empty()) {
            Step step = std::move(steps_.front());
            steps_.pop_front();
            step();
            if (steps_.empty())
                answerPending_ = true;
            return;
        }
        if (answerPending_) {
            answerPending_ = false;
            // Empty unless afterRender() recorded a failure for the command that just finished.
            answer(deferredError_);
            deferredError_.clear();
        }
        auto line = source_.next(blocking_);
        if (!line) {
            if (source_.exhausted()) {
                finished_ = true;
                return;
            }
            // In blocking mode this is reached whenever next() times out, so a quit is noticed
            // even if no line ever arrives.
            if (!blocking_ || (interrupted_ && interrupted_()))
                return;
            continue; // headless: frames only pass when the script says so
        }
        auto w = words(*line);
        if (w.empty() || w[0][0] == '#')
            continue;
        bool immediate = false;
        std::string error;
        if (!start(*line, immediate, error)) {
            answer(error.empty() ? "bad command: " + *line : error);
            continue;
        }
        if (immediate)
            answer("");
    }
}

// Runs in the same frame as the step that set the file name. A failure is stored rather than
// printed, so it becomes that command's single answer at the next beforeFrame().
void ScriptRunner::afterRender() {
    if (!screenshotFile_)
        return;
    std::string error;
    if (!host_.screenshot(*screenshotFile_, error))
        deferredError_ = error.empty() ? "screenshot failed" : error;
    screenshotFile_.reset();
}

// The line must hold at least one word, as w[0] is read unchecked; beforeFrame() skips blank ones.
// Arguments are checked before any step is queued, so a rejected command leaves nothing half done.
bool ScriptRunner::start(const std::string& line, bool& immediate, std::string& error) {
    auto w = words(line);
    const std::string& cmd = w[0];
    const size_t n = w.size();
    auto need = [&](size_t lo, size_t hi) {
        if (n - 1 < lo || n - 1 > hi) {
            error = cmd + ": wrong number of arguments in \"" + line + "\"";
            return false;
        }
        return true;
    };
    // Indexes w without a bounds check, so need() has to pass first; the callers' || order ensures
    // it.
    auto floats = [&](size_t from, size_t count, float* out) {
        for (size_t i = 0; i < count; ++i)
            if (!toFloat(w[from + i], out[i])) {
                error = cmd + ": \"" + w[from + i] + "\" is not a number";
                return false;
            }
        return true;
    };
    auto frameCount = [&](const std::string& s, int& out, int min) {
        if (!toInt(s, out) || out < min || out > kMaxFrames) {
            error = cmd + ": \"" + s + "\" is not a frame count from " + std::to_string(min) + " to " +
                    std::to_string(kMaxFrames);
            return false;
        }
        return true;
    };
    // Down and Up are separate steps, so a frame runs between them.
    auto addTap = [&](Vec2f p) {
        steps_.push_back([this, p] { host_.touch(ScriptHost::Touch::Down, 0, p); });
        steps_.push_back([this, p] { host_.touch(ScriptHost::Touch::Up, 0, p); });
    };

    if (cmd == "wait") {
        int frames = 0;
        if (!need(1, 1) || !frameCount(w[1], frames, 0))
            return false;
        // With no step queued nothing would set answerPending_, so a zero wait is answered at
        // once.
        if (frames == 0) {
            immediate = true;
            return true;
        }
        for (int i = 0; i < frames; ++i)
            steps_.push_back([] {});
        return true;
    }
    if (cmd == "sleep") {
        float seconds = 0;
        if (!need(1, 1) || !floats(1, 1, &seconds))
            return false;
        // The limit is 36000 / 60 = 600 seconds.
        if (seconds < 0 || seconds > kMaxFrames / 60.0f) {
            error = "sleep: seconds out of range";
            return false;
        }
        // Rounds up to whole frames: 0.51 s is 30.6, so 31. Subtracting 1e-4 keeps a product just
        // above a whole number from costing an extra frame.
        int frames = static_cast<int>(std::ceil(seconds * 60.0f - 1e-4f));
        if (frames == 0) {
            immediate = true;
            return true;
        }
        for (int i = 0; i < frames; ++i)
            steps_.push_back([] {});
        return true;
    }
    if (cmd == "tap") {
        float v[2];
        if (!need(2, 2) || !floats(1, 2, v))
            return false;
        addTap({v[0], v[1]});
        return true;
    }
    if (cmd == "press" || cmd == "move" || cmd == "release") {
        float v[2];
        int id = 0;
        if (!need(2, 3) || !floats(1, 2, v))
            return false;
        // n counts the command word, so 4 means an ID was given; otherwise it stays 0.
        if (n == 4 && (!toInt(w[3], id) || id < 0 || id > 9)) {
            error = cmd + ": pointer id must be 0 to 9";
            return false;
        }
        auto phase = cmd == "press"  ? ScriptHost::Touch::Down
                     : cmd == "move" ? ScriptHost::Touch::Move
                                     : ScriptHost::Touch::Up;
        Vec2f p{v[0], v[1]};
        steps_.push_back([this, phase, id, p] { host_.touch(phase, id, p); });
        return true;
    }
    if (cmd == "drag") {
        float v[4];
        int frames = 0;
        if (!need(5, 5) || !floats(1, 4, v) || !frameCount(w[5], frames, 1))
            return false;
        Vec2f a{v[0], v[1]}, b{v[2], v[3]};
        steps_.push_back([this, a] { host_.touch(ScriptHost::Touch::Down, 0, a); });
        // Starts at 1 because Down already covered the start point. From x 0 to 100 in 4 frames,
        // the moves land on 25, 50, 75 and 100; with Down and Up the command takes 6 frames.
        for (int i = 1; i <= frames; ++i) {
            Vec2f p = a + (b - a) * (static_cast<float>(i) / frames);
            steps_.push_back([this, p] { host_.touch(ScriptHost::Touch::Move, 0, p); });
        }
        steps_.push_back([this, b] { host_.touch(ScriptHost::Touch::Up, 0, b); });
        return true;
    }
    if (cmd == "pinch") {
        float v[4];
        int frames = 0;
        if (!need(5, 5) || !floats(1, 4, v) || !frameCount(w[5], frames, 1))
            return false;
        if (v[2] < 0 || v[3] < 0) {
            error = "pinch: distances must not be negative";
            return false;
        }
        Vec2f c{v[0], v[1]};
        float d0 = v[2], d1 = v[3];
        // The fingers sit level on either side of the centre: centre x 100 and distance 40 give 80
        // and 120.
        auto at = [c](float d, int finger) { return c + Vec2f{finger == 0 ? -d / 2 : d / 2, 0}; };
        // Both fingers act within one step, so they go down in the same frame.
        steps_.push_back([this, at, d0] {
            host_.touch(ScriptHost::Touch::Down, 0, at(d0, 0));
            host_.touch(ScriptHost::Touch::Down, 1, at(d0, 1));
        });
        for (int i = 1; i <= frames; ++i) {
            float d = d0 + (d1 - d0) * (static_cast<float>(i) / frames);
            steps_.push_back([this, at, d] {
                host_.touch(ScriptHost::Touch::Move, 0, at(d, 0));
                host_.touch(ScriptHost::Touch::Move, 1, at(d, 1));
            });
        }
        steps_.push_back([this, at, d1] {
            host_.touch(ScriptHost::Touch::Up, 0, at(d1, 0));
            host_.touch(ScriptHost::Touch::Up, 1, at(d1, 1));
        });
        return true;
    }
    if (cmd == "tap-object") {
        if (!need(1, 1))
            return false;
        Vec2f p;
        // Looked up once, when the command is read, so press and release hit the same point even
        // if the object moves in between.
        if (!host_.objectCentre(w[1], p, error))
            return false;
        addTap(p);
        return true;
    }
    if (cmd == "key") {
        if (!need(1, 1))
            return false;
        if (w[1] != "back") {
            error = "key: only \"back\" is known, got \"" + w[1] + "\"";
            return false;
        }
        steps_.push_back([this] { host_.backKey(); });
        return true;
    }
    if (cmd == "screenshot") {
        if (!need(1, 1))
            return false;
        std::string file = w[1];
        // Just notes the name; the frame has not been rendered yet, so afterRender() does the
        // writing.
        steps_.push_back([this, file] { screenshotFile_ = file; });
        return true;
    }
    if (cmd == "dump") {
        if (!need(1, 1))
            return false;
        // Runs while the line is being read, ahead of this frame's step, and "ok" follows when it
        // succeeds.
        immediate = true;
        return host_.dump(w[1], out_, error);
    }
    if (cmd == "quit") {
        if (!need(0, 0))
            return false;
        // beforeFrame() still prints "ok" for this before its loop sees finished_ and stops.
        immediate = true;
        host_.quit();
        finished_ = true; // nothing after a quit is read
        return true;
    }
    error = "unknown command \"" + cmd + "\"";
    return false;
}

} // namespace Tintora1
