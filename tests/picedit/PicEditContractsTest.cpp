// The contracts around the edit tasks: the marks an edit or a dialog carries, and the edit class
// identifiers of archives that make nothing.
#include "picedit/NOTAttachParam.h"
#include "picedit/PicEditRegistration.h"
#include "picedit/PicEditSettingExecutable.h"

#include "core/Dictionary.h"
#include "core/DictionaryServices.h"
#include "support/LogCapture.h"
#include "tasks/PicEditTask.h"

#include <gtest/gtest.h>

#include <QtEndian>

#include <type_traits>

namespace {

static_assert(std::is_abstract_v<NOTAttachParam> && std::is_abstract_v<PicEditSettingExecutable>);

// A dialog with a scripted answer.
class ScriptedSettings : public PicEditSettingExecutable {
 public:
  // Only IsUserAnserOk reports this. GetSettingDict returns its dictionary either way, so a caller
  // has to ask for the answer first.
  bool ok = true;
  QSize shownWith;
  bool closed = false;

  bool IsUserAnserOk() override { return ok; }
  QString SigName() override { return QStringLiteral("PictureResizer"); }
  std::shared_ptr<Dictionary> GetSettingDict() override {
    auto dict = Dictionary::Create();
    dict->SetValue("EditFunctionName", SigName());
    dict->SetValue("Width", 64.0);
    return dict;
  }
  void ShowWithPreviwPicture(const QImage& picture, QWidget*) override { shownWith = picture.size(); }
  void CloseSetting() override { closed = true; }
};

// An edit that leaves its input alone and takes its width from its dialog, as edits do.
class NewPictureEdit : public PicEditTask, public NOTAttachParam {
 public:
  QString FullTypeName() const override { return QStringLiteral("PicEditTest.NewPicture"); }
  // Borrowed, not owned. It is dereferenced as soon as settings are requested, so it must point at
  // a live dialog by then.
  ScriptedSettings* dialog = nullptr;
  double width = 0;

 protected:
  // Shows the dialog, collects the answer, closes it and only then decides. Closing ahead of the
  // early return means a cancelled dialog is closed too, and width is written only when the answer
  // was accepted.
  bool SettingRequested(const QImage& picture) override {
    PicEditSettingExecutable& settings = *dialog;
    settings.ShowWithPreviwPicture(picture, nullptr);
    const std::shared_ptr<Dictionary> answer = settings.IsUserAnserOk() ? settings.GetSettingDict() : nullptr;
    settings.CloseSetting();
    if (!answer) return false;
    width = answer->Value("Width").ToDouble();
    return true;
  }
};

class InPlaceEdit : public PicEditTask {
 public:
  QString FullTypeName() const override { return QStringLiteral("PicEditTest.InPlace"); }
};

TEST(PicEditContracts, AnEditsMarkAndItsDialogAreFoundThroughTheirInterfaces) {
  const auto edit = MakeTask<NewPictureEdit>();
  const std::shared_ptr<Task> marked = edit;
  const std::shared_ptr<Task> plain = MakeTask<InPlaceEdit>();
  // The pointer is to Task, which is not related to the mark, so only a runtime cast can find it
  // on the object's actual class.
  EXPECT_TRUE(dynamic_cast<NOTAttachParam*>(marked.get()));
  EXPECT_FALSE(dynamic_cast<NOTAttachParam*>(plain.get()));

  for (const bool ok : {true, false}) {
    ScriptedSettings dialog;
    dialog.ok = ok;
    edit->dialog = &dialog;
    // Reset for each round, or the 64 accepted in the first would hide whether the cancelled
    // second one left width alone.
    edit->width = 0;
    EXPECT_EQ(edit->OpenSettingWindow(QImage(20, 10, QImage::Format_ARGB32_Premultiplied)), ok);
    EXPECT_EQ(dialog.shownWith, QSize(20, 10));
    EXPECT_TRUE(dialog.closed);
    EXPECT_EQ(edit->width, ok ? 64.0 : 0.0);
  }
}

// One archive record: length (header included) and type code, little-endian, then the payload.
QByteArray Record(uint16_t code, const QByteArray& payload) {
  // For code 2004 and the payload "ParamH" the length is 6 + 6 = 12, giving 0C 00 00 00 D4 07 and
  // then the six letters.
  QByteArray header(6, '\0');
  qToLittleEndian<uint32_t>(uint32_t(payload.size() + 6), header.data());
  qToLittleEndian<uint16_t>(code, header.data() + 4);
  return header + payload;
}

TEST(PicEditContracts, TheFreeEditClassIdentifiersMakeNothing) {
  PicEditRegistration::Register();
  TestSupport::LogCapture log;

  const struct {
    uint16_t id;
    QStringList errors;
  } cases[] = {
      {2001, {}},
      {2007, {}},
      {2004, {QStringLiteral("!DictServices|fail to create object: can't find Class for ID=2004")}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.id);
    // The outer record wraps two inner ones, the key "task" and then the value under test. Its own
    // length covers both: 10 + 12 + 6 = 28.
    const QByteArray archive = Record(900, Record(8, "task") + Record(c.id, "ParamH"));
    const std::shared_ptr<Dictionary> dict = DictionaryServices::Dictionary_InitDictWithArchive(archive);
    ASSERT_TRUE(dict);
    EXPECT_TRUE(dict->Value("task").IsNil());
    // All three identifiers read as nil; what differs is the log, where 2004 alone reports an
    // error.
    EXPECT_EQ(log.Take("!"), c.errors);
  }
}

}  // namespace
