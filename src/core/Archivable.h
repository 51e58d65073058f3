#pragma once
// An object that writes itself to an archive text and rebuilds itself from one. Archivable
// classes also derive from Object (the archive records their full type name); the archive
// reader makes them through the class registry and then calls InitWithArchive.
#include <QByteArray>

class Archivable {
 public:
  virtual ~Archivable() = default;

  // Bytes from which InitWithArchive of an object of the same class rebuilds this one (often
  // the archive of a signed dictionary).
  virtual QByteArray Archive() = 0;
  // Sets a freshly made object up from an archive made by Archive.
  virtual void InitWithArchive(const QByteArray& archive) = 0;

 protected:
  Archivable() = default;
  Archivable(const Archivable&) = default;
  Archivable& operator=(const Archivable&) = default;
};
