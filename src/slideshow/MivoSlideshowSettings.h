#pragma once
// MivoSlideshowSettings: everything one slideshow needs (timing, switches, background colour,
// transition, the pictures, the index of the one on show) and the marks its pictures get while
// it runs. The default settings are one shared instance; every slideshow runs on a Clone that
// is given its pictures. Archive keeps the timing, switches, colour and transition name in a
// signed dictionary; the pictures, the index and the marks belong to one show and are never
// archived.
//
// MivoSlideshowItemStatus is one picture's marks: for a new pickup folder and for the Trash.
// Marks belong to the file object itself, never to its path: another object for the same file
// has marks of its own.
//
// Main thread only: window events and menu commands; nothing is locked.
#include "core/Archivable.h"
#include "core/Object.h"
#include "coreimage/RbCITransition.h"

#include <QByteArray>
#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

class OFList;
class OrvelFile;

struct MivoSlideshowItemStatus {
  bool IsPickedup = false;  // mark "MarkPickup"
  bool IsDeleted = false;   // mark "MarkDelete"
};

class MivoSlideshowSettings : public Object, public Archivable {
 public:
  MivoSlideshowSettings() = default;
  QString FullTypeName() const override { return QStringLiteral("MivoSlideshowSettings"); }

  // The archive string of a dictionary signed for this class. Reads Transition, so settings
  // without one get a new flash first.
  QByteArray Archive() override;
  // Sets the archived fields from an archive of this class; an empty archive, or a dictionary
  // without this class's signature, changes nothing. An entry that is missing, or that cannot
  // be turned into its field's kind (logged), leaves its field as it is. A stored transition
  // name that is unknown leaves no transition, so the next read makes a flash. The archive
  // reader's errors, and NilObjectException for an archive that is no dictionary, go to the caller.
  void InitWithArchive(const QByteArray& archive) override;
  // New settings with equal archived fields, a new transition of the same name, no pictures,
  // index 0 and no marks.
  virtual std::shared_ptr<MivoSlideshowSettings> Clone();

  // The pictures, in show order; an empty list is made and kept when none is held.
  const std::shared_ptr<OFList>& Files();
  // Another list object (null included) is kept and drops every mark; the same one changes nothing.
  void SetFiles(const std::shared_ptr<OFList>& files);

  // The transition between pictures; a new flash at the engine's defaults is made and kept when
  // none is held. The same object is handed to the slide view.
  const std::shared_ptr<RbCoreImage::RbCITransition>& Transition();
  // Kept as it is; null makes the next read make a flash.
  void SetTransition(std::shared_ptr<RbCoreImage::RbCITransition> transition) { _Transition = std::move(transition); }

  // The marks of file, or of the picture on show for null (Files at ImageIndex). Made on the
  // first request and shared: setting its fields sets the marks. Null, after logging, when
  // there is no picture on show.
  virtual std::shared_ptr<MivoSlideshowItemStatus> ItemStatus(const std::shared_ptr<OrvelFile>& file);
  // The pictures carrying mark ("MarkPickup" or "MarkDelete", in any letter case) in the order
  // they were first given a record; a new list, empty for any other mark.
  virtual std::shared_ptr<OFList> FilesHasMark(const QString& mark);

  double Interval = 4.0;      // seconds between automatic advances
  double EffectLength = 2.0;  // seconds of one transition
  bool IsRepeat = false;      // wraps from the last picture to the first and back
  int64_t ImageIndex = 0;     // 0-based into Files: the picture on show
  bool IsAutoPlay = true;
  bool IsFullScreen = true;
  QColor BackgroundColor = QColor(0, 0, 0);

 private:
  std::shared_ptr<OFList> _Files;
  std::shared_ptr<RbCoreImage::RbCITransition> _Transition;
  // The mark table: records by file object, and the files in the order they got one. The
  // table holds the files, so an object's address is never reused while it has a record.
  std::unordered_map<const OrvelFile*, std::shared_ptr<MivoSlideshowItemStatus>> ItemStatusDic;
  std::vector<std::shared_ptr<OrvelFile>> MarkedFiles;
};
