#pragma once
// Applies one filter of the filter engine (RbCoreImage::RbCIFilter) to a picture, or to a
// rectangle of it, and answers a new picture of the picture's size; the picture it is given is
// never changed (NOTAttachParam).
//
// Which picture a run filters: ParamP, else the picture it is handed, else the picture the editor
// (ParamTargetView) shows, so that each copy in a folder batch filters its own file. The
// rectangle: the editor's selection when there is an editor, else ParamR; either is cut to the
// picture, a width or height below 1 means the whole picture, and a rectangle wholly outside
// the picture answers the picture itself. Without any picture the run ends NoInput; a filter
// that throws ends it Failed with the exception's message; a cancel stops the render between
// tiles and answers nothing.
//
// The settings step opens the filter's own dialog: with an editor it previews inside the view
// (the view's preview source and output, repainted through OnPreview), otherwise in the
// dialog's own preview window. The filter object is shared with the dialog, which writes its
// values into it. DropEditor, which the picture viewer calls after the settings step, keeps the
// editor's selection in ParamR and lets go of the editor and of ParamP.
//
// Archive (by class name): the signature of the class, "ParamFilter" (the filter object) and
// "ParamR.x", "ParamR.y", "ParamR.w", "ParamR.h"; a dictionary that is not the class's writes
// an error row and changes nothing. Copy keeps the editor.
//
// Made, set up and copied on the main thread; RunTask runs on a worker, reading the editor's
// picture and selection (copies the view keeps for other threads).
#include "picedit/NOTAttachParam.h"
#include "tasks/PicEditTask.h"
#include "tasks/TaskParamTable.h"

#include "core/CallbackTarget.h"
#include "core/Coordinates.h"
#include "coreimage/RbCIFilter.h"

#include <QPointer>

#include <atomic>
#include <memory>

class MivoImgEditor;

class TPicEditCoreImageFilter : public PicEditTask, public NOTAttachParam, public CallbackTarget {
 public:

  TPicEditCoreImageFilter(const QImage& picture, const std::shared_ptr<RbCoreImage::RbCIFilter>& filter,
                          const Coordinates::sRect& rect, MivoImgEditor* editor);
  // The rectangle is the whole picture ((0, 0, 0, 0) for a null one).
  TPicEditCoreImageFilter(const QImage& picture, const std::shared_ptr<RbCoreImage::RbCIFilter>& filter);
  TPicEditCoreImageFilter(MivoImgEditor* editor, const std::shared_ptr<RbCoreImage::RbCIFilter>& filter);
  explicit TPicEditCoreImageFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter);
  TPicEditCoreImageFilter();

  QString FullTypeName() const override { return QStringLiteral("TPicEditCoreImageFilter"); }
  static const TaskParamTable<TPicEditCoreImageFilter>& Params();
  const MethodTable& CallbackMethods() const override;

  std::shared_ptr<Task> Copy() override;
  void DropEditor() override;
  // Sets ParamR.
  void SetArea(const Coordinates::sRect& area) override { ParamR = area; }
  // The settings dialog drew a new preview into the view's output: the view shows it.
  void OnPreview();

  // The editor, while it lives.
  MivoImgEditor* TargetView() const;
  void SetTargetView(MivoImgEditor* editor);

  QImage ParamP;
  Coordinates::sRect ParamR;
  std::shared_ptr<RbCoreImage::RbCIFilter> ParamFilter;

 protected:
  QImage RunTask(const QImage& picture) override;
  bool SettingRequested(const QImage& picture) override;
  void TaskCanceled() override;
  std::shared_ptr<Dictionary> ArchiveTask() override;
  void InitTaskWithArchive(const std::shared_ptr<Dictionary>& dict) override;

 private:
  void SetFilter(const std::shared_ptr<RbCoreImage::RbCIFilter>& filter);

  MivoImgEditor* ParamTargetView = nullptr;
  // The view behind the editor, when it is a widget: a view closed meanwhile is no editor.
  QPointer<QObject> viewGuard_;
  bool viewIsObject_ = false;
  std::atomic<bool> cancel_{false};
};
