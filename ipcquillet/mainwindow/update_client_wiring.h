#pragma once
// Joins the main window to the application's update client: the client's
// version notices reach the window, the window's calls (stop the automatic
// check, stop a download) and the settings dialog's start/stop of the
// automatic check reach the client. GUI thread, once per main window.
class FrmIpcQuillet;

void connectUpdateClient(FrmIpcQuillet *window);
