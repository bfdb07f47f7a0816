#pragma once
// The two calls the main window makes on the search worker, queued into its
// thread: an on-demand search pass, and dropping a device the user rebooted
// or reset. Tests replace them so that no real search runs. GUI thread.
#include <QString>

#include <functional>

struct SearchWorkerCalls {
    static std::function<void()> &searchOnce();
    static std::function<void(const QString &sn)> &ipcRebootedOrReseted();
};
