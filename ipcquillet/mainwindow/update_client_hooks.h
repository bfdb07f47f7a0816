#pragma once
// The calls the main window makes on the application's update client: stop
// its automatic check after a newer version was announced, and stop a
// running download when the window closes. The update client fills them in
// when it starts; unset they do nothing. GUI thread only.
#include <functional>

struct UpdateClientHooks {
    static std::function<void()> &stopAutoCheck();
    static std::function<void()> &stopUpgrade();
};
