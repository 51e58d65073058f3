#pragma once
// What the filter dialogs' tests share: filters that record the numbers their setters pass, a
// callback target that counts previews, and a way to let queued window events arrive.
#include "core/CallbackTarget.h"
#include "core/MivoCallback.h"
#include "coreimage/RbCIFilterClasses.h"
#include "messages/MC.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QLabel>
#include <QRect>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace DialogFixtures {

using Log = std::vector<std::pair<QString, double>>;

// What a recording filter logged, whatever its class.
struct Logged {
  Log log;
};

// F whose number and point setters log each key and value before passing them on. A point logs
// three rows: key.x, key.y and key.relative (1 or 0).
template <class F>
class Recording : public F, public Logged {
 public:
  using F::SetValueForKey;
  void SetValueForKey(double value, const QString& key) override {
    log.emplace_back(key, value);
    F::SetValueForKey(value, key);
  }
  void SetValueForKey(const std::shared_ptr<RbCoreImage::PointVector>& point, const QString& key) override {
    if (point) {
      log.emplace_back(key + QStringLiteral(".x"), point->x);
      log.emplace_back(key + QStringLiteral(".y"), point->y);
      log.emplace_back(key + QStringLiteral(".relative"), point->IsRelative ? 1.0 : 0.0);
    }
    F::SetValueForKey(point, key);
  }
};

// The rows a relative centre logs.
inline Log RelativeCentre(double x, double y) {
  return {{"inputCenter.x", x}, {"inputCenter.y", y}, {"inputCenter.relative", 1.0}};
}

// Counts the previews a dialog reports.
class PreviewCounter : public CallbackTarget {
 public:
  int previews = 0;
  std::function<void()> onPreview;

  const MethodTable& CallbackMethods() const override {
    static const MethodTable table = {{"OnPreview", 0, [](CallbackTarget& t, const VariantArray&) -> Variant {
                                         PreviewCounter& self = Self<PreviewCounter>(t);
                                         ++self.previews;
                                         if (self.onPreview) self.onPreview();
                                         return {};
                                       }}};
    return table;
  }

  std::shared_ptr<MivoCallback> Callback(const std::shared_ptr<PreviewCounter>& self) {
    return MivoCallback::Create(self, QStringLiteral("OnPreview"));
  }
};

// One control of a layout table: name, class, caption or start text, place.
struct ExpectedControl {
  const char* name;
  const char* className;
  QString text;
  QRect place;
};

// The Preview box, OK and Cancel on the bottom line at top.
inline std::vector<ExpectedControl> PreviewRow(int top) {
  return {{"CBPreview", "QCheckBox", MC::Preview(), {20, top, 130, 20}},
          {"PushButton1", "QPushButton", MC::OK(), {265, top, 80, 20}},
          {"PushButton2", "QPushButton", MC::Cancel(), {173, top, 80, 20}}};
}

inline std::vector<ExpectedControl> Joined(std::vector<ExpectedControl> rows,
                                           const std::vector<ExpectedControl>& more) {
  rows.insert(rows.end(), more.begin(), more.end());
  return rows;
}

// The dialog's window against its table: title, size, the controls in creation order with their
// classes, places and texts, and the focus chain from its first stop round to it again.
inline void ExpectWindow(const QDialog& dialog, const QString& title, QSize size,
                         const std::vector<ExpectedControl>& controls, const QStringList& focus) {
  const std::string name = title.toStdString();
  EXPECT_EQ(dialog.windowTitle(), title);
  EXPECT_EQ(dialog.size(), size) << name;
  const QList<QWidget*> children = dialog.findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
  ASSERT_EQ(size_t(children.size()), controls.size()) << name;
  for (size_t i = 0; i < controls.size(); ++i) {
    const ExpectedControl& want = controls[i];
    QWidget* c = children[qsizetype(i)];
    EXPECT_EQ(c->objectName(), want.name) << name;
    EXPECT_STREQ(c->metaObject()->className(), want.className) << name << " " << want.name;
    EXPECT_EQ(c->geometry(), want.place) << name << " " << want.name;
    if (auto* label = qobject_cast<QLabel*>(c)) {
      EXPECT_EQ(label->text(), want.text) << name << " " << want.name;
    }
    if (auto* button = qobject_cast<QAbstractButton*>(c)) {
      EXPECT_EQ(button->text(), want.text) << name << " " << want.name;
    }
  }
  QStringList order;
  QWidget* first = dialog.findChild<QWidget*>(focus.first(), Qt::FindDirectChildrenOnly);
  ASSERT_TRUE(first) << name;
  QWidget* w = first;
  do {
    order << w->objectName();
    do w = w->nextInFocusChain();
    while (w != first && (w == &dialog || !(w->focusPolicy() & Qt::TabFocus)));
  } while (w != first);
  EXPECT_EQ(order, focus) << name;
}

// Premultiplied pixels are defined when no colour exceeds its alpha; a NaN turned to 8 bits lands
// anywhere, so every pixel is checked.
inline bool AllDefined(const QImage& picture) {
  for (int y = 0; y < picture.height(); ++y)
    for (int x = 0; x < picture.width(); ++x) {
      const QRgb p = picture.pixel(x, y);
      if (qRed(p) > qAlpha(p) || qGreen(p) > qAlpha(p) || qBlue(p) > qAlpha(p)) return false;
    }
  return true;
}

// Delivers queued events until done() holds, at most a bounded number of rounds.
inline bool Settle(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  return done();
}

}  // namespace DialogFixtures
