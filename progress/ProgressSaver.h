// ProgressSaver.h — writes saves of a picture's progress on a worker thread.
//
// The colouring screen captures its board at a frame's end and hands the capture and the
// progress document over; scaling to half size, PNG encoding and the two atomic writes then
// happen here, off the main thread, so a save never lengthens a frame. The image is written
// first and the document after it, so a document on disk never points past its image.
//
// A save of a picture that is still waiting (not yet begun) is replaced by a newer save of
// the same picture: only the newest state is worth writing. Every save ends in one of the
// states below; the main thread polls them (state()) or waits for one, bounded (waitFor).
#pragma once

#include "platform/png.h"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace Tintora1 {

class ProgressSaver {
public:
    // What the board image is.
    enum class Board {
        Capture,       // a screen capture at full size: halved, alpha dropped
        HalfCapture,   // a screen capture already drawn at the saved (half) size: alpha dropped
        TexturePixels, // a texture's own RGBA pixels at full size: halved with their alpha
    };
    struct Save {
        std::string textureInfoName;
        std::string json;  // the progress document
        plat::Image board; // 3 or 4 channels, rows from the bottom
        Board kind = Board::Capture;
        std::string jsonFolder; // where the files go, fixed on the main thread at the capture
        std::string jsonPath;
        std::string pictureFolder;
        std::string picturePath;
    };
    enum class State { Unknown, Waiting, Writing, Written, Failed, Superseded };

    ProgressSaver();
    // Finishes what is queued (waiting at most a few seconds, logged when it does not), then
    // stops the worker.
    ~ProgressSaver();
    ProgressSaver(const ProgressSaver&) = delete;
    ProgressSaver& operator=(const ProgressSaver&) = delete;

    // Queues a save and answers its ticket (never 0).
    uint64_t submit(Save save);
    // Where a save stands (Unknown for a ticket never given or already forgotten).
    State state(uint64_t ticket) const;
    // Whether the save has ended (written, failed or superseded).
    static bool ended(State s) { return s == State::Written || s == State::Failed || s == State::Superseded; }
    // The reason of a failed save (empty otherwise).
    std::string error(uint64_t ticket) const;
    // Drops what is remembered of an ended save.
    void forget(uint64_t ticket);
    // Blocks until the save has ended or the time is up; true when it ended.
    bool waitFor(uint64_t ticket, std::chrono::milliseconds timeout);
    // Blocks until nothing is queued or being written, or the time is up; true when idle.
    bool waitIdle(std::chrono::milliseconds timeout);

    // Holds the queue: the worker finishes the save it is writing and begins no other until
    // release. Lets a caller queue several saves at once (and tests see them superseded).
    void hold();
    void release();

    // The work of one save, on the calling thread: half-size PNG of the board, then the
    // document; false with the reason on the first failure.
    static bool write(const Save& save, std::string& error);
    // The image, then the document.
    static bool writeFiles(const Save& save, const std::vector<uint8_t>& png, std::string& error);

private:
    struct Entry {
        State state = State::Waiting;
        std::string error;
    };
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<std::pair<uint64_t, Save>> queue_;
    std::map<uint64_t, Entry> entries_;
    uint64_t nextTicket_ = 1;
    bool writing_ = false;
    bool held_ = false;
    bool stopping_ = false;
    std::thread worker_;

    void run();
};

} // namespace Tintora1
