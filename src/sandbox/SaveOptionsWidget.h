#pragma once
// The save options a save dialog or an alert shows below its own controls: the picture format
// and that format's options (JPEG quality, TIFF compression). It offers the types that
// OSLib::CGImageDestination encodes and this system's picture writers support, and preselects the
// proposed type when it is one of them, else the first. What reaches the file is only what
// imageUTType and imageProperties report.
//
// Main thread only.
#include "core/Dictionary.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>

class QComboBox;
class QLabel;
class QSpinBox;

class SaveOptionsWidget : public QWidget {
  Q_OBJECT
 public:
  explicit SaveOptionsWidget(const QString& proposedType, QWidget* parent = nullptr);

  // The types offered: OSLib::CGImageDestination::WritableTypes.
  static QStringList WritableTypes();

  // The type it was made for, as given ("" included).
  QString ProposedType() const { return proposed_; }
  // The chosen type; "" when no type can be written at all.
  QString imageUTType() const;
  // A new dictionary of the chosen format's options: "Quality" (0-100) for JPEG, "Compression"
  // (0 none, 1 LZW) for TIFF, nothing for the others.
  std::shared_ptr<Dictionary> imageProperties() const;

  static constexpr int kDefaultQuality = 90;

 private:
  void ShowOptionsOfType();

  QString proposed_;
  QComboBox* format_ = nullptr;
  QLabel* qualityLabel_ = nullptr;
  QSpinBox* quality_ = nullptr;
  QLabel* compressionLabel_ = nullptr;
  QComboBox* compression_ = nullptr;
};
