#include "platform/qt/X11Minimiser.h"

#include "platform/Processes.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTimer>
#include <QtGui/qguiapplication_platform.h>
#include <map>
#include <set>
#include <vector>

// After the Qt headers: Xlib's macros (None, Bool, Status) would clash with them.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XRes.h>

namespace platform::qt {
namespace {

// How long after the start a window of the program counts as one of its first, and how often
// the windows are looked at meanwhile.
constexpr qint64 kWatchMilliseconds = 5000;
constexpr int kPollMilliseconds = 200;
// Window managers put a client window at most this deep below the frame they give it.
constexpr int kFrameDepth = 3;

std::function<void(const std::string&)>& NoteHandler() {
    static std::function<void(const std::string&)> note;
    return note;
}

// Says once per process why minimised starts are not available.
void NoteUnavailable(const std::string& why) {
    static bool noted = false;
    if (noted || !NoteHandler())
        return;
    noted = true;
    NoteHandler()("Programs cannot start minimised here: " + why + "; they start normally");
}

// The application's X display when a window manager runs on it; nullptr (and why) otherwise.
Display* MinimisingDisplay(std::string& why) {
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    Display* display = x11 ? x11->display() : nullptr;
    if (!display) {
        why = "the desktop is not an X11 display (" +
              QGuiApplication::platformName().toStdString() + ")";
        return nullptr;
    }
    // A window manager is the one client that redirects the root window's structure requests.
    XWindowAttributes root{};
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root) ||
        !(root.all_event_masks & SubstructureRedirectMask)) {
        why = "no window manager runs on the X display";
        return nullptr;
    }
    return display;
}

// The first 32-bit value of the window's property, -1 when it has none.
long CardinalProperty(Display* display, Window window, Atom property, Atom type) {
    Atom actualType = 0;
    int format = 0;
    unsigned long items = 0, after = 0;
    unsigned char* data = nullptr;
    long value = -1;
    if (XGetWindowProperty(display, window, property, 0, 1, False, type, &actualType, &format,
                           &items, &after, &data) == Success &&
        format == 32 && items >= 1)
        value = reinterpret_cast<long*>(data)[0];
    if (data)
        XFree(data);
    return value;
}

std::vector<Window> Children(Display* display, Window window) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    std::vector<Window> list;
    if (XQueryTree(display, window, &root, &parent, &children, &count) && children)
        list.assign(children, children + count);
    if (children)
        XFree(children);
    return list;
}

bool XResAvailable(Display* display) {
    int event = 0, error = 0, major = 0, minor = 0;
    return XResQueryExtension(display, &event, &error) &&
           XResQueryVersion(display, &major, &minor) && (major > 1 || (major == 1 && minor >= 2));
}

// One started program's first seconds: its windows are looked for on every tick, and each one is
// minimised once, when the window manager has it in the normal state.
class Watch : public QObject {
public:
    Watch(Display* display, pid_t pid)
        : QObject(QCoreApplication::instance()), mDisplay(display), mPid(pid),
          mWmState(XInternAtom(display, "WM_STATE", False)),
          mNetWmPid(XInternAtom(display, "_NET_WM_PID", False)), mXRes(XResAvailable(display)) {
        mSince.start();
        connect(&mTimer, &QTimer::timeout, this, &Watch::Poll);
        mTimer.start(kPollMilliseconds);
        Poll();
    }

private:
    void Poll() {
        // Processes that the program started and that have since left its tree (a launcher
        // that ended) still count.
        std::set<pid_t> now = platform::ProcessAndDescendants(mPid);
        mProcesses.insert(now.begin(), now.end());
        for (Window frame : Children(mDisplay, DefaultRootWindow(mDisplay))) {
            Window client = FrameClient(frame);
            if (client != 0 && !mDone.count(client) && IsProgramWindow(client))
                MinimiseWhenNormal(client);
        }
        XFlush(mDisplay);
        if (mSince.hasExpired(kWatchMilliseconds)) {
            mTimer.stop();
            deleteLater();
        }
    }

    // The client of a top-level window, looked for until it is found.
    Window FrameClient(Window frame) {
        auto known = mClients.find(frame);
        if (known != mClients.end())
            return known->second;
        Window client = ClientOf(frame, kFrameDepth);
        if (client != 0)
            mClients.emplace(frame, client);
        return client;
    }

    // The client window at or below the top-level window: the one the window manager marked
    // with WM_STATE; 0 when there is none (yet).
    Window ClientOf(Window window, int depth) const {
        if (CardinalProperty(mDisplay, window, mWmState, mWmState) >= 0)
            return window;
        if (depth == 0)
            return 0;
        for (Window child : Children(mDisplay, window))
            if (Window client = ClientOf(child, depth - 1))
                return client;
        return 0;
    }

    bool IsProgramWindow(Window client) {
        auto known = mOwners.find(client);
        if (known == mOwners.end())
            known = mOwners.emplace(client, Owners(client)).first;
        for (pid_t owner : known->second)
            if (mProcesses.count(owner))
                return true;
        return false;
    }

    // The process of the X client that made the window, on the X server's word. Any client may
    // write any process into _NET_WM_PID: it counts only where the server cannot say.
    std::vector<pid_t> Owners(Window window) const {
        std::vector<pid_t> owners = ClientProcesses(window);
        if (!owners.empty())
            return owners;
        if (long pid = CardinalProperty(mDisplay, window, mNetWmPid, XA_CARDINAL); pid > 0)
            owners.push_back(static_cast<pid_t>(pid));
        return owners;
    }

    // The process of the X client that made the window as the X Resource extension tells it;
    // none without the extension, or when the server does not know the client's process (a
    // client from another machine).
    std::vector<pid_t> ClientProcesses(Window window) const {
        std::vector<pid_t> processes;
        XResClientIdSpec spec{window, XRES_CLIENT_ID_PID_MASK};
        long count = 0;
        XResClientIdValue* ids = nullptr;
        if (!mXRes || XResQueryClientIds(mDisplay, 1, &spec, &count, &ids) != Success)
            return processes;
        for (long i = 0; i < count; ++i)
            if (XResGetClientIdType(&ids[i]) == XRES_CLIENT_ID_PID)
                processes.push_back(XResGetClientPid(&ids[i]));
        XResClientIdsDestroy(count, ids);
        return processes;
    }

    // The window manager carries out an iconify request only for a window in the normal state;
    // one that is not mapped yet is looked at again on the next tick.
    void MinimiseWhenNormal(Window client) {
        long state = CardinalProperty(mDisplay, client, mWmState, mWmState);
        if (state == NormalState)
            XIconifyWindow(mDisplay, client, DefaultScreen(mDisplay));
        if (state == NormalState || state == IconicState)
            mDone.insert(client);
    }

    Display* mDisplay;
    pid_t mPid;
    Atom mWmState;
    Atom mNetWmPid;
    bool mXRes;
    std::set<pid_t> mProcesses;
    std::map<Window, Window> mClients; // top-level windows and their clients
    std::map<Window, std::vector<pid_t>> mOwners;
    std::set<Window> mDone;
    QTimer mTimer;
    QElapsedTimer mSince;
};

} // namespace

void MinimiseWindowsOf(pid_t pid) {
    std::string why;
    if (Display* display = MinimisingDisplay(why))
        new Watch(display, pid);
    else
        NoteUnavailable(why);
}

void InstallWindowMinimiser(std::function<void(const std::string&)> note) {
    NoteHandler() = std::move(note);
    platform::SetWindowMinimiser(MinimiseWindowsOf);
}

} // namespace platform::qt
