/*
 * Lets the user choose a picture format with its options and reports the choice as a type and a
 * dictionary. The constructor fills the list with captions that carry the type as item data;
 * imageUTType reads that data back, and both the visible rows and the reported options follow from
 * it. A hidden option keeps its value but is not reported.
 */
#include "sandbox/SaveOptionsWidget.h"

#include "osbridge/CGImageDestination.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QSpinBox>

namespace {

// The format's name in the list.
QString Caption(const QString& type) {
  if (type == QLatin1String("public.jpeg")) return QStringLiteral("JPEG");
  if (type == QLatin1String("public.png")) return QStringLiteral("PNG");
  if (type == QLatin1String("public.tiff")) return QStringLiteral("TIFF");
  if (type == QLatin1String("com.microsoft.bmp")) return QStringLiteral("BMP");
  // A type without a short name here is listed by its identifier and stays selectable.
  return type;
}

}  // namespace

QStringList SaveOptionsWidget::WritableTypes() { return OSLib::CGImageDestination::WritableTypes(); }

SaveOptionsWidget::SaveOptionsWidget(const QString& proposedType, QWidget* parent)
    : QWidget(parent), proposed_(proposedType) {
  auto* form = new QFormLayout(this);
  format_ = new QComboBox(this);
  format_->setObjectName(QStringLiteral("Format"));
  for (const QString& type : WritableTypes()) format_->addItem(Caption(type), type);
  // findData gives -1 for a type that is not offered, and then the first entry is taken, as for an
  // empty proposal. If the list is empty there is no current entry, and imageUTType gives "".
  const int proposed = proposedType.isEmpty() ? -1 : format_->findData(proposedType);
  format_->setCurrentIndex(proposed >= 0 ? proposed : 0);
  form->addRow(QStringLiteral("Format:"), format_);

  quality_ = new QSpinBox(this);
  quality_->setObjectName(QStringLiteral("Quality"));
  quality_->setRange(0, 100);
  quality_->setValue(kDefaultQuality);
  qualityLabel_ = new QLabel(QStringLiteral("Quality:"), this);
  form->addRow(qualityLabel_, quality_);

  compression_ = new QComboBox(this);
  compression_->setObjectName(QStringLiteral("Compression"));
  // The item data, not the caption, is what imageProperties stores.
  compression_->addItem(QStringLiteral("None"), 0);
  compression_->addItem(QStringLiteral("LZW"), 1);
  compressionLabel_ = new QLabel(QStringLiteral("Compression:"), this);
  form->addRow(compressionLabel_, compression_);

  // Connected only after the list is filled and preselected, since those steps can change the
  // index while the option widgets are still null. The direct call then sets the first state.
  connect(format_, &QComboBox::currentIndexChanged, this, [this] { ShowOptionsOfType(); });
  ShowOptionsOfType();
}

QString SaveOptionsWidget::imageUTType() const { return format_->currentData().toString(); }

std::shared_ptr<Dictionary> SaveOptionsWidget::imageProperties() const {
  auto properties = Dictionary::Create();
  const QString type = imageUTType();
  if (type == QLatin1String("public.jpeg"))
    properties->SetValue(QStringLiteral("Quality"), Variant(int64_t{quality_->value()}));
  else if (type == QLatin1String("public.tiff"))
    properties->SetValue(QStringLiteral("Compression"), Variant(int64_t{compression_->currentData().toInt()}));
  return properties;
}

void SaveOptionsWidget::ShowOptionsOfType() {
  const QString type = imageUTType();
  const bool jpeg = type == QLatin1String("public.jpeg");
  const bool tiff = type == QLatin1String("public.tiff");
  qualityLabel_->setVisible(jpeg);
  quality_->setVisible(jpeg);
  compressionLabel_->setVisible(tiff);
  compression_->setVisible(tiff);
}
