// An X server of the test's own (Xvfb), optionally with a window manager (openbox), for the tests
// that need a real X display; and what the test reads of the windows there. The display number is
// one that no other copy of the suite holds: a random high number, and another one whenever the
// server finds it taken. The server and the window manager end with the object.
#pragma once

#include "platform/Processes.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/Wait.h"

#include <csignal>
#include <poll.h>
#include <random>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

class VirtualDisplay {
public:
    // Starts the server, and the window manager when asked for, with the window manager's files
    // in the folder given. Check Started() afterwards: the programs may be missing.
    VirtualDisplay(bool windowManager, const std::string& folder) {
        if (platform::FindProgram("Xvfb").empty() ||
            (windowManager && platform::FindProgram("openbox").empty()))
            return;
        // A window may go between two questions about it: that error is no failure here.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        std::mt19937 random(std::random_device{}());
        for (int attempt = 0; attempt < 10 && !display_; ++attempt)
            StartServer(200 + static_cast<int>(random() % 30000));
        if (display_ && windowManager)
            StartWindowManager(folder);
    }
    ~VirtualDisplay() {
        if (display_)
            XCloseDisplay(display_);
        for (auto it = processes_.rbegin(); it != processes_.rend(); ++it) {
            kill(*it, SIGTERM);
            waitpid(*it, nullptr, 0);
        }
    }
    VirtualDisplay(const VirtualDisplay&) = delete;
    VirtualDisplay& operator=(const VirtualDisplay&) = delete;

    // True when the server runs, and the window manager too when one was asked for.
    bool Started() const { return display_ && (!wantsManager_ || managerReady_); }
    const std::string& Name() const { return name_; }

    // The window state that the window manager gave the client window whose WM_CLASS instance
    // name is instance: NormalState, IconicState, WithdrawnState; -1 while there is none.
    long StateOf(const std::string& instance) {
        for (Window window : WindowsOf(instance))
            if (long state = State(window); state >= 0)
                return state;
        return -1;
    }

    // Maps a top-level window of the test's own X client whose WM_CLASS instance name is
    // instance and whose _NET_WM_PID names the process given, as any client may write there. The
    // window goes with the display.
    void MapWindowNaming(const std::string& instance, pid_t pid) {
        Window window =
            XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, 200, 100, 0, 0, 0);
        std::string name = instance;
        XClassHint hint{name.data(), name.data()};
        XSetClassHint(display_, window, &hint);
        long claimed = pid;
        XChangeProperty(display_, window, XInternAtom(display_, "_NET_WM_PID", False), XA_CARDINAL,
                        32, PropModeReplace, reinterpret_cast<unsigned char*>(&claimed), 1);
        XMapWindow(display_, window);
        XFlush(display_);
    }

private:
    void StartServer(int number) {
        int ready[2];
        if (pipe(ready) != 0)
            return;
        pid_t server = platform::StartProcess("Xvfb", {":" + std::to_string(number), "-displayfd",
                                                       std::to_string(ready[1]), "-nolisten", "tcp",
                                                       "-screen", "0", "1024x768x24"});
        close(ready[1]);
        // The server writes its display number once it accepts clients; it ends at once when
        // the number is taken.
        std::string written;
        char buffer[16];
        pollfd wait{ready[0], POLLIN, 0};
        while (server != 0 && poll(&wait, 1, 60000) > 0) {
            ssize_t n = read(ready[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            written.append(buffer, static_cast<size_t>(n));
            if (written.find('\n') != std::string::npos)
                break;
        }
        close(ready[0]);
        if (server != 0)
            processes_.push_back(server);
        if (written.find('\n') == std::string::npos)
            return;
        name_ = ":" + std::to_string(number);
        display_ = XOpenDisplay(name_.c_str());
    }

    void StartWindowManager(const std::string& folder) {
        wantsManager_ = true;
        ScopedEnvironment display("DISPLAY", name_);
        ScopedEnvironment cache("XDG_CACHE_HOME", folder);
        ScopedEnvironment config("XDG_CONFIG_HOME", folder);
        pid_t manager = platform::StartProcess("openbox", {"--sm-disable"});
        if (manager == 0)
            return;
        processes_.push_back(manager);
        // A window manager is the client that redirects the root window's structure requests.
        managerReady_ = WaitUntil([this] {
            XWindowAttributes root{};
            return XGetWindowAttributes(display_, DefaultRootWindow(display_), &root) &&
                   (root.all_event_masks & SubstructureRedirectMask);
        });
    }

    // The windows at or below the root whose WM_CLASS instance name is instance.
    std::vector<Window> WindowsOf(const std::string& instance) {
        std::vector<Window> found;
        std::vector<Window> pending{DefaultRootWindow(display_)};
        while (!pending.empty()) {
            Window window = pending.back();
            pending.pop_back();
            XClassHint hint{};
            if (XGetClassHint(display_, window, &hint)) {
                if (hint.res_name && instance == hint.res_name)
                    found.push_back(window);
                XFree(hint.res_name);
                XFree(hint.res_class);
            }
            Window root = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            if (XQueryTree(display_, window, &root, &parent, &children, &count) && children)
                pending.insert(pending.end(), children, children + count);
            if (children)
                XFree(children);
        }
        return found;
    }

    long State(Window window) {
        Atom wmState = XInternAtom(display_, "WM_STATE", False);
        Atom type = 0;
        int format = 0;
        unsigned long items = 0, after = 0;
        unsigned char* data = nullptr;
        long state = -1;
        if (XGetWindowProperty(display_, window, wmState, 0, 1, False, wmState, &type, &format,
                               &items, &after, &data) == Success &&
            format == 32 && items == 1)
            state = reinterpret_cast<long*>(data)[0];
        if (data)
            XFree(data);
        return state;
    }

    Display* display_ = nullptr;
    std::string name_;
    bool wantsManager_ = false;
    bool managerReady_ = false;
    std::vector<pid_t> processes_; // the server first
};
