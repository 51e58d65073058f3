#pragma once
// Connects the picture editing to the layers below it: registers its task classes (so copies of
// picture jobs can be rebuilt from archives), makes TOpenImage the opening step of every picture
// job, gives the picture edit service its makers of the mirror, quarter turn, rotate, crop,
// colour change, custom filter and filter engine edits, the custom filter menu's filters, its
// start-up step (the custom filter menu) and its save step (the edit settings store), makes
// the menu bar's custom filter entries carry their filter files, and gives the colour change and
// custom filter edits their settings dialogs.
// Called once at start-up (and by tests) on the main thread; calling it again changes nothing.
namespace PicEditRegistration {

void Register();

}  // namespace PicEditRegistration
