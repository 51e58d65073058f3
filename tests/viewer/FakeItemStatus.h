#pragma once
// A small history entry for the tab containers: a name, an info text, a few archive bytes, a
// flag set by InitAppearance, and a count of released entries.
#include "viewer/ItemStatus.h"

#include "core/Exceptions.h"

#include <QByteArray>
#include <QString>

#include <memory>

class FakeItemStatus : public ItemStatus {
 public:
  inline static int Released = 0;

  explicit FakeItemStatus(QString displayName = QString()) : DisplayName(std::move(displayName)) {}
  ~FakeItemStatus() override { ++Released; }

  QString FullTypeName() const override { return QStringLiteral("FakeItemStatus"); }
  QString GetDebugString() override { return QStringLiteral("<") + DisplayName + QStringLiteral(">"); }
  QImage GetThumbnail() override { return Thumbnail; }
  void InitAppearance(const std::shared_ptr<ItemStatus>& previous) override { AppearanceFrom = previous; }
  void SetThumbnail(const QImage& picture) override { Thumbnail = picture; }
  void ToDefault() override {}
  QString GetDisplayName() override { return DisplayName; }
  QString GetInfoText() override { return InfoText; }

  // The archive is the display name's bytes; "bad" cannot be restored.
  QByteArray Archive() override { return DisplayName.toUtf8(); }
  void InitWithArchive(const QByteArray& archive) override {
    if (archive == "bad")
      throw TypeMismatchException(QStringLiteral("bad entry"));
    DisplayName = QString::fromUtf8(archive);
  }

  QString DisplayName;
  QString InfoText;
  QImage Thumbnail;
  std::shared_ptr<ItemStatus> AppearanceFrom;
};

// Makes unnamed entries; or null ones once told to.
class FakeItemStatusProvider : public ItemStatusProvider {
 public:
  std::shared_ptr<ItemStatus> NewStatus() override {
    if (MakeNil)
      return nullptr;
    return std::make_shared<FakeItemStatus>();
  }
  bool MakeNil = false;
};
