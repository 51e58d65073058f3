#pragma once
// Connects the file info library to the application shell below it: the default file-info
// script's start-up step goes into the shell's step slot. Called once at start-up (and by
// tests) on the main thread; calling it again changes nothing.
namespace FileInfoRegistration {

void Register();

}  // namespace FileInfoRegistration
