#pragma once
// Connects the picture editing to the layers below it: registers its task classes by name (so
// copies of picture jobs can be rebuilt from archives), makes TOpenImage the opening step of
// every picture job, and gives the picture edit service its save step (the edit settings store).
// Called once at start-up (and by tests) on the main thread; calling it again changes nothing.
namespace PicEditRegistration {

void Register();

}  // namespace PicEditRegistration
