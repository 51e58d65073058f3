#pragma once
// Connects the file info library to the layers below it: installs its file information service
// (so far the start-up step of the default file-info script). Called once at start-up (and by
// tests) on the main thread; calling it again changes nothing.
namespace FileInfoRegistration {

void Register();

}  // namespace FileInfoRegistration
