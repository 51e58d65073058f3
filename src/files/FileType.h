#pragma once
// A file type the program offers and recognises: its name (a MIME-style name), its file name
// extensions (with dots, separated by ";"), the classic four-character type and creator codes
// and its uniform type identifier. Types are shared objects; a registry finds them by name.
#include <QString>
#include <memory>

class FileType {
 public:
  QString Name;
  QString Extensions;
  QString MacType;
  QString MacCreator;
  QString MimeType;
  bool Imported = false;
  QString ConformsTo;
  QString UTI;

  // Enters the type under its Name; a later registration of the same name replaces the
  // earlier one. Any thread.
  static void Register(const std::shared_ptr<FileType>& type);
  // The type registered under name (exact spelling), or null.
  static std::shared_ptr<FileType> Find(const QString& name);
};
