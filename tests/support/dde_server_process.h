// The DDE test server as a child process, in a socket folder of the test's
// own: DdeSocketScope points XDG_RUNTIME_DIR at a fresh private folder for
// the test's life; DdeServerProcess starts the server there (the path comes
// from the build as DDE_TEST_SERVER) and waits until it listens.
#pragma once
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/sys/dde_transport.h"
#include "support/temp_folder.h"

extern char** environ;

class DdeSocketScope {
public:
    DdeSocketScope() {
        const char* before = std::getenv("XDG_RUNTIME_DIR");
        had_ = before != nullptr;
        if (had_) before_ = before;
        setenv("XDG_RUNTIME_DIR", folder_.path().c_str(), 1);
    }
    ~DdeSocketScope() {
        if (had_) setenv("XDG_RUNTIME_DIR", before_.c_str(), 1);
        else unsetenv("XDG_RUNTIME_DIR");
    }
    const std::string& path() const { return folder_.path(); }

private:
    TempFolder folder_;
    bool had_ = false;
    std::string before_;
};

class DdeServerProcess {
public:
    explicit DdeServerProcess(std::vector<std::string> arguments = {}, std::string service = "LumbraTest")
        : service_(std::move(service)) {
        std::vector<std::string> words{DDE_TEST_SERVER, "--service", service_};
        words.insert(words.end(), arguments.begin(), arguments.end());
        std::vector<char*> argv;
        for (std::string& w : words) argv.push_back(w.data());
        argv.push_back(nullptr);
        if (posix_spawn(&pid_, DDE_TEST_SERVER, nullptr, nullptr, argv.data(), environ) != 0) pid_ = -1;
        // Until it listens (ten seconds at most).
        for (int i = 0; pid_ > 0 && i < 1000; ++i) {
            const int probe = win::DdeConnectService(service_);
            if (probe >= 0) {
                win::DdeCloseSocket(probe);
                listening_ = true;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ~DdeServerProcess() { Kill(SIGTERM); }
    bool listening() const { return listening_; }
    // Ends the server (SIGKILL leaves its socket file behind, as a crash does).
    void Kill(int signal = SIGKILL) {
        if (pid_ <= 0) return;
        kill(pid_, signal);
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
    }
    // Waits for a server that ends by itself; its exit code.
    int Wait() {
        if (pid_ <= 0) return -1;
        int status = 0;
        waitpid(pid_, &status, 0);
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    std::string service_;
    pid_t pid_ = -1;
    bool listening_ = false;
};
