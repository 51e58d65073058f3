#pragma once
// The record of one registered picture: its size when registered, when it was made and when
// the picture was first found freed. Holds the picture weakly. Safe on any thread.
#include "core/Object.h"

#include <QDateTime>
#include <QImage>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

class MPictureRef : public Object {
 public:
  // Fills the record and draws the next identity number (1, 2, ... per run); does not register.
  explicit MPictureRef(const std::shared_ptr<const QImage>& picture);
  virtual ~MPictureRef() = default;
  MPictureRef(const MPictureRef&) = delete;
  MPictureRef& operator=(const MPictureRef&) = delete;

  // True while the picture lives; the first call that finds it freed records the release.
  virtual bool IsAlive();
  // The picture while it lives, else none.
  virtual std::shared_ptr<const QImage> Value();
  virtual int64_t GetId() const { return id_; }
  QString FullTypeName() const override { return QStringLiteral("MPictureRef"); }

  std::optional<QDateTime> DestructDate() const;

  const int64_t Width;
  const int64_t Height;
  const int64_t Depth;
  const QDateTime ConstructDate;

  // Restarts identity numbers at 1 (tests).
  static void ResetIdsForTesting();

 private:
  void OnPictureDestruct();

  std::weak_ptr<const QImage> wRef_;
  int64_t id_;
  mutable std::mutex mutex_;
  std::optional<QDateTime> destructDate_;
};
