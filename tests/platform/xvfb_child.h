// A display of the test's own: an Xvfb server, a child process that runs windows on it
// (so the X connection never outlives its server), and xdotool as the user's hands.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace xvfb_child {

inline std::string FindProgram(const char* name) {
    const char* path = std::getenv("PATH");
    std::string dirs = path ? path : "/usr/bin:/bin";
    std::size_t start = 0;
    while (start <= dirs.size()) {
        const std::size_t end = dirs.find(':', start);
        const std::string dir =
            dirs.substr(start, end == std::string::npos ? std::string::npos : end - start);
        const std::string full = dir + "/" + name;
        if (!dir.empty() && access(full.c_str(), X_OK) == 0) return full;
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return {};
}

struct Xvfb {
    pid_t pid = -1;
    std::string display;
    // Xvfb picks a free display and writes its number to the pipe we give it. It never
    // resets: a reset when the last client leaves (one of the test's xdotool looks)
    // refuses the next client, the child's windows, for a moment.
    bool Start(const std::string& program) {
        int fds[2];
        if (pipe(fds) != 0) return false;
        pid = fork();
        if (pid < 0) return false;
        if (pid == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            const int devnull = open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            execl(program.c_str(), program.c_str(), "-displayfd", fd.c_str(), "-noreset", "-screen",
                  "0", "1024x768x24", "-nolisten", "tcp", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        pollfd p{fds[0], POLLIN, 0};
        std::string number;
        while (poll(&p, 1, 10000) > 0) {
            char c;
            if (read(fds[0], &c, 1) != 1 || c == '\n') break;
            number += c;
        }
        close(fds[0]);
        if (number.empty()) return false;
        display = ":" + number;
        return true;
    }
    ~Xvfb() {
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
};

// A child process running `scenario` on `display`; it writes lines to the pipe it is
// given (progress, then what went wrong) and exits 0 when nothing did.
class Child {
public:
    Child(const std::string& display, const std::function<std::string(int out)>& scenario) {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            setenv("DISPLAY", display.c_str(), 1);
            setenv("QT_QPA_PLATFORM", "xcb", 1);
            const std::string error = scenario(fds[1]);
            (void)!write(fds[1], error.data(), error.size());
            _exit(error.empty() ? 0 : 1);
        }
        close(fds[1]);
        out_ = fds[0];
    }
    ~Child() {
        if (out_ >= 0) close(out_);
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }
    bool Started() const { return pid_ > 0 && out_ >= 0; }

    // Waits for a line the child wrote; false at the end of its output or after the time.
    bool WaitForLine(const std::string& line, int timeoutMs) {
        std::string got;
        return WaitForLineStarting(line, timeoutMs, &got) && got == line;
    }
    // Waits for a line that starts with `prefix`, and gives the whole line.
    bool WaitForLineStarting(const std::string& prefix, int timeoutMs, std::string* line) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            for (std::size_t end; (end = text_.find('\n', seen_)) != std::string::npos;) {
                const std::string got = text_.substr(seen_, end - seen_);
                seen_ = end + 1;
                if (got.rfind(prefix, 0) == 0) {
                    *line = got;
                    return true;
                }
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                until - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !ReadSome(static_cast<int>(left.count()))) return false;
        }
    }
    // Waits for the child to end; answers whether it exited 0, with everything it wrote.
    bool Finish(std::string* output, int timeoutMs) {
        while (ReadSome(timeoutMs)) {
        }
        int status = 0;
        pid_t done = 0;
        for (int i = 0; i < timeoutMs / 50 && (done = waitpid(pid_, &status, WNOHANG)) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (done != pid_) return false;
        exited_ = true;
        *output = text_;
        return WIFEXITED(status) && WEXITSTATUS(status) == 0;
    }

private:
    bool ReadSome(int timeoutMs) {
        pollfd p{out_, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char buffer[256];
        const ssize_t n = read(out_, buffer, sizeof buffer);
        if (n <= 0) return false;
        text_.append(buffer, static_cast<std::size_t>(n));
        return true;
    }
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    std::string text_;
    std::size_t seen_ = 0;
};

// Runs xdotool on the display; answers its exit status (-1 when it could not run) and,
// when asked, what it printed.
inline int Xdotool(const std::string& display, const std::vector<std::string>& args,
                   std::string* printed = nullptr) {
    static const std::string program = FindProgram("xdotool");
    if (program.empty()) return -1;
    int fds[2];
    if (pipe(fds) != 0) return -1;
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e)
        if (std::string(*e).rfind("DISPLAY=", 0) != 0) env.emplace_back(*e);
    env.push_back("DISPLAY=" + display);
    std::vector<char*> envp, argv;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    pid_t pid = -1;
    const int spawned =
        posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;)
        out.append(buffer, static_cast<std::size_t>(n));
    close(fds[0]);
    if (spawned != 0) return -1;
    int status = 0;
    waitpid(pid, &status, 0);
    if (printed) *printed = out;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Waits until a window whose name matches the pattern exists (or, with `gone`, no longer).
inline bool WaitForWindow(const std::string& display, const std::string& pattern, int timeoutMs,
                          bool gone = false) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (std::chrono::steady_clock::now() < until) {
        std::string ids;
        const bool found =
            Xdotool(display, {"search", "--name", pattern}, &ids) == 0 && !ids.empty();
        if (found != gone) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

}  // namespace xvfb_child
