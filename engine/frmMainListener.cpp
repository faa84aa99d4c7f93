// The window's side of the reply listener: the port it listens on, which runner a reply must
// come from, and what a proven reply does.
#include "engine/ReplyListener.h"
#include "engine/frmMain.h"
#include "shared/DebugTrace.h"

bool frmMain::OpenListenPort() {
    bool listening = sckReply->Listen(kFirstReplyPort);
    mReplyPort = sckReply->Port();
    return listening;
}

void frmMain::TrustEveryReplySender() {
    sckReply->TrustEverySender();
}

// The runner started for the test that the reply is for; 0 when none was.
pid_t frmMain::RunnerOf(const TesterReply& reply) const {
    std::optional<int> slot = mEngine.SlotOf(reply);
    return slot ? mEngine.Tables().Tests[*slot].ProcessId : 0;
}

// The runner that the reply must come from: the one of its test, while it has not ended. Its
// id is still its own then: the runner is reaped only by this thread's event loop.
pid_t frmMain::HeldRunnerOf(const TesterReply& reply) const {
    std::optional<int> slot = mEngine.SlotOf(reply);
    const platform::ProcessHandle* runner = slot ? &mEngine.Tables().Tests[*slot].Runner : nullptr;
    return runner && *runner && !runner->HasEnded() ? runner->Id() : 0;
}

// The reply is handled once the listener's own event has returned, so that starting the
// actions (which may wait for programs to end) never runs inside it. By then a new run may have
// replaced the runner that sent it: the reply then belongs to no test of this run.
void frmMain::sckReply_DataArrival(const TesterReply& reply, pid_t runner) {
    QMetaObject::invokeMethod(
        this,
        [this, reply, runner] {
            if (mUnloaded)
                return;
            if (runner != 0 && RunnerOf(reply) != runner)
                WriteDebugLog("Reply ignored: its runner belongs to an earlier run", -1,
                              IndentNone);
            else
                Apply(mEngine.ReplyArrived(reply, mSettings->AlternateSequenceDelay(),
                                           SequenceEngine::Clock::now()));
        },
        Qt::QueuedConnection);
}
