#pragma once

#include <functional>
#include <string>

class QWidget;

// The application's standard exception box: the message (UTF-8) with the
// stop icon, captioned with the application's title.
void ShowExceptionBox(QWidget* owner, const std::string& message);

// Runs an event handler of ours. Qt does not carry exceptions through its
// event loop, so one escaping the handler is shown here and the program goes on.
void RunHandler(QWidget* owner, const std::function<void()>& handler);
