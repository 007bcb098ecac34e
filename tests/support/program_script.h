// program_script.h — the tintora program as a subprocess, driven through its script channel
// (--script -) one command at a time.
//
// Each command answers one line ("ok" or the error) once it has taken effect, and a dump
// writes its JSON first, so a test can wait on what the program shows (an object active, a
// label gone) instead of on a number of frames: how many frames a picture takes to load
// depends on the machine. Header only; the tests that run the program include it.
#pragma once

#include <nlohmann/json.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace testsupport {

class ProgramScript {
public:
    // Starts `exe` with `args` and "--script -"; `env` ("NAME=value", or "NAME=" to unset)
    // applies in the program only; its log goes to `logFile` (appended), or nowhere when empty.
    ProgramScript(const std::string& exe, const std::vector<std::string>& args,
                  const std::vector<std::string>& env = {}, const std::string& logFile = {}) {
        int toChild[2], fromChild[2];
        if (pipe(toChild) != 0 || pipe(fromChild) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            dup2(toChild[0], 0);
            dup2(fromChild[1], 1);
            const int log = logFile.empty() ? open("/dev/null", O_WRONLY)
                                            : open(logFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
            if (log >= 0)
                dup2(log, 2);
            close(toChild[1]);
            close(fromChild[0]);
            // A test run started in the background of a shell ignores SIGINT, and the program
            // would inherit that: it starts with the signals as a terminal would give them.
            std::signal(SIGINT, SIG_DFL);
            std::signal(SIGTERM, SIG_DFL);
            for (const std::string& e : env) {
                const size_t eq = e.find('=');
                if (eq == e.size() - 1)
                    unsetenv(e.substr(0, eq).c_str());
                else
                    setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
            }
            std::vector<std::string> all{exe};
            all.insert(all.end(), args.begin(), args.end());
            all.insert(all.end(), {"--script", "-"});
            std::vector<char*> argv;
            for (std::string& a : all)
                argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(exe.c_str(), argv.data());
            _exit(127);
        }
        close(toChild[0]);
        close(fromChild[1]);
        in_ = fdopen(toChild[1], "w");
        out_ = fdopen(fromChild[0], "r");
    }
    ~ProgramScript() { finish(); }
    ProgramScript(const ProgramScript&) = delete;
    ProgramScript& operator=(const ProgramScript&) = delete;

    bool started() const { return pid_ > 0 && in_ && out_; }
    pid_t pid() const { return pid_; }

    // The answer line without its newline; nullopt once the program has ended.
    std::optional<std::string> run(const std::string& command) {
        if (!started() || std::fputs((command + "\n").c_str(), in_) < 0 || std::fflush(in_) != 0)
            return std::nullopt;
        return line();
    }
    // The scene tree; null once the program has ended.
    nlohmann::json dump() {
        if (!started() || std::fputs("dump -\n", in_) < 0 || std::fflush(in_) != 0)
            return nullptr;
        std::string text;
        for (std::optional<std::string> l = line(); l; l = line()) {
            if (*l == "ok")
                return nlohmann::json::parse(text, nullptr, false);
            text += *l + "\n";
        }
        return nullptr;
    }
    // Lets frames pass one at a time until pred holds for the scene; false when the program
    // ended first or maxFrames passed (a bound against a program that never gets there).
    bool waitFor(const std::function<bool(const nlohmann::json&)>& pred, int maxFrames = 6000) {
        for (int frame = 0; frame < maxFrames; ++frame) {
            const nlohmann::json scene = dump();
            if (!scene.is_object())
                return false;
            if (pred(scene))
                return true;
            if (!run("wait 1"))
                return false;
        }
        return false;
    }

    // Ends the script, which ends a headless program; its exit status as waitForEnd gives it.
    int finish() {
        if (in_)
            std::fclose(in_);
        in_ = nullptr;
        return waitForEnd();
    }
    // Waits for the program to end by itself, the script left open (a signal, a closed
    // window); its waitpid status, or -1 when it did not start or was killed after a minute
    // without ending.
    int waitForEnd() {
        int status = -1;
        if (pid_ > 0) {
            pid_t ended = 0;
            for (int i = 0; i < 600 && ended == 0; ++i) {
                ended = waitpid(pid_, &status, WNOHANG);
                if (ended == 0)
                    usleep(100000);
            }
            if (ended != pid_) {
                kill(pid_, SIGKILL);
                waitpid(pid_, nullptr, 0);
                status = -1;
            }
            pid_ = -1;
        }
        if (in_)
            std::fclose(in_);
        in_ = nullptr;
        if (out_)
            std::fclose(out_);
        out_ = nullptr;
        return status;
    }

    // The scene's object at a path, or null.
    static const nlohmann::json* object(const nlohmann::json& scene, const std::string& path) {
        if (!scene.is_object() || !scene.contains("objects"))
            return nullptr;
        for (const nlohmann::json& o : scene["objects"])
            if (o.value("path", std::string()) == path)
                return &o;
        return nullptr;
    }
    static bool active(const nlohmann::json& scene, const std::string& path) {
        const nlohmann::json* o = object(scene, path);
        return o && o->value("activeInHierarchy", false);
    }

private:
    std::optional<std::string> line() {
        std::string text;
        char buf[4096];
        while (std::fgets(buf, sizeof buf, out_)) {
            text += buf;
            if (text.back() == '\n') {
                text.pop_back();
                return text;
            }
        }
        return std::nullopt;
    }

    pid_t pid_ = -1;
    FILE* in_ = nullptr;
    FILE* out_ = nullptr;
};

} // namespace testsupport
