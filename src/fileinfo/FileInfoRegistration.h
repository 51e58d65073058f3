#pragma once
// Connects the file info library to the layers below it: installs its file information
// service (the file information window, the quick preview and their start-up steps), which
// turns the two File items on. Called once at start-up (and by tests) on the main thread;
// calling it again changes nothing.
namespace FileInfoRegistration {

void Register();

}  // namespace FileInfoRegistration
