#pragma once
// Archivable classes standing in for the program's identified and named classes, registered
// for the duration of a test.
#include "core/Archivable.h"
#include "core/ClassRegistry.h"
#include "core/Object.h"

#include <QByteArray>
#include <QString>

// Keeps its archive text as it was given.
class TestArchivable : public Object, public Archivable {
 public:
  QByteArray Archive() override { return payload; }
  void InitWithArchive(const QByteArray& archive) override { payload = archive; }
  QByteArray payload;
};

class TestFolder : public TestArchivable {
 public:
  QString FullTypeName() const override { return QStringLiteral("FileModel.TestFolder"); }
};

class TestPickUpFolder : public TestFolder {
 public:
  QString FullTypeName() const override { return QStringLiteral("FileModel.TestPickUpFolder"); }
};

// A subclass without an identifier of its own.
class TestSubFolder : public TestFolder {
 public:
  QString FullTypeName() const override { return QStringLiteral("FileModel.TestSubFolder"); }
};

class TestViewerTask : public TestArchivable {
 public:
  QString FullTypeName() const override {
    return QStringLiteral("PictureViewerMng.TOpenPictureInDefaultViewer");
  }
};

class NotArchivable : public Object {
 public:
  QString FullTypeName() const override { return QStringLiteral("Misc.NotArchivable"); }
};

// Registers the test classes: TestFolder under 1000, TestPickUpFolder under 1002 and
// TestViewerTask by name.
class RegisteredTestClasses {
 public:
  RegisteredTestClasses() {
    ClassRegistry::RegisterIdentifiedClass<TestPickUpFolder>(1002, QStringLiteral("FileModel.TestPickUpFolder"));
    ClassRegistry::RegisterIdentifiedClass<TestFolder>(1000, QStringLiteral("FileModel.TestFolder"));
    ClassRegistry::RegisterNamedClass<TestViewerTask>(
        QStringLiteral("PictureViewerMng.TOpenPictureInDefaultViewer"));
  }
  ~RegisteredTestClasses() {
    ClassRegistry::Unregister(QStringLiteral("FileModel.TestPickUpFolder"));
    ClassRegistry::Unregister(QStringLiteral("FileModel.TestFolder"));
    ClassRegistry::Unregister(QStringLiteral("PictureViewerMng.TOpenPictureInDefaultViewer"));
  }
  RegisteredTestClasses(const RegisteredTestClasses&) = delete;
  RegisteredTestClasses& operator=(const RegisteredTestClasses&) = delete;
};
