/*
 * Reads the attributes of one picked file into a Dictionary and walks it once to fill both views.
 * Keys and values go through ValueText, so the list and the text area show the same strings. The
 * check box is read only at the moment of a pick, so toggling it changes nothing until the next
 * file is chosen.
 */
#include "sandbox/WinDebugSandBox_Attr.h"

#include "core/Dictionary.h"
#include "core/DialogService.h"
#include "osbridge/MDItem.h"

#include <QCheckBox>
#include <QDateTime>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTreeWidget>

namespace {

const QChar kCR(13);

}  // namespace

WinDebugSandBox_Attr::WinDebugSandBox_Attr()
    : SandboxWindow({QStringLiteral("work"), QSize(388, 419), QSize(64, 64), QSize(32000, 32000), true}) {
  AddControls({
      {SandboxControlKind::ListBox, "LB1", QRect(20, 46, 348, 164)},
      {SandboxControlKind::PushButton, "PushButton1", QRect(20, 14, 80, 20), "Select"},
      {SandboxControlKind::TextArea, "TA1", QRect(20, 222, 348, 170)},
      {SandboxControlKind::CheckBox, "CBDispName", QRect(113, 15, 100, 20), "DispName"},
  });
  auto* list = Control<QTreeWidget>("LB1");
  list->setColumnCount(2);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  On(Control<QPushButton>("PushButton1"), &QPushButton::clicked, [this] { PushButton1_Action(); });
}

void WinDebugSandBox_Attr::PushButton1_Action() {
  const std::filesystem::path file = DialogService::Current()->AskOpenFile({}, this);
  if (file.empty()) return;
  const OSLib::MDItem item(file);
  const std::shared_ptr<Dictionary> attributes =
      item.RbGetAllAttributes(Control<QCheckBox>("CBDispName")->isChecked());

  // Clearing waits until the attributes have been read; the tree deletes its old rows here.
  auto* list = Control<QTreeWidget>("LB1");
  list->clear();
  QString listing;
  for (int64_t i = 0; i < attributes->Count(); ++i) {
    const QString key = ValueText(attributes->KeyRef(i));
    const QString value = ValueText(attributes->ValueRef(i));
    // The tree takes ownership of the row, so the bare new needs no matching delete.
    list->addTopLevelItem(new QTreeWidgetItem(QStringList{key, value}));
    // An array value brings its own LFs: key "K" with the items "a" and "b" adds "K = a", LF, "b",
    // CR, which ends up as two lines in the text area.
    listing += key + QStringLiteral(" = ") + value + kCR;
  }
  // The listing ends its lines with CR; the text area breaks lines at LF only.
  listing.replace(kCR, QLatin1Char('\n'));
  Control<QPlainTextEdit>("TA1")->setPlainText(listing);
}

QString WinDebugSandBox_Attr::ValueText(const Variant& value) {
  switch (value.Kind()) {
    case VarKind::Single:
    case VarKind::Double:
      return QString::number(value.ToDouble());
    case VarKind::Date: {
      const QDateTime date = value.ToDate();
      const QLocale locale = QLocale::system();
      return locale.toString(date.date(), QLocale::ShortFormat) + QLatin1Char(' ') +
             locale.toString(date.time(), QLocale::ShortFormat);
    }
    case VarKind::Object: {
      // Dictionaries are tested first, since they share the Object kind and would otherwise go on
      // to the type name below. A null object gives an empty text.
      if (value.ToDictionary()) return QStringLiteral("(Dictionary)");
      const std::shared_ptr<Object> object = value.ToObject();
      return object ? QStringLiteral("(") + object->FullTypeName() + QStringLiteral(")") : QString();
    }
    case VarKind::Array: {
      QStringList items;
      // Recurses for each item, so nested arrays flatten into one run of lines: ((1, 2), 3) reads
      // as 1, 2 and 3 on three lines. An empty array gives an empty text.
      for (const Variant& item : *value.ToArray()) items << ValueText(item);
      return items.join(QLatin1Char('\n'));
    }
    default:
      // Text, integers, Booleans ("True"/"False"), colours and nil.
      return value.ToString();
  }
}
