// The engine's one Qt application, created on the first window the engine shows itself.
#pragma once

#include <string>

class QWidget;

namespace tw::platform::qt {

// Creates the application on the given X display the first time (later calls return the
// same answer). The caller has made sure the display answers: Qt ends the process otherwise.
// With QT_QPA_PLATFORM set (the offscreen platform of the tests) the display may be empty.
bool EnsureApplication(const std::string& display);

// Closes every window and ends the application, before the display it is on goes away.
void EndApplication();

// True once the application exists.
bool ApplicationRunning();

// Serves the pending window events without blocking; nothing before the application exists.
void ServeEvents();

// Gives the widget an accessible name equal to its object name, and so its children, so that
// tools driving the desktop find the controls by the names the engine gave them.
void NameForAccessibility(QWidget* root);

}  // namespace tw::platform::qt
