#pragma once
// The program's named file types: folders, any file, aliases, volumes, applications, the
// program's own pickup and plain preference documents, and seven picture formats. _Initialize
// builds and registers them once at start-up, right after OrvelImgSaveFileTypes::_Initialize;
// a name both sets use then finds this set's type. Each accessor gives null before that.
#include "files/FileType.h"

#include <memory>
#include <vector>

namespace DefaultFileTypes {

// Builds the fourteen types in order and registers each by name. Later calls change nothing.
void _Initialize();

std::shared_ptr<FileType> Folder();
std::shared_ptr<FileType> ImageJpeg();
std::shared_ptr<FileType> Any();
std::shared_ptr<FileType> AliasFile();
std::shared_ptr<FileType> Volume();
std::shared_ptr<FileType> Pickup();
std::shared_ptr<FileType> Application();
std::shared_ptr<FileType> PlanePref();
std::shared_ptr<FileType> ImageGif();
std::shared_ptr<FileType> ImageJpeg2000();
std::shared_ptr<FileType> ImagePict();
std::shared_ptr<FileType> ImagePng();
std::shared_ptr<FileType> ImageXQuicktime();
std::shared_ptr<FileType> ImageTiff();
// The fourteen in order; empty before _Initialize.
std::vector<std::shared_ptr<FileType>> AllFileTypes();

}  // namespace DefaultFileTypes
